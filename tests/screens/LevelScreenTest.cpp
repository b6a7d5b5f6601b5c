// The level selection: choosing a level, the video badges, the first-showing
// demonstration of the strip (and touches during it), and the ways back to the title screen.
#include "case_names.hpp"
#include "game_test.hpp"

#include "app/GameState.hpp"
#include "app/HostBridge.hpp"
#include "desktop_host.hpp"
#include "recording_host.hpp"
#include "screens/LevelScreen.hpp"
#include "screens/LoadingScreen.hpp"

using namespace e2d;
using nlohmann::json;

namespace {

constexpr Vec2 kLevelOnScreen{582, 382};  // every level's button, when its page is in view

class LevelScreenTest : public GameTest {
protected:
    // Opens the screen as a later showing (no demonstration) with `level` in view.
    void openAt(int level, std::initializer_list<int> watched = {1, 2, 3}) {
        director().settings().setBool("isScrollfirst", true);
        for (int n : watched) director().settings().setInt("VedioAd" + std::to_string(n), 1);
        ScrollMainten = {float(1 - level) * 1136, 0};
        openScreen();
    }
    void openScreen() {
        auto scene = LevelScreen::createScene();
        ASSERT_TRUE(scene);
        screen = static_cast<LevelScreen*>(scene->children()[0].get());
        show(scene);
    }
    float stripX() const { return screen->strip()->innerContainer()->position().x; }
    Node* levelButton(int n) const { return screen->strip()->innerContainer()->children()[n - 1].get(); }
    Node* badge(int n) const { return levelButton(n)->children()[0].get(); }

