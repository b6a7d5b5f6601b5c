/*
 * Runs the in-game menu: a touch is matched to one of four buttons, which folds the menu, switches
 * the music or leaves the station. The state lives in the sprites themselves: the menu button's
 * tag says whether the menu is open, and opacity 255 together with visibility says whether a
 * button answers. Leaving always goes through the loading screen, with FistLoad set just before it
 * is made. ViewDone and PhaseDone are the entry points for a finished station and a finished
 * level.
 */
#include "screens/SettingPenal.hpp"

#include "app/GameState.hpp"
#include "common/Helpers.hpp"
#include "screens/LoadingScreen.hpp"

using namespace e2d;

namespace {
constexpr Vec2 kFolded{74, 576};  // home and sound hide under the menu button
constexpr Vec2 kHomeOut{174, 576};
constexpr Vec2 kSoundOut{274, 576};
constexpr Vec2 kNextAt{959, 576};
constexpr const char* kSoundOn = "Saund_On.png";
constexpr const char* kSoundOff = "Saund_off.png";

ActionPtr pulseForever() { return repeatForever(seq(scaleTo(0.2f, 1.1f), scaleTo(0.2f, 1.0f))); }
}  // namespace

Ptr<SettingPenal> SettingPenal::create() {
    Ptr<SettingPenal> panel(new SettingPenal());
    return panel->init() ? panel : nullptr;
}

SettingPenal::~SettingPenal() {
    // A newer panel may already have taken the global when this one dies; clearing it without the
    // comparison would lose that panel.
    if (Setting == this) Setting = nullptr;
}

bool SettingPenal::init() {
    // The back key answers from one second after the station appears.
    keyListener_ = KeyListener::create();
    keyListener_->onReleased = [this](KeyCode k) { onKeyReleased(k); };
    addKeyListener(keyListener_);
    keyListener_->setEnabled(false);
    // The name lets leave() cancel the timer. Otherwise home tapped at 0.8 s would switch the back
    // key off, and the timer would switch it on again at 1 s, before the scene change at 1.3 s.
    scheduleOnce([this] { EnabledKeyBack(); }, 1.0f, "EnabledKeyBack");

    // Touches are not swallowed: the station under the panel gets every one as well.
    touchListener_ = TouchListener::create();
    touchListener_->onBegan = [this](const Touch& t) {
        onTouchBegan(t);
        return true;
    };
    touchListener_->onMoved = [](const Touch&) {};
    touchListener_->onEnded = [](const Touch&) {};
    addTouchListener(touchListener_);
    director().events().setEnabled(true);

    const char* pictures[4] = {"Menu.png", "home.png", kSoundOn, "next.png"};
    for (int i = 0; i < 4; ++i) buttons_[i] = createSprite(this, pictures[i], kFolded, 0, 1, 1);
    // The menu button must lie on top, as home and sound share its position while folded.
    buttons_[kMenu]->setLocalZOrder(5);
    buttons_[kHome]->setLocalZOrder(4);
    buttons_[kSound]->setLocalZOrder(3);

    Sprite* next = buttons_[kNext];
    next->setPosition(kNextAt);
    next->setVisible(false);
    // ShowSetting makes all four buttons visible, so opacity 0 is what keeps this one unseen and
    // inert until ViewDone.
    next->setOpacity(0);

    if (!Music) {
        buttons_[kSound]->setTexture(kSoundOff);
        director().audio().setMusicVolume(0);
    }
    return true;
}

bool SettingPenal::answers(const Sprite* b) const {
    return b->isVisible() && isLive(b) && b->boundingBox().contains(touchPoint_);
}

void SettingPenal::onTouchBegan(const Touch& touch) {
    touchPoint_ = convertTouchToNodeSpace(touch);
    // The lowest index wins, so the menu button gets the touch where home or sound lies beneath
    // it.
    int hit = 0;
    while (hit < 4 && !answers(buttons_[hit])) ++hit;
    if (hit == 4) return;

    Sprite* b = buttons_[hit];
    TapSound();
    b->stopAllActions();
    TapEffect(b);

    switch (hit) {
        case kMenu: {
            // Folding either way starts from rest; this also ends the menu button's pulse.
            bool wasOpen = isOpen();
            for (int i : {kMenu, kHome, kSound}) {
                buttons_[i]->stopAllActions();
                // The turns are relative. Stopped halfway at -180, a button turned by 360 would
                // come to rest upside down without this reset.
                buttons_[i]->setRotation(0);
            }
            if (wasOpen) {
                close();
            } else {
                open(false);
            }
            break;
        }
        case kHome: leave(0.5f, 0, 0.1f); break;
        case kSound: toggleMusic(); break;
        // FistLoad 2 is used only here in the panel; home and the back key pass 0, as the title's
        // play button does.
        case kNext: leave(0.4f, 2, 0); break;
        default: break;
    }
}

