/*
 * Builds the title scene with the title, the play and sound buttons and part of the kitchen at
 * scale 0 or out of view, then lets one timed sequence bring them in. The sprites are made during
 * init; the steps of the sequence read them through the members later, as each step fires. A touch
 * is stored in touchPoint_ first and then compared with the boxes of the three buttons. The global
 * Music carries the sound choice to the in-game panel, and FistLoad tells the loading screen where
 * to go after play is tapped.
 */
#include "screens/MainScreen.hpp"

#include "app/AppConfig.hpp"
#include "app/GameState.hpp"
#include "app/NativeAlert.hpp"
#include "common/Helpers.hpp"
#include "screens/LoadingScreen.hpp"
#include "screens/SceneRegistry.hpp"

using namespace e2d;

// Runs as a static initialiser, so makeScene("MainScreen") can find the screen by name, and
// className() reports that same name.
HDK_REGISTER_SCENE(MainScreen);

namespace {

constexpr const char* kBackground = "Main_SCreen_BG.png";
constexpr const char* kTitle = "TaiTal.png";
constexpr const char* kRay = "Ray.png";
constexpr const char* kPlay = "Play icon.png";
constexpr const char* kSoundOn = "Saund_On.png";
constexpr const char* kSoundOff = "Saund_off.png";
constexpr const char* kPrivacy[2] = {"privacy_policy1.png", "privacy_policy2.png"};

// The kitchen, in drawing order; all at z-order 1 on the screen.
struct KitchenPiece {
    const char* picture;
    Vec2 position;
};
constexpr KitchenPiece kCloth{"MAin_Cloth.png", {386, 274}};
constexpr KitchenPiece kStove{"Main_Stove.png", {922, 276}};
constexpr KitchenPiece kPlate{"Main_plate.png", {379, 288}};
constexpr KitchenPiece kHotDog{"Main_Hot Dog.png", {409, 492}};
constexpr KitchenPiece kHand{"Main_Hand.png", {0, 419}};
constexpr KitchenPiece kTomato{"Main_Tometo.png", {132, 213}};
constexpr KitchenPiece kDish{"Main_Group 6.png", {684, 363}};
// Read only by pictures(). makeKitchen places each piece by name, so a new piece has to be added
// in both places or it is shown without being decoded ahead.
constexpr KitchenPiece kKitchen[] = {kCloth, kStove, kPlate, kHotDog, kHand, kTomato, kDish};

// The buttons wait below the screen until the intro raises them.
constexpr Vec2 kPlayBelow{514, -269}, kPlayUp{514, 213};
constexpr Vec2 kSoundBelow{841, -276}, kSoundUp{841, 224};

// Scale to `low` and back to 1, forever.
ActionPtr breathe(float seconds, float low) {
    // The targets are absolute scales, not factors, so this suits only pictures that rest at scale
    // 1. With (2.0f, 0.95f) one cycle lasts 4 s.
    return repeatForever(seq(scaleTo(seconds, low), scaleTo(seconds, 1.0f)));
}

}  // namespace

// Both faces of the sound and privacy buttons are listed, whichever shows first, because
// setTexture swaps them while the screen runs.
std::vector<std::string> MainScreen::pictures() {
    std::vector<std::string> files{kBackground, kTitle, kRay, kPlay, kSoundOn, kSoundOff, kPrivacy[0], kPrivacy[1]};
    for (const auto& piece : kKitchen) files.emplace_back(piece.picture);
    return files;
}

bool MainScreen::init() {
    keyListener_ = KeyListener::create();
    keyListener_->onReleased = [this](KeyCode k) { onKeyReleased(k); };
    addKeyListener(keyListener_);

    // Only the touch begin acts; every phase keeps the point.
    trackTouches(touchPoint_, [this] { onTouchBegan(); });

    auto bg = Sprite::create(kBackground);
    bg->setPosition(568, 320);
    addChild(bg, 0);
    // The screen's child list keeps the sprite alive once the local Ptr goes. This and the other
    // sprite members are plain pointers that own nothing.
    background_ = bg.get();

    auto sparkles = ParticleSystem::create("bgparttttt.plist");
    sparkles->setPosition(385, 762);
    addChild(sparkles, 1);

    // Every new title screen starts the music again from the beginning.
    director().audio().playMusic("music1.mp3", true);

    // The touch handler uses background_, privacy_, play_ and sound_ without null checks, so all
    // of them must exist by the time init returns.
    makeKitchen();
    startIntro();
    makePrivacyButton();
    return true;
}