    LevelScreen* screen = nullptr;
};

class ChooseLevelTest : public LevelScreenTest, public ::testing::WithParamInterface<int> {};

TEST_P(ChooseLevelTest, SetsTheLevelAndOpensItsFirstStationASecondLater) {
    const int n = GetParam();
    openAt(n);
    EXPECT_FLOAT_EQ(stripX(), float(1 - n) * 1136);
    SubLevel = 3;
    ScrollMainten = {0, 0};
    double t = now();
    tap(kLevelOnScreen);
    wait(0.2);
    tap(kLevelOnScreen);  // a second tap before the station opens changes nothing
    wait(1.0 / 60);

    EXPECT_EQ(WhichLevel, n);
    EXPECT_FLOAT_EQ(ScrollMainten.x, float(1 - n) * 1136);
    EXPECT_EQ(events("effect", {{"file", "tap sound.mp3"}}, t).size(), 1u);
    auto burst = events("particle", {{"file", "New_Event_Complete.plist"}}, t);
    ASSERT_EQ(burst.size(), 1u);
    EXPECT_NEAR(burst[0].fields["x"].get<double>(), kLevelOnScreen.x, 0.01);
    EXPECT_NEAR(burst[0].fields["y"].get<double>(), kLevelOnScreen.y, 0.01);
    EXPECT_TRUE(events("host", {{"method", "ShowRewardedVideo"}}).empty());  // every badge hidden

    wait(0.7);
    EXPECT_TRUE(events("scene", json::object(), t).empty());
    EXPECT_EQ(SubLevel, 3);
    wait(1.0);
    auto scenes = events("scene", json::object(), t);
    ASSERT_EQ(scenes.size(), 1u);
    EXPECT_EQ(scenes[0].fields["name"], LevelScreen::firstStation(n));
    EXPECT_NEAR(scenes[0].fields["fade"].get<double>(), 1.0, 1e-6);
    EXPECT_NEAR(scenes[0].t - t, 1.0, 1.5 / 60);
    EXPECT_EQ(SubLevel, 0);
}

INSTANTIATE_TEST_SUITE_P(Levels, ChooseLevelTest, ::testing::Values(1, 2, 3),
                         [](const auto& info) { return hdk_test::numberedName("level", {info.param}); });

TEST_F(LevelScreenTest, FirstStationsOfTheLevels) {
    EXPECT_STREQ(LevelScreen::firstStation(1), "JScreen1");
    EXPECT_STREQ(LevelScreen::firstStation(2), "IScreen1");
    EXPECT_STREQ(LevelScreen::firstStation(3), "IScreen3");
    EXPECT_EQ(LevelScreen::firstStation(6), nullptr);
}

TEST_F(LevelScreenTest, BadgesFollowTheVideoKeysAndAskForTheVideo) {
    director().settings().setInt("VedioAd2", 0);  // level 3's key is missing: reads 0
    openAt(2, {1});
    wait(1.0 / 60);
    EXPECT_FALSE(badge(1)->isVisible());
    EXPECT_TRUE(badge(2)->isVisible());
    EXPECT_TRUE(badge(3)->isVisible());
    EXPECT_FLOAT_EQ(badge(2)->scale(), 0.8f);

    tap(kLevelOnScreen);  // on the badge, which lies on its level button
    wait(1.0 / 60);
    EXPECT_EQ(WhichLevel, 2);
    EXPECT_EQ(events("host", {{"method", "ShowRewardedVideo"}}).size(), 1u);

    VideoDone();  // the host reports the video watched
    wait(1.0 / 60);
    EXPECT_FALSE(badge(2)->isVisible());
    EXPECT_TRUE(badge(3)->isVisible());
    wait(1.0);
    EXPECT_EQ(events("scene", {{"name", "IScreen1"}}).size(), 1u);  // the level started all the same
}

TEST_F(LevelScreenTest, DemonstratesTheStripOnlyOnTheFirstShowingEver) {
    openScreen();
    EXPECT_EQ(events("setting", {{"key", "isScrollfirst"}, {"value", true}}).size(), 1u);
    EXPECT_EQ(events("flush").size(), 1u);
    wait(1.4);
    EXPECT_FLOAT_EQ(stripX(), 0);
    wait(0.2);
    EXPECT_FLOAT_EQ(stripX(), -2272);  // jumped to its right end
    wait(0.6);
    EXPECT_LT(stripX(), 0);
    EXPECT_GT(stripX(), -2272);  // gliding back
    wait(1.6);
    EXPECT_NEAR(stripX(), 0, 0.5);

    // A later showing in this run, and one after a new start, open where they were left.
    for (bool restart : {false, true}) {
        SCOPED_TRACE(restart);
        if (restart) {
            Director::shutdown();
            startDirector();
        }
        ScrollMainten = {-1136, 0};
        openScreen();
        wait(2.0);
        EXPECT_FLOAT_EQ(stripX(), -1136);
    }
    EXPECT_EQ(events("setting", {{"key", "isScrollfirst"}}).size(), 1u);
}

// A child on a first launch in the window: the loading screen's interstitial (the
// window's own, which takes the mouse for its two seconds) is up as the selection opens,
// and level 1's place is tapped every 1.1 s from then on. The first taps that reach the
// game fall while the demonstration glides back; level 1 opens all the same.
TEST_F(LevelScreenTest, TapsThroughTheWindowsAdOnAFirstLaunchOpenLevelOne) {
    hdk::DesktopOverlay ad({}, false);
    Director::shutdown();
    startDirector(std::make_unique<hdk::RecordingHost>(trace_, hdk::desktopHost(ad)));
    FistLoad = 0;
    show(LoadingScreen::createScene());
    auto frame = [&] {
        ad.update(kFrame);
        wait(kFrame);
    };
    while (sceneNames().back() != "LevelScreen" && now() < 10) frame();
    ASSERT_EQ(sceneNames().back(), "LevelScreen");
    ASSERT_TRUE(ad.active());
    const double opened = now();
    int taps = 0, reached = 0;
    for (double next = opened; now() < opened + 60 && sceneNames().back() == "LevelScreen"; frame()) {
        if (now() + 1e-9 < next) continue;
        ++taps;
        if (!ad.click(kLevelOnScreen)) {
            ++reached;
            tap(kLevelOnScreen);
        }
        next += 1.1;
    }
    EXPECT_EQ(sceneNames().back(), "JScreen1") << "after " << taps << " taps, " << reached << " past the ad";
    EXPECT_EQ(WhichLevel, 1);
}

// A tap on the strip while the demonstration glides back does not stop it: it ends with
// level 1 in view. A drag of the player's own takes over and rests where it was left.
struct DemoTouch {
    const char* name;
    double at;  // seconds after the screen opened; the glide runs from 2.05 to 3.55
    bool drag;
};

class DemonstrationTouched : public LevelScreenTest, public ::testing::WithParamInterface<DemoTouch> {};

TEST_P(DemonstrationTouched, EndsWithALevelInViewUnlessThePlayerDrags) {
    const DemoTouch& c = GetParam();
    openScreen();
    wait(c.at - now());
    const Vec2 between{568, 80};  // below the level cards: on the strip, on no button
    float left = 0;
    if (c.drag) {
        down(between);
        for (int i = 1; i <= 8; ++i) {
            wait(kFrame);
            move(between + Vec2(-30.0f * float(i), 0));
        }
        wait(0.5);  // held there: the release flings nothing
        left = stripX();
        up(between + Vec2(-240, 0));
    } else {
        tap(between);
    }
    wait(4);
    EXPECT_FALSE(screen->strip()->isScrolling());
    if (c.drag) EXPECT_EQ(stripX(), left) << "free scrolling: it rests where the drag left it";
    else EXPECT_EQ(stripX(), 0) << "level 1 in view";
    EXPECT_TRUE(events("scene", {{"name", "JScreen1"}}).empty());
}

INSTANTIATE_TEST_SUITE_P(Moments, DemonstrationTouched,
                         ::testing::Values(DemoTouch{"TapAsTheGlideBegins", 2.1, false},
                                           DemoTouch{"TapEarly", 2.3, false}, DemoTouch{"TapHalfWay", 2.6, false},
                                           DemoTouch{"TapLate", 3.0, false}, DemoTouch{"TapAtTheEnd", 3.5, false},
                                           DemoTouch{"Drag", 2.3, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(LevelScreenTest, HomeButtonLeadsToTheTitle) {
    openAt(1);
    double t = now();
    tap({90, 530});
    wait(0.1);
    auto scenes = events("scene", json::object(), t);
    ASSERT_EQ(scenes.size(), 1u);
    EXPECT_EQ(scenes[0].fields["name"], "MainScreen");
    EXPECT_NEAR(scenes[0].fields["fade"].get<double>(), 1.0, 1e-6);
    EXPECT_TRUE(events("effect", {{"file", "tap sound.mp3"}}, t).empty());
}

TEST_F(LevelScreenTest, HomeOverALevelCardLeadsOnlyToTheTitle) {
    openAt(1);
    screen->strip()->innerContainer()->setPositionX(-1500);  // level 2's card lies under home
    wait(1.0 / 60);
    double t = now();
    tap({90, 530});
    wait(2.5);
    EXPECT_EQ(sceneNames().back(), "MainScreen");
    EXPECT_EQ(events("scene", json::object(), t).size(), 1u);
    EXPECT_TRUE(events("effect", {{"file", "tap sound.mp3"}}, t).empty());
    EXPECT_EQ(WhichLevel, 6);
}

// A level tapped, then home or the back key before it opens: the first way out wins.
class LeaveAfterALevelTap : public LevelScreenTest, public ::testing::WithParamInterface<bool> {};

TEST_P(LeaveAfterALevelTap, GoesToTheTitleOnly) {
    const bool byBackKey = GetParam();
    openAt(2);
    double t = now();
    tap(kLevelOnScreen);
    wait(0.5);
    if (byBackKey) backKey();
    else tap({90, 530});
    wait(3);
    auto scenes = events("scene", json::object(), t);
    ASSERT_EQ(scenes.size(), 1u);
    EXPECT_EQ(scenes[0].fields["name"], "MainScreen");
    EXPECT_STREQ(director().runningScene()->className(), "MainScreen");
    EXPECT_EQ(events("music", json::object(), t).size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Ways, LeaveAfterALevelTap, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "BackKey" : "Home"; });

TEST_F(LevelScreenTest, BackKeyLeadsToTheTitleAndInputReturnsAfterTheFade) {
    openAt(1);
    double t = now();
    backKey();
    EXPECT_FALSE(director().events().isEnabled());
    auto scenes = events("scene", json::object(), t);
    ASSERT_EQ(scenes.size(), 1u);
    EXPECT_EQ(scenes[0].fields["name"], "MainScreen");
    EXPECT_NEAR(scenes[0].fields["fade"].get<double>(), 1.0, 1e-6);
    wait(1.1);
    EXPECT_TRUE(director().events().isEnabled());
    EXPECT_STREQ(director().runningScene()->className(), "MainScreen");
}

}  // namespace