void SettingPenal::open(bool pulseHome) {
    Sprite* menu = buttons_[kMenu];
    Sprite* home = buttons_[kHome];
    Sprite* sound = buttons_[kSound];
    menu->runAction(rotateBy(0.5f, -360));
    // Set at once, not when the slide ends, so a second tap during the slide already counts as
    // closing.
    menu->setTag(kOpenTag);
    home->runAction(spawn(rotateBy(0.5f, -360), moveTo(0.5f, kHomeOut)));
    if (pulseHome) home->runAction(pulseForever());
    sound->runAction(spawn(rotateBy(0.5f, -360), moveTo(0.4f, kSoundOut)));
    // Undoes the 254 left by close(), so both buttons answer from the start of their slide.
    home->setOpacity(255);
    sound->setOpacity(255);
}

void SettingPenal::close() {
    Sprite* menu = buttons_[kMenu];
    menu->runAction(rotateBy(0.5f, 360));
    for (int i : {kHome, kSound}) {
        buttons_[i]->setOpacity(254);  // inert while it folds in under the menu button
        buttons_[i]->runAction(spawn(rotateBy(0.5f, 360), moveTo(0.5f, kFolded)));
    }
    menu->setTag(kClosedTag);
}

void SettingPenal::toggleMusic() {
    // Only the music: the effects keep their volume (the title's switch sets both).
    Music = !Music;
    buttons_[kSound]->setTexture(Music ? kSoundOn : kSoundOff);
    director().audio().setMusicVolume(Music ? 1.0f : 0.0f);
}

void SettingPenal::leave(float after, int fistLoad, float fade) {
    // The panel is on its way out: no second tap or back key may ask for another scene.
    touchListener_->setEnabled(false);
    unschedule("EnabledKeyBack");
    keyListener_->setEnabled(false);
    // The values are captured by copy, because the call runs after this method has returned.
    runAction(seq(delay(after), call([fistLoad, fade] {
                      FistLoad = fistLoad;
                      director().replaceScene(LoadingScreen::createScene(), fade);
                  })));
}

void SettingPenal::onKeyReleased(KeyCode key) {
    if (key != KeyCode::Back) return;
    // A second press during the 1 s fade would otherwise ask for another scene.
    keyListener_->setEnabled(false);
    FistLoad = 0;
    director().replaceScene(LoadingScreen::createScene(), 1);
}

void SettingPenal::EnabledKeyBack() { keyListener_->setEnabled(true); }

void SettingPenal::ShowSetting() {
    for (Sprite* b : buttons_) b->setVisible(true);
}

void SettingPenal::ViewDone() {
    Sprite* next = buttons_[kNext];
    // Opacity and visibility are both needed before answers() accepts the button.
    next->setOpacity(255);
    next->setVisible(true);
    TapEffect(next);
    next->runAction(pulseForever());
    playSound("cheer.mp3");
    auto burst = ParticleSystem::create("Viewcopmlet.plist");
    burst->setPosition(512, 0);
    addChild(burst, 1000);
}

void SettingPenal::PhaseDone() {
    setParticle(this, {512, 384}, true);
    playSound("cheer.mp3");
    if (WhichLevel <= 2) {
        // Uses the level number before it is raised: from level 1, x becomes minus one design
        // width and the level 2. At level 3 both stay as they are. Each call advances a level, so
        // call this once per finished level.
        ScrollMainten.x = float(WhichLevel) * -kDesignSize.width;
        WhichLevel = WhichLevel + 1;
    }
    // If the menu is already open, the buttons spin once more and stay in place, since their move
    // targets are absolute.
    open(true);
}
