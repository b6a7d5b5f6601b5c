// The start sequence, the globals' start values and the lifecycle events.
#include <fstream>

#include "app/AppDelegate.hpp"
#include "app/GameState.hpp"
#include "app/HostBridge.hpp"
#include "game_test.hpp"

namespace apptest {
namespace {

using nlohmann::json;

// The settings writes and flushes, as (key, type, value) or "flush".
std::vector<json> storeTraffic(const CapturingTrace& trace) {
    // Writes and flushes go into one list, so a comparison with an expected list checks where each
    // flush falls among the writes, not merely that it happened.
    std::vector<json> out;
    for (const TraceEvent& e : trace.only({"setting", "flush"}))
        out.push_back(e.ev == "flush" ? json("flush")
                                      : json::array({e.fields["key"], e.fields["type"], e.fields["value"]}));
    return out;
}

// The type name is part of each entry because json compares numbers by value: an int 1 equals a
// float 1.0, and without the name a key saved under the wrong type would pass.
const std::vector<json> kFirstLaunch = {
    {"AdScaleRatio", "float", 1.0},
    "flush",
    {"isAdLoaded", "bool", false},
    "flush",
    {"PosterNo", "int", 0},
    {"VedioAd1", "int", 1},
    {"VedioAd2", "int", 1},
    {"VedioAd3", "int", 1},
    {"Fisttime", "bool", true},
    {"FistTimego", "bool", false},
    "flush",
};
// PosterNo and the three VedioAd keys are missing here: a later launch must leave them as saved,
// while the other four keys are written again with the same values as on a first launch.
const std::vector<json> kLaterLaunch = {
    {"AdScaleRatio", "float", 1.0}, "flush", {"isAdLoaded", "bool", false}, "flush", {"Fisttime", "bool", true},
    {"FistTimego", "bool", false},  "flush",
};

using StartSequence = LaunchTest;

TEST_F(StartSequence, FirstLaunchWritesAndFlushesInOrderThenShowsTheLoadingScreen) {
    ASSERT_TRUE(launch());
    EXPECT_EQ(storeTraffic(trace_), kFirstLaunch);

    const auto scenes = trace_.only({"scene"});
    ASSERT_EQ(scenes.size(), 1u);
    EXPECT_EQ(scenes[0].fields["name"], "LoadingScreen");
    EXPECT_EQ(scenes[0].t, 0.0);
    EXPECT_EQ(trace_.events.back().ev, "scene") << "the first scene comes after the last flush";

    e2d::Director& d = e2d::director();
    ASSERT_NE(d.view(), nullptr) << "a view is made when the host has none";
    EXPECT_EQ(d.view()->designResolution(), e2d::Size(1136, 640));
    EXPECT_EQ(d.designSize(), e2d::Size(1136, 640));
    EXPECT_DOUBLE_EQ(d.animationInterval(), 1.0 / 60);

    // The globals at the first scene: nothing in the start sequence touches them.
    EXPECT_EQ(WhichLevel, 6);
    EXPECT_EQ(SubLevel, 0);
    EXPECT_TRUE(Music);
    EXPECT_EQ(FistLoad, 1);
    EXPECT_EQ(Setting, nullptr);
    EXPECT_EQ(ScrollMainten, e2d::Vec2(0, 0));
    EXPECT_FALSE(isPopupTap);
}

// What is on disk before a launch decides whether the first-launch keys are written.
struct PriorStore {
    const char* name;
    const char* fileContents;  // null: no file at all
    bool firstLaunch;
};

class StartOnStore : public LaunchTest, public ::testing::WithParamInterface<PriorStore> {};

TEST_P(StartOnStore, WritesFirstLaunchKeysOnlyWhenFisttimeIsMissing) {
    if (const char* contents = GetParam().fileContents) {
        e2d::Director::shutdown();  // the file is read when the store opens
        // The stream is a temporary, so it is closed at the end of this statement and the contents
        // are in the file before startDirector opens the store. An empty string still makes the
        // file, which sets EmptiedFile apart from NewFolder.
        std::ofstream(settingsFile()) << contents;
        startDirector();
    }
    ASSERT_TRUE(launch());
    EXPECT_EQ(storeTraffic(trace_), GetParam().firstLaunch ? kFirstLaunch : kLaterLaunch);
}

// The last argument names each case after its store. Test names must be unique and made of
// letters, digits or underscores, so a new PriorStore name has to keep to that.
INSTANTIATE_TEST_SUITE_P(
    Launches, StartOnStore,
    ::testing::Values(PriorStore{"NewFolder", nullptr, true},
                      PriorStore{"LaterLaunch", R"({"Fisttime": {"type": "bool", "value": true}})", false},
                      // A store that lost its contents is a first launch again.
                      PriorStore{"EmptiedFile", "", true}, PriorStore{"CorruptFile", "{\"Fisttime\": tr", true}),
    [](const auto& info) { return std::string(info.param.name); });

// The value 0 is the one that tells: a first launch writes 1 to VedioAd2, so reading 0 after the
// second launch shows that the first-launch keys were not written over the saved ones.
TEST_F(StartSequence, SecondLaunchKeepsWhatTheFirstSessionSaved) {
    ASSERT_TRUE(launch());
    WhichLevel = 2;
    e2d::director().settings().setInt("VedioAd2", 0);  // as if level 2 had been locked again
    e2d::director().settings().flush();

    startDirector();  // the next process on the same folder
    ASSERT_TRUE(launch());
    EXPECT_EQ(e2d::director().settings().getInt("VedioAd2"), 0);
    EXPECT_EQ(e2d::director().settings().getInt("VedioAd1"), 1);
    EXPECT_TRUE(e2d::director().settings().getBool("Fisttime"));
}

TEST(AppDelegateSurface, AsksForRgba8Depth24Stencil8AndNoMultisampling) {
    const auto a = AppDelegate().surfaceAttributes();
    EXPECT_EQ(std::vector<int>({a.red, a.green, a.blue, a.alpha, a.depth, a.stencil, a.samples}),
              std::vector<int>({8, 8, 8, 8, 24, 8, 0}));
}

// ---- lifecycle ---------------------------------------------------------------------------

class Lifecycle : public LaunchTest {
protected:
    // Music is started so that there is something to pause, and the trace is emptied last, so that
    // runState sees what a test does and none of the launch's own events.
    void SetUp() override {
        LaunchTest::SetUp();
        ASSERT_TRUE(launch());
        e2d::director().audio().playMusic("music1.mp3");
        trace_.events.clear();
    }
    // The engine, music and effects events, as "ev" or "ev:what".
    std::vector<std::string> runState() const {
        std::vector<std::string> out;
        for (const TraceEvent& e :
             trace_.only({"engine", "music-pause", "music-resume", "effects-pause-all", "effects-resume-all"}))
            out.push_back(e.ev == "engine" ? "engine:" + e.fields["what"].get<std::string>() : e.ev);
        return out;
    }
};

TEST_F(Lifecycle, BackgroundPausesEngineMusicAndEffectsForegroundResumesThem) {
    app().onBackground();
    EXPECT_TRUE(e2d::director().isPaused());
    EXPECT_EQ(runState(), (std::vector<std::string>{"engine:pause", "music-pause", "effects-pause-all"}));

    // Nothing moves while in the background.
    const double before = e2d::director().time();
    e2d::Scene* scene = e2d::director().runningScene();
    scene->runAction(e2d::moveBy(1, {100, 0}));
    // The wait of 2 is longer than the move's duration of 1, so if time still ran in the
    // background the scene would stand at x 100 by now instead of 0.
    wait(2);
    EXPECT_EQ(scene->position(), e2d::Vec2(0, 0));

    trace_.events.clear();
    app().onForeground();
    EXPECT_FALSE(e2d::director().isPaused());
    EXPECT_EQ(runState(), (std::vector<std::string>{"engine:resume", "music-resume", "effects-resume-all"}));
    // None of the paused time counted towards the move, so it needs its whole duration from here
    // and ends at exactly 100.
    wait(1);
    EXPECT_GT(e2d::director().time(), before);
    EXPECT_FLOAT_EQ(scene->position().x, 100);
}

// These are the host's calls, not the app's background and foreground events. The exact comparison
// of runState is what shows the sound was left alone, since a single music or effects event would
// lengthen the list.
TEST_F(Lifecycle, HostPauseAndResumeLeaveTheSoundAlone) {
    Pause();
    EXPECT_TRUE(e2d::director().isPaused());
    Resume();
    EXPECT_FALSE(e2d::director().isPaused());
    EXPECT_EQ(runState(), (std::vector<std::string>{"engine:pause", "engine:resume"}));
}

}  // namespace
}  // namespace apptest
