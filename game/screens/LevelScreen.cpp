#include "screens/LevelScreen.hpp"

#include "app/CommonClass.hpp"
#include "app/GameState.hpp"
#include "common/Helpers.hpp"
#include "screens/MainScreen.hpp"
#include "screens/SceneRegistry.hpp"

using namespace e2d;

HDK_REGISTER_SCENE(LevelScreen);

namespace {

constexpr float kFade = 1;
constexpr float kPage = kDesignSize.width;  // one level per screen-wide page of the strip
constexpr Size kView = kDesignSize;
constexpr Size kStrip{kPage * LevelScreen::kLevels, kDesignSize.height};
constexpr const char* kBackground = "LV_BG.png";
constexpr const char* kHome = "home.png";
constexpr const char* kBadge = "VideoAdBtn.png";
constexpr const char* kFirstStations[LevelScreen::kLevels] = {"JScreen1", "IScreen1", "IScreen3"};

std::string levelPicture(int n) { return numbered("LV_%d.png", n); }

}  // namespace

// A level outside 1 to 3, such as WhichLevel's start value 6, gives nullptr instead of reading
// past the table.
const char* LevelScreen::firstStation(int level) {
    return level >= 1 && level <= kLevels ? kFirstStations[level - 1] : nullptr;
}

std::vector<std::string> LevelScreen::pictures() {
    std::vector<std::string> files{kBackground, kHome, kBadge};
    for (int n = 1; n <= kLevels; ++n) files.push_back(levelPicture(n));
    return files;
}

bool LevelScreen::init() {
    keyListener_ = KeyListener::create();
    keyListener_->onReleased = [this](KeyCode k) { onKeyReleased(k); };
    addKeyListener(keyListener_);

    // The widgets handle their own touches; the screen only keeps the point.
    trackTouches(touchPoint_);

    auto bg = Sprite::create(kBackground);
    bg->setPosition(568, 320);
    addChild(bg, 0);
    background_ = bg.get();

    auto home = Button::create(kHome, kHome);
    home->setPosition(90, 530);
    home->setTag(2);
    home->setHandler([this](Button* b, TouchPhase p) { HomeOrMininGame(b, p); });
    addChild(home, 20);
    home_ = home.get();

    auto scroll = ScrollView::create();
    scroll->setPosition(0, 0);
    scroll->setViewSize(kView);
    scroll->setDirection(ScrollDirection::Horizontal);
    scroll->setBounceEnabled(true);
    scroll->setInnerContainerSize(kStrip);
    addChild(scroll, 15);
    scroll_ = scroll.get();

    makeLevels();

    SettingsStore& settings = director().settings();
    // Later visits restore the page TouchEvent saved; in a new process that is still {0, 0}, the
    // first page.
    if (settings.getBool("isScrollfirst")) {
        scroll_->innerContainer()->setPosition(ScrollMainten);
    } else {
        settings.setBool("isScrollfirst", true);
        settings.flush();
        demonstrateScrolling();
    }
    scheduleUpdate();
    return true;
}

void LevelScreen::makeLevels() {
    auto handler = [this](Button* b, TouchPhase p) { TouchEvent(b, p); };
    for (int n = 1; n <= kLevels; ++n) {
        auto level = Button::create(levelPicture(n), levelPicture(n));
        // Pages are 1136 points wide, so the buttons stand at x 582, 1718 and 2854, at the same
        // place within each page.
        level->setPosition(582 + kPage * float(n - 1), 382);
        level->setTag(n);
        level->setHandler(handler);
        scroll_->addItem(level, 0);
        levels_[n - 1] = level.get();

        auto badge = Button::create(kBadge, kBadge);
        badge->setScale(0.8f);
        level->addChild(badge, 0);
        badge->setTag(n);
        Size s = level->contentSize();
        badge->setPosition(s.width / 2, s.height / 2);
        badge->setHandler(handler);
        badges_[n - 1] = badge.get();
    }
}

void LevelScreen::demonstrateScrolling() {
    // Shown once ever: the strip flicks to its last page and glides back to the first.
    // A tap while it glides (a child's first taps often fall then) lets the glide end on
    // level 1, not half-way between two pages; a drag of the player's own takes over.
    ScrollView* strip = scroll_;
    strip->setTapsStopGlides(false);
    background_->runAction(seq(delay(1.5f), call([strip] { strip->scrollToRight(0); }), delay(0.55f),
                               call([strip] { strip->scrollToLeft(1.5f, true); }), delay(1)));
}

// Polls the settings because VideoDone only writes the level's key and does not tell this screen.
// Nothing here shows a badge again once it is hidden.
void LevelScreen::update(float) {
    SettingsStore& settings = director().settings();
    for (int n = 1; n <= kLevels; ++n) {
        if (settings.getInt(videoAdKey(n)) == 1) badges_[n - 1]->setVisible(false);
    }
}

void LevelScreen::TouchEvent(Button* sender, TouchPhase phase) {
    if (phase != TouchPhase::Ended || sender->opacity() != 255) return;
    // One level per visit: a second tap before the station opens would open it twice.
    if (levelChosen_) return;
    int n = sender->tag();
    if (n < 1 || n > kLevels) return;
    levelChosen_ = true;

    TapSound();
    WhichLevel = n;
    if (badges_[n - 1]->isVisible()) CommonClass::VideoAd();  // the level starts all the same
    Button* level = levels_[n - 1];
    TapEffect(level);
    // The burst marks the button on screen, whichever page of the strip is in view.
    setParticle(this, convertToNodeSpace(level->parent()->convertToWorldSpace(level->position())), false);
    TapEffect(sender);
    ScrollMainten.x = float(1 - n) * kPage;
    after(this, 1, [this, n] {
        // Home or the back key within the second has left already.
        if (leaving_) return;
        leaving_ = true;
        SubLevel = 0;
        if (auto scene = makeScene(firstStation(n))) director().replaceScene(scene, kFade);
    });
}

void LevelScreen::HomeOrMininGame(Button* sender, TouchPhase phase) {
    if (phase != TouchPhase::Ended || sender->opacity() != 255 || leaving_) return;
    leaving_ = true;
    director().replaceScene(MainScreen::createScene(), kFade);
}

void LevelScreen::onKeyReleased(KeyCode key) {
    if (key != KeyCode::Back || leaving_) return;
    director().events().setEnabled(false);
    auto title = MainScreen::createScene();
    if (!title) return;
    leaving_ = true;
    // Input comes back when the fade is over; the title's schedules start with the fade.
    title->scheduleOnce([] { director().events().setEnabled(true); }, kFade, "InputBack");
    director().replaceScene(title, kFade);
}