void MainScreen::makeKitchen() {
    createSprite(this, kCloth.picture, kCloth.position, 1, 1, 1);
    createSprite(this, kStove.picture, kStove.position, 1, 1, 1);

    plate_ = createSprite(this, kPlate.picture, kPlate.position, 1, 1, 1);
    // Exit followed at once by entry makes the plate slide in as the screen opens, without waiting
    // for the intro.
    commonExitEffect(plate_, Side::Left);
    commonEntryEffect(plate_, Side::Left);

    hotDog_ = createSprite(this, kHotDog.picture, kHotDog.position, 1, 1, 1);
    // The position now marks this point near the top right of the picture instead of its centre,
    // and the scaling grows out of it.
    hotDog_->setAnchorPoint({0.8f, 1.0f});
    hotDog_->setScale(0);

    hand_ = createSprite(this, kHand.picture, kHand.position, 1, 1, 1);
    hand_->setAnchorPoint({0.1f, 0.25f});
    // Only the exit is run here. The hand stays away until the intro's tomato step moves it back
    // to kHand.position.
    commonExitEffect(hand_, Side::Left);

    tomato_ = createSprite(this, kTomato.picture, kTomato.position, 1, 1, 1);
    tomato_->setScale(0);
    dish_ = createSprite(this, kDish.picture, kDish.position, 1, 1, 1);
    dish_->setScale(0);

    auto title = Sprite::create(kTitle);
    title->setPosition(650, 494);
    title->setScale(0);
    addChild(title, 20);
    title_ = title.get();

    auto play = Sprite::create(kPlay);
    play->setPosition(kPlayBelow);
    addChild(play, 10);
    play_ = play.get();

    // Music may have been changed by the in-game panel since the last title screen, so the first
    // picture follows the flag.
    auto sound = Sprite::create(Music ? kSoundOn : kSoundOff);
    sound->setPosition(kSoundBelow);
    addChild(sound, 10);
    sound_ = sound.get();
}

void MainScreen::startIntro() {
    auto hotDogPops = [this] { JallyEffect(hotDog_); };
    auto tomatoPops = [this] {
        JallyEffect(tomato_);
        hand_->runAction(moveTo(1.0f, kHand.position));
        hotDog_->runAction(breathe(2.0f, 0.95f));
    };
    auto dishPops = [this] {
        JallyEffect(dish_);
        // The hand's slide takes 1 s and began one step, also 1 s, earlier, so the swing starts as
        // it arrives.
        hand_->runAction(repeatForever(seq(rotateTo(2.0f, 2), rotateTo(2.0f, -2))));
        tomato_->runAction(breathe(1.0f, 0.9f));
    };
    auto dishBreathes = [this] { dish_->runAction(breathe(1.0f, 0.9f)); };
    auto titleSpins = [this] {
        // The jump has no displacement, so each sway hops 50 up and lands where it began while the
        // title tilts.
        auto sway = [](float degrees) { return spawn(jumpBy(1.0f, {0, 0}, 50, 1), rotateTo(1.0f, degrees)); };
        title_->runAction(seq(delay(0.4f), easeBackOut(seq(scaleTo(0.7f, 1.0f), rotateBy(0.7f, 360))),
                              repeatForever(seq(sway(5), sway(-5)))));
        // As a child of the title the ray shares its spin and sway; {236, 98} is in the title's
        // own space.
        Sprite* ray = createSprite(title_, kRay, {236, 98}, -1, 1, 1);
        ray->runAction(repeatForever(rotateBy(3.0f, 360)));
    };
    auto soundRises = [this] {
        sound_->runAction(seq(delay(0.6f), easeBackOut(moveTo(0.5f, kSoundUp))));
        sound_->runAction(repeatForever(seq(rotateTo(1.5f, -5), rotateTo(1.5f, 5))));
    };
    auto playRises = [this] {
        play_->runAction(seq(delay(0.6f), easeBackOut(moveTo(0.5f, kPlayUp))));
        // Starts together with the delayed rise. The rise is over after 1.1 s, before the first
        // snap to scale 0 at 2 s; a full cycle takes 2.8 s.
        play_->runAction(repeatForever(
            seq(rotateTo(1.0f, 15), rotateTo(1.0f, -15), scaleTo(0, 0), easeBackOut(scaleTo(0.8f, 1.0f)))));
    };
    // Counted from the start, the hot dog comes at 1 s, the tomato at 2, the dish at 3, its
    // breathing at 4, the title at 5, the sound button at 6 and the play button at 6.5. The steps
    // only start actions and do not wait for them, so changing one delay shifts everything after
    // it.
    runAction(seq(delay(1), call(hotDogPops), delay(1), call(tomatoPops), delay(1), call(dishPops), delay(1),
                  call(dishBreathes), delay(1), call(titleSpins), delay(1), call(soundRises), delay(0.5f),
                  call(playRises)));
}

