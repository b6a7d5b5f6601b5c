#include "screens/LoadingScreen.hpp"

#include "app/CommonClass.hpp"
#include "app/GameState.hpp"
#include "common/Helpers.hpp"
#include "screens/LevelScreen.hpp"
#include "screens/MainScreen.hpp"
#include "screens/SceneRegistry.hpp"

using namespace e2d;

HDK_REGISTER_SCENE(LoadingScreen);

namespace {

constexpr int kLevels = 3;
constexpr int kRoutedStations = 4;
// Stations after the first, by level and by the index of the station just finished.
constexpr const char* kRoutes[kLevels][kRoutedStations] = {
    {"JScreen2", "JScreen3", "JScreen4", "JScreen5"},
    {"JScreen3", "IScreen3", "IScrren4", "IScreen5"},
    {"JScreen3", "RScreen1", "RScreen4", nullptr},
};

constexpr float kShowFor = 3.0f;
constexpr float kAfterAd = 0.1f;

}  // namespace

const char* LoadingScreen::nextStation(int level, int s) {
    if (level < 1 || level > kLevels || s < 0 || s >= kRoutedStations) return nullptr;
    return kRoutes[level - 1][s];
}

bool LoadingScreen::init() {
    // The back key does nothing here; the listener only exists to take it.
    keyListener_ = KeyListener::create();
    keyListener_->onReleased = [](KeyCode) {};
    addKeyListener(keyListener_);
    keyListener_->setEnabled(false);
    scheduleOnce([this] { EnabledKeyBack(); }, 1.0f, "EnabledKeyBack");

    // Touches are taken and remembered, nothing more. The screen that opened this one may
    // have switched input off, so it comes back on here.
    trackTouches(touchPoint_);
    director().events().setEnabled(true);

    auto bg = Sprite::create("zone_loading_bg.png");
    bg->setPosition(568, 320);
    bg->setScale(1.25f, 1.0f);
    addChild(bg);
    background_ = bg.get();

    makeLetters();
    makeTimer();

    // The whole decision is taken now, from the state the previous screen left. The next
    // screen's pictures are loaded as soon as they are there (at once, unless the host is
    // still fetching them) and readied over the frames of the wait, so its first frame does
    // not stall. A next screen whose assets are still to come waits behind this one (the
    // level selection's include the stations it opens directly).
    switch (FistLoad) {
        case 1:
            whenHere("MainScreen", "preloadNext", [] { preload(MainScreen::pictures()); });
            runAction(seq(delay(kShowFor), delay(kAfterAd), call([this] {
                              whenHere("MainScreen", "showNext",
                                       [] { director().replaceScene(MainScreen::createScene()); });
                          })));
            break;
        case 0:
            whenHere("LevelScreen", "preloadNext", [] { preload(LevelScreen::pictures()); });
            runAction(seq(delay(kShowFor), call([] { CommonClass::FullAd(); }), delay(kAfterAd), call([this] {
                              whenHere("LevelScreen", "showNext",
                                       [] { director().replaceScene(LevelScreen::createScene()); });
                          })));
            break;
        case 2:
            // The station is made on the first frame, off screen, and shown at the end.
            if (const char* station = nextStation(WhichLevel, SubLevel))
                scheduleOnce([this, station] { next_ = makeScene(station); }, 0, "makeNextStation");
            runAction(seq(delay(kShowFor), call([] { CommonClass::FullAd(); }), delay(kAfterAd),
                          call([this] { routeToNextStation(); })));
            break;
        default: break;
    }
    return true;
}

void LoadingScreen::whenHere(const char* screen, const char* key, std::function<void()> then) {
    if (!director().assetsPending(screen)) {
        then();
        return;
    }
    scheduleOnce([this, screen, key, then = std::move(then)]() mutable { whenHere(screen, key, std::move(then)); }, 0,
                 key);
}

void LoadingScreen::makeLetters() {
    // Eight letter pictures; the ninth letter repeats the fourth.
    for (int k = 1; k <= 9; ++k) {
        auto letter = Sprite::create(numbered("zone_loading_bg%d.png", k == 9 ? 4 : k));
        letter->setPosition(k == 9 ? 997.0f : 237.0f + 95.0f * float(k - 1), 440);
        addChild(letter, 0);
        // Each letter's cycle is 0.02 s longer than the one before, so the wave drifts.
        letter->runAction(
            repeatForever(seq(delay(0.2f + 0.02f * float(k - 1)), jumpBy(0.5f, {0, 0}, 50, 1), delay(0.36f))));
        letters_[k - 1] = letter.get();
    }
}

void LoadingScreen::makeTimer() {
    auto timer = Sprite::create("zone_loading_timer1.png");
    timer->setPosition(568, 254);
    addChild(timer, 0);
    std::vector<std::string> frames;
    for (int f = 1; f <= 8; ++f) frames.push_back(numbered("zone_loading_timer%d.png", f));
    preload(frames);
    timer->runAction(repeatForever(animate(std::move(frames), 0.2f)));
    timer->runAction(repeatForever(seq(delay(1.6f), rotateBy(0.2f, -360))));
    timer_ = timer.get();
}

void LoadingScreen::routeToNextStation() {
    int s = SubLevel;
    SubLevel = s + 1;
    const char* station = nextStation(WhichLevel, s);
    if (!station) {
        logf("LoadingScreen: level %d has no station after station %d; staying here", WhichLevel, s);
        return;
    }
    if (next_) director().replaceScene(next_, 0);
}

void LoadingScreen::EnabledKeyBack() { keyListener_->setEnabled(true); }

void LoadingScreen::preload(const std::vector<std::string>& pictures) {
    for (const std::string& file : pictures) director().textures().preload(file);
}
