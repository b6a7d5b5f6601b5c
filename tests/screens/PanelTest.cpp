// The menu panel every station carries: its folding menu, sound, home, next, the
// completion celebrations and the back key.
#include "case_names.hpp"
#include "game_test.hpp"

#include "app/GameState.hpp"
#include "screens/SettingPenal.hpp"

using namespace e2d;
using nlohmann::json;

namespace {

class PanelTest : public GameTest {
protected:
    // The base goes first, because making and showing a panel needs a running director.
    void SetUp() override {
        GameTest::SetUp();
        makePanel();
    }
    // Puts a panel where a station would hold it and shows the scene. Calling it again replaces
    // that scene and points panel and Setting at the new one. The scene owns the panel; the raw
    // pointer is good just as long as the scene lives.
    void makePanel() {
        auto scene = Scene::create();
        auto station = Layer::create();
        scene->addChild(station);
        auto p = SettingPenal::create();
        ASSERT_TRUE(p);
        panel = p.get();
        Setting = panel;
        station->addChild(p, 20);
        show(scene);
    }
    Sprite* button(SettingPenal::ButtonIndex i) const { return panel->button(i); }
    // Reads the position at the moment of the tap, so it also hits a button that is still moving.
    void tapButton(SettingPenal::ButtonIndex i) { tap(button(i)->position()); }
    std::size_t tapSounds(double since) const { return events("effect", {{"file", "tap sound.mp3"}}, since).size(); }