void MainScreen::makePrivacyButton() {
    auto privacy = Sprite::create(kPrivacy[0]);
    privacy->setPosition(1005, 569);
    addChild(privacy, 0);
    privacy_ = privacy.get();
    Sprite* p = privacy_;
    // The sprite runs this action itself, so the captured pointer cannot outlive it. The first
    // picture stands for 1 s at the start, since the call at 0.5 s sets it again; after that the
    // two change every 0.5 s.
    privacy_->runAction(repeatForever(seq(delay(0.5f), call([p] { p->setTexture(kPrivacy[0]); }), delay(0.5f),
                                          call([p] { p->setTexture(kPrivacy[1]); }))));
}

void MainScreen::onTouchBegan() {
    // A sound switch locks the screen for as long as the background's delay runs.
    if (background_->numberOfRunningActions() > 0) return;

    if (privacy_->boundingBox().contains(touchPoint_)) {
        TapSound();
        // The page opens only after the 0.4 s pulse has played.
        privacy_->runAction(
            seq(scaleTo(0.2f, 1.1f), scaleTo(0.2f, 1.0f), call([] { director().openUrl(PrivacyPolicyUrl); })));
    }

    if (play_->boundingBox().contains(touchPoint_)) {
        TapSound();
        TapEffect(play_);
        // Nothing more on this screen: the loading screen switches input back on.
        director().events().setEnabled(false);
        setParticle(this, play_->position(), false);
        // FistLoad is set before the loading screen is created, and both wait out the second that
        // leaves the tap effect and particles time to show.
        after(this, 1, [] {
            FistLoad = 0;
            director().replaceScene(LoadingScreen::createScene(), 1);
        });
    } else if (sound_->boundingBox().contains(touchPoint_)) {
        TapSound();
        TapEffect(sound_);
        // This delay is nothing but a timer for the check at the top. It works because the
        // background runs no other action; a looping one there would block every touch.
        background_->runAction(delay(0.4f));
        toggleSound();
    }
}

void MainScreen::toggleSound() {
    // The title's switch silences everything; the menu panel's only the music.
    Music = !Music;
    // Only the volumes change. The track keeps running while silent, so switching back on does not
    // restart it.
    float volume = Music ? 1.0f : 0.0f;
    director().audio().setEffectsVolume(volume);
    director().audio().setMusicVolume(volume);
    sound_->setTexture(Music ? kSoundOn : kSoundOff);
}

void MainScreen::onKeyReleased(KeyCode key) {
    if (key != KeyCode::Back) return;
    // The intro goes on under the dialog. An answer that comes after this screen is gone
    // is dropped whole: the screen forgets its dialogs when it goes.
    std::string id = NativeAlert::showWithCallback("Alert", "Are you sure you want exit?", "NO", "YES", "", 0,
                                                   [this](int, NativeAlert::ButtonType) { ExitGame(); });
    if (!id.empty()) alerts_.push_back(std::move(id));
}

MainScreen::~MainScreen() {
    for (const std::string& id : alerts_) NativeAlert::forget(id);
}

// The dialog's callback drops both its arguments, so isPopupTap alone decides between ending the
// game and staying.
void MainScreen::ExitGame() {
    if (isPopupTap) director().end();
}