    SettingPenal* panel = nullptr;
};

void expectAt(const Node* n, Vec2 p) {
    EXPECT_NEAR(n->position().x, p.x, 0.01);
    EXPECT_NEAR(n->position().y, p.y, 0.01);
}

// Menu, home and sound lie on one spot while closed, and the falling z orders keep the menu button
// on top. Next is hidden twice over, by visibility and by opacity, and the two are lifted
// separately later.
TEST_F(PanelTest, StartsClosedWithNextWaitingUnseen) {
    const int z[] = {5, 4, 3, 0};
    for (auto i : {SettingPenal::kMenu, SettingPenal::kHome, SettingPenal::kSound}) {
        expectAt(button(i), {74, 576});
        EXPECT_EQ(button(i)->localZOrder(), z[i]);
        EXPECT_EQ(button(i)->opacity(), 255);
    }
    EXPECT_FALSE(panel->isOpen());
    expectAt(button(SettingPenal::kNext), {959, 576});
    EXPECT_FALSE(button(SettingPenal::kNext)->isVisible());
    EXPECT_EQ(button(SettingPenal::kNext)->opacity(), 0);
    EXPECT_EQ(button(SettingPenal::kSound)->file(), "Saund_On.png");
    EXPECT_TRUE(events("volume").empty());
}

TEST_F(PanelTest, NewPanelWhileSoundIsOffSilencesTheMusicOnly) {
    // Set before the panel is made, since the panel picks its picture and the music volume when it
    // is created.
    Music = false;
    makePanel();
    EXPECT_EQ(button(SettingPenal::kSound)->file(), "Saund_off.png");
    EXPECT_EQ(events("volume", {{"channel", "music"}, {"value", 0.0}}).size(), 1u);
    EXPECT_TRUE(events("volume", {{"channel", "effects"}}).empty());
}

TEST_F(PanelTest, MenuFoldsOutAndBackInAndFoldedButtonsAreInert) {
    tapButton(SettingPenal::kMenu);
    EXPECT_TRUE(panel->isOpen());
    EXPECT_EQ(tapSounds(0), 1u);
    // Long enough for the fold-out to finish, so the buttons can be checked at rest, 100 and 200
    // to the right of the menu button.
    wait(0.6);
    expectAt(button(SettingPenal::kHome), {174, 576});
    expectAt(button(SettingPenal::kSound), {274, 576});
    EXPECT_EQ(button(SettingPenal::kHome)->opacity(), 255);
    EXPECT_EQ(button(SettingPenal::kSound)->opacity(), 255);
    EXPECT_NEAR(button(SettingPenal::kMenu)->rotation(), -360, 0.01);

    tapButton(SettingPenal::kMenu);
    EXPECT_FALSE(panel->isOpen());
    EXPECT_EQ(button(SettingPenal::kMenu)->tag(), SettingPenal::kClosedTag);
    // The opacity drops from 255 to 254 with the tap itself, before any frame has run.
    EXPECT_EQ(button(SettingPenal::kHome)->opacity(), 254);
    EXPECT_EQ(button(SettingPenal::kSound)->opacity(), 254);

    // Mid fold-in they still show beside the menu button, but do nothing.
    wait(0.1);
    double t = now();
    tapButton(SettingPenal::kHome);
    tapButton(SettingPenal::kSound);
    EXPECT_EQ(tapSounds(t), 0u);
    EXPECT_TRUE(Music);
    // Longer than the 0.5 s that home takes to change scenes, so a tap that had been accepted
    // would show up here.
    wait(1.0);
    EXPECT_TRUE(events("scene", json::object(), t).empty());
    expectAt(button(SettingPenal::kHome), {74, 576});
    expectAt(button(SettingPenal::kSound), {74, 576});
}

TEST_F(PanelTest, SoundButtonSwitchesOnlyTheMusic) {
    tapButton(SettingPenal::kMenu);
    wait(0.6);
    tapButton(SettingPenal::kSound);
    EXPECT_FALSE(Music);
    EXPECT_EQ(button(SettingPenal::kSound)->file(), "Saund_off.png");
    EXPECT_EQ(events("volume", {{"channel", "music"}, {"value", 0.0}}).size(), 1u);
    EXPECT_FLOAT_EQ(director().audio().effectsVolume(), 1.0f);

    wait(0.5);
    tapButton(SettingPenal::kSound);
    EXPECT_TRUE(Music);
    EXPECT_EQ(button(SettingPenal::kSound)->file(), "Saund_On.png");
    EXPECT_EQ(events("volume", {{"channel", "music"}, {"value", 1.0}}).size(), 1u);
    EXPECT_TRUE(events("volume", {{"channel", "effects"}}).empty());
}

// ShowSetting makes next visible but leaves its opacity at 0, and in that state a tap on it makes
// no sound and leads nowhere. ViewDone is what brings it to full opacity and makes it answer.
TEST_F(PanelTest, NextWaitsForViewDoneEvenWhenShown) {
    panel->ShowSetting();
    for (Sprite* b : {button(SettingPenal::kMenu), button(SettingPenal::kHome), button(SettingPenal::kSound),
                      button(SettingPenal::kNext)}) {
        EXPECT_TRUE(b->isVisible());
    }
    EXPECT_EQ(button(SettingPenal::kNext)->opacity(), 0);
    tapButton(SettingPenal::kNext);
    wait(1.0);
    EXPECT_EQ(tapSounds(0), 0u);
    // Starting at 0.1 s leaves out the event of the scene that SetUp showed.
    EXPECT_TRUE(events("scene", json::object(), 0.1).empty());

    double t = now();
    panel->ViewDone();
    wait(1.0 / 60);
    EXPECT_EQ(events("effect", {{"file", "cheer.mp3"}, {"loop", false}}, t).size(), 1u);
    auto burst = events("particle", {{"file", "Viewcopmlet.plist"}}, t);
    ASSERT_EQ(burst.size(), 1u);
    EXPECT_NEAR(burst[0].fields["x"].get<double>(), 512, 0.01);
    EXPECT_NEAR(burst[0].fields["y"].get<double>(), 0, 0.01);
    EXPECT_EQ(button(SettingPenal::kNext)->opacity(), 255);
    EXPECT_TRUE(button(SettingPenal::kNext)->isVisible());
    // It keeps pulsing until tapped.
    wait(3.0);
    EXPECT_GT(button(SettingPenal::kNext)->numberOfRunningActions(), 0u);
}

// One way out of a station: the button, the seconds from tap to scene change, the fade, and the
// FistLoad that tells the loading screen where to go.
struct Leaving {
    const char* name;
    SettingPenal::ButtonIndex button;
    double after;
    double fade;
    int fistLoad;
};

// GoogleTest finds this by the argument's namespace and prints the case's name in messages;
// otherwise it would dump the struct's bytes.
void PrintTo(const Leaving& c, std::ostream* os) { *os << c.name; }

class PanelLeavingTest : public PanelTest, public ::testing::WithParamInterface<Leaving> {};

TEST_P(PanelLeavingTest, TwoTapsAndTheBackKeyMakeOneSceneChange) {
    const Leaving& c = GetParam();
    // A value that neither way out writes, so it shows when FistLoad is set: still 7 shortly
    // before the scene change, and 0 or 2 afterwards.
    FistLoad = 7;
    wait(1.2);  // the back key is live by now
    // Next answers after ViewDone, while home has to be folded out first.
    if (c.button == SettingPenal::kNext) {
        panel->ViewDone();
    } else {
        tapButton(SettingPenal::kMenu);
        wait(0.6);
    }
    double t = now();
    tapButton(c.button);
    wait(0.1);
    // The second tap and the back key both fall within the delay of the first tap, when a second
    // scene change could still be started.
    tapButton(c.button);
    backKey();
    EXPECT_EQ(tapSounds(t), 1u);
    // Ends two frames before the change is due. For home that is 0.5 - 0.1 - 0.033 = 0.367 s,
    // which puts the check about 0.467 s after the tap.
    wait(c.after - 0.1 - 2.0 / 60);
    EXPECT_TRUE(events("scene", json::object(), t).empty());
    EXPECT_EQ(FistLoad, 7);
    wait(3.0);
    auto scenes = events("scene", json::object(), t);
    ASSERT_EQ(scenes.size(), 1u);
    EXPECT_EQ(scenes[0].fields["name"], "LoadingScreen");
    EXPECT_NEAR(scenes[0].fields["fade"].get<double>(), c.fade, 1e-6);
    EXPECT_NEAR(scenes[0].t - t, c.after, 1.5 / 60);
    EXPECT_EQ(FistLoad, c.fistLoad);
}

INSTANTIATE_TEST_SUITE_P(HomeAndNext, PanelLeavingTest,
                         ::testing::Values(Leaving{"home", SettingPenal::kHome, 0.5, 0.1, 0},
                                           Leaving{"next", SettingPenal::kNext, 0.4, 0.0, 2}),
                         [](const auto& info) { return std::string(info.param.name); });

// A finished level, the level that must follow, and where the level strip must then stand.
struct Phase {
    int level;
    int nextLevel;
    float scrollX;
};

class PhaseDoneTest : public PanelTest, public ::testing::WithParamInterface<Phase> {};

TEST_P(PhaseDoneTest, CelebratesAdvancesTheLevelAndOffersHome) {
    const Phase& c = GetParam();
    WhichLevel = c.level;
    // A mark that shows whether the strip is moved. Finishing level 1 sets it to -1136, one page
    // of 1136 for level 2, but level 3 has no successor and leaves both the level and the -1
    // alone.
    ScrollMainten = {-1, 0};
    double t = now();
    panel->PhaseDone();
    wait(1.0 / 60);
    EXPECT_EQ(WhichLevel, c.nextLevel);
    EXPECT_FLOAT_EQ(ScrollMainten.x, c.scrollX);
    EXPECT_FLOAT_EQ(ScrollMainten.y, 0);

    std::vector<std::string> sounds;
    for (const auto& e : events("effect", json::object(), t)) sounds.push_back(e.fields["file"]);
    // Events are kept in the order they happened, so this checks the order of the two sounds as
    // well.
    EXPECT_EQ(sounds, (std::vector<std::string>{"PARTICLE.mp3", "cheer.mp3"}));
    auto burst = events("particle", {{"file", "PhaseCompleteParticle.plist"}}, t);
    ASSERT_EQ(burst.size(), 1u);
    EXPECT_NEAR(burst[0].fields["x"].get<double>(), 512, 0.01);
    EXPECT_NEAR(burst[0].fields["y"].get<double>(), 384, 0.01);

    // The menu opens without a tap, and home pulses while next stays unseen, so home is the way on
    // after a finished level.
    EXPECT_TRUE(panel->isOpen());
    wait(0.6);
    expectAt(button(SettingPenal::kHome), {174, 576});
    expectAt(button(SettingPenal::kSound), {274, 576});
    EXPECT_GT(button(SettingPenal::kHome)->numberOfRunningActions(), 0u);  // pulsing
    EXPECT_EQ(button(SettingPenal::kNext)->opacity(), 0);
}

INSTANTIATE_TEST_SUITE_P(Levels, PhaseDoneTest,
                         ::testing::Values(Phase{1, 2, -1136}, Phase{2, 3, -2272}, Phase{3, 3, -1}),
                         [](const auto& info) { return hdk_test::numberedName("level", {info.param.level}); });

// A press in the first second is dropped and leaves FistLoad alone. A later one sets FistLoad to 0
// at once, before any frame runs, and the press right after it adds no second scene change.
TEST_F(PanelTest, BackKeyAnswersOnlyAfterOneSecondAndOnce) {
    FistLoad = 2;
    wait(0.5);
    backKey();
    wait(0.2);
    EXPECT_TRUE(events("scene", json::object(), 0.1).empty());
    EXPECT_EQ(FistLoad, 2);

    wait(0.4);  // 1.1 s after the panel appeared
    backKey();
    EXPECT_EQ(FistLoad, 0);
    backKey();
    wait(2.0);
    auto scenes = events("scene", json::object(), 0.1);
    ASSERT_EQ(scenes.size(), 1u);
    EXPECT_EQ(scenes[0].fields["name"], "LoadingScreen");
    EXPECT_NEAR(scenes[0].fields["fade"].get<double>(), 1.0, 1e-6);
}

}  // namespace

// The global that stations reach their panel through never outlives the panel: a level
// left through home clears it with the station.
TEST_F(PanelTest, SettingIsClearedWhenItsPanelGoes) {
    ASSERT_EQ(Setting, panel);
    tapButton(SettingPenal::kMenu);
    wait(0.6);
    tapButton(SettingPenal::kHome);
    // The fade takes 0.1 s, so the old scene should go at about 0.6 s, and waiting 0.7 s leaves
    // some frames to spare.
    wait(0.5 + 0.2);  // home's delay, then the fade's start and end releasing the panel
    EXPECT_EQ(Setting, nullptr);
}
