// The loading screen: where it leads by FistLoad, the station order of every level, and
// the registry that finds screens by class name.
#include <functional>

#include "case_names.hpp"
#include "game_test.hpp"

#include "app/GameState.hpp"
#include "screens/LevelScreen.hpp"
#include "screens/LoadingScreen.hpp"
#include "screens/MainScreen.hpp"
#include "screens/SceneRegistry.hpp"

using namespace e2d;
using nlohmann::json;

namespace {

class LoadingScreenTest : public GameTest {
protected:
    // The time is read before the scene is shown, so the loading screen's own scene event counts
    // as since t. Tests that want just what follows it ask from t + 0.1.
    double open() {
        double t = now();
        show(LoadingScreen::createScene());
        return t;
    }
};

// One destination of the loading screen: the FistLoad it starts with, the scene it must open, and
// whether an interstitial is asked for first.
struct Lead {
    int fistLoad;
    const char* next;
    bool ad;
};

class LoadingLeadTest : public LoadingScreenTest, public ::testing::WithParamInterface<Lead> {};

TEST_P(LoadingLeadTest, LeadsAfterThreeSecondsWithOrWithoutAnAd) {
    const Lead& c = GetParam();
    FistLoad = c.fistLoad;
    double t = open();
    // Stops 0.1 s short of the ad's moment, so an ad or scene change that comes early is caught.
    // The next wait ends at 3.2 s, past both the ad at 3.0 s and the scene change at 3.1 s.
    wait(2.9);
    EXPECT_TRUE(events("host", json::object(), t).empty());
    EXPECT_EQ(events("scene", json::object(), t).size(), 1u);  // itself
    wait(0.3);
    auto ads = events("host", {{"method", "displayInterstitial"}}, t);
    ASSERT_EQ(ads.size(), c.ad ? 1u : 0u);
    // The tolerance is one and a half frames, 0.025 s, because things happen on whole frames of
    // 1/60 s.
    if (c.ad) { EXPECT_NEAR(ads[0].t - t, 3.0, 1.5 / 60); }
    auto scenes = events("scene", json::object(), t + 0.1);
    ASSERT_EQ(scenes.size(), 1u);
    EXPECT_EQ(scenes[0].fields["name"], c.next);
    EXPECT_EQ(scenes[0].fields["fade"].get<double>(), 0.0);
    EXPECT_NEAR(scenes[0].t - t, 3.1, 1.5 / 60);
    EXPECT_EQ(FistLoad, c.fistLoad);  // the loading screen never changes it
}

// The destination becomes part of the test's name, so two rows with the same next would clash: the
// names in one suite must be unique.
INSTANTIATE_TEST_SUITE_P(ByFistLoad, LoadingLeadTest,
                         ::testing::Values(Lead{1, "MainScreen", false}, Lead{0, "LevelScreen", true}),
                         [](const auto& info) { return std::string("to_") + info.param.next; });

TEST(LoadingRoutes, StationOrderOfEveryLevel) {
    // Rows are levels 1 to 3 and columns are SubLevel 0 to 4 before it is raised; null means no
    // route. Level 2 with SubLevel 1 reads table[1][1], so IScreen3 follows. Level 3 has one
    // station fewer, so its routes end a column earlier.
    const char* table[3][5] = {
        {"JScreen2", "JScreen3", "JScreen4", "JScreen5", nullptr},
        {"JScreen3", "IScreen3", "IScrren4", "IScreen5", nullptr},
        {"JScreen3", "RScreen1", "RScreen4", nullptr, nullptr},
    };
    for (int level = 1; level <= 3; ++level) {
        for (int s = 0; s < 5; ++s) {
            const char* want = table[level - 1][s];
            const char* got = LoadingScreen::nextStation(level, s);
            // Comparing the raw pointers would compare addresses, and a std::string cannot be
            // built from null, so both sides become text with "none" standing for no route.
            EXPECT_EQ(got ? std::string(got) : "none", want ? std::string(want) : "none") << level << "/" << s;
        }
    }
    // A level outside the table and a negative station give null instead of reading past the
    // table.
    EXPECT_EQ(LoadingScreen::nextStation(6, 0), nullptr);
    EXPECT_EQ(LoadingScreen::nextStation(1, -1), nullptr);
}

// A case on the way to a station: s is SubLevel as the loading screen finds it, before it is
// raised.
struct Route {
    int level;
    int s;
    const char* next;  // null: no route
};

class LoadingRouteTest : public LoadingScreenTest, public ::testing::WithParamInterface<Route> {};

// With FistLoad at 2 the level and SubLevel choose the destination. The ad and the raised SubLevel
// come even where the route ends: level 3 with SubLevel 3 goes to 4, yet the loading screen stays.
TEST_P(LoadingRouteTest, RaisesSubLevelAndOpensTheNextStationAtOnce) {
    const Route& c = GetParam();
    FistLoad = 2;
    WhichLevel = c.level;
    SubLevel = c.s;
    double t = open();
    wait(3.2);
    EXPECT_EQ(events("host", {{"method", "displayInterstitial"}}, t).size(), 1u);
    EXPECT_EQ(SubLevel, c.s + 1);
    auto scenes = events("scene", json::object(), t + 0.1);
    if (!c.next) {
        EXPECT_TRUE(scenes.empty());
        EXPECT_STREQ(director().runningScene()->className(), "LoadingScreen");
        return;
    }
    ASSERT_EQ(scenes.size(), 1u);
    EXPECT_EQ(scenes[0].fields["name"], c.next);
    EXPECT_EQ(scenes[0].fields["fade"].get<double>(), 0.0);
}

INSTANTIATE_TEST_SUITE_P(Levels, LoadingRouteTest,
                         ::testing::Values(Route{1, 0, "JScreen2"}, Route{1, 3, "JScreen5"}, Route{2, 0, "JScreen3"},
                                           Route{2, 3, "IScreen5"}, Route{3, 2, "RScreen4"}, Route{3, 3, nullptr}),
                         [](const auto& info) {
                             // Levels repeat in the list, so the station has to be in the name too
                             // for it to be unique.
                             return hdk_test::numberedName("level", {info.param.level}) + "_" +
                                    hdk_test::numberedName("station", {info.param.s});
                         });

TEST_F(LoadingScreenTest, DecodesTheNextScreensPicturesWhileItRuns) {
    for (int fistLoad : {1, 0}) {
        SCOPED_TRACE(fistLoad);
        // A new director for each round starts with an empty texture store, so the first round's
        // pictures don't swell the second round's count.
        Director::shutdown();
        startDirector();
        FistLoad = fistLoad;
        open();
        wait(2.0);                          // every timer frame has been shown by now
        // Nine letters need just eight pictures, because the ninth shows the fourth's again. That
        // makes 17 of its own, and anything above that was decoded ahead for the next screen,
        // which is still a second away from opening.
        const std::size_t own = 1 + 8 + 8;  // background, letter pictures, timer frames
        std::size_t ahead = fistLoad == 1 ? MainScreen::pictures().size() : LevelScreen::pictures().size();
        EXPECT_EQ(director().textures().size(), own + ahead);
    }
}

// On the way to a station the station itself is made on the first frame, off screen, and
// every picture it loaded is decoded before it opens: opening it decodes nothing.
TEST_F(LoadingScreenTest, MakesTheNextStationWhileItRunsAndShowsThatOne) {
    FistLoad = 2;
    WhichLevel = 1;
    SubLevel = 0;
    open();
    wait(3.1);
    ASSERT_EQ(sceneNames().back(), "JScreen2");
    EXPECT_EQ(SubLevel, 1);
    wait(1.0 / 60);
    Scene* station = director().runningScene();
    ASSERT_NE(station, nullptr);
    std::size_t undecoded = 0;
    // A std::function, because the lambda has to call itself by name to go down through the
    // children. Nodes that are no sprites, and sprites without a texture, are passed over but
    // their children are still visited.
    std::function<void(Node*)> walk = [&](Node* n) {
        if (auto* sprite = dynamic_cast<Sprite*>(n); sprite && sprite->texture() && !sprite->texture()->isDecoded())
            ++undecoded;
        for (const auto& c : n->children()) walk(c.get());
    };
    walk(station);
    EXPECT_EQ(undecoded, 0u);
}

TEST_F(LoadingScreenTest, BackKeyDoesNothingAndInputComesBackOn) {
    FistLoad = 1;
    // Input is switched off beforehand, as a screen change may leave it, to show that opening the
    // loading screen switches it on again.
    director().events().setEnabled(false);
    double t = open();
    EXPECT_TRUE(director().events().isEnabled());
    wait(0.5);
    backKey();
    wait(1.0);
    backKey();
    wait(0.1);
    // The one event is the loading screen itself, so neither press led anywhere. The last wait
    // brings the total to 3.2 s, by which time the usual change to the title has come.
    EXPECT_EQ(events("scene", json::object(), t).size(), 1u);
    wait(1.6);
    EXPECT_EQ(sceneNames().back(), "MainScreen");
}

TEST_F(LoadingScreenTest, ShowsTheLoadingWordAndTimer) {
    FistLoad = 3;  // no other value leads anywhere: the animation just runs
    open();
    std::vector<std::string> pictures;
    std::vector<Vec2> places;
    // The scene's first child is the screen, whose children come in a fixed order: the background
    // at 0, the nine letters at 1 to 9 and the timer at 10.
    for (const auto& child : director().runningScene()->children()[0]->children()) {
        auto* sprite = dynamic_cast<Sprite*>(child.get());
        ASSERT_NE(sprite, nullptr);
        pictures.push_back(sprite->file());
        places.push_back(sprite->position());
    }
    ASSERT_EQ(pictures.size(), 11u);
    EXPECT_EQ(pictures[0], "zone_loading_bg.png");
    EXPECT_EQ(pictures[9], "zone_loading_bg4.png");  // the ninth letter repeats the fourth
    // The letters stand 95 apart from x = 237, so the ninth is at 237 + 8 * 95 = 997 and the
    // eighth at 902.
    EXPECT_EQ(places[9], Vec2(997, 440));
    EXPECT_EQ(places[1], Vec2(237, 440));
    EXPECT_EQ(places[8], Vec2(902, 440));
    EXPECT_EQ(places[10], Vec2(568, 254));
    wait(10);
    EXPECT_EQ(sceneNames().size(), 1u);
}

// An unknown name gives an empty scene and a log line that quotes it. The log is read before the
// next makeScene, so that its last entry belongs to the failed call.
TEST_F(LoadingScreenTest, RegistryNamesAClassItDoesNotKnow) {
    EXPECT_TRUE(isSceneRegistered("LoadingScreen"));
    EXPECT_FALSE(isSceneRegistered("NoSuchScreen"));
    EXPECT_FALSE(makeScene("NoSuchScreen"));
    auto logs = events("log");
    ASSERT_FALSE(logs.empty());
    EXPECT_NE(logs.back().fields["text"].get<std::string>().find("\"NoSuchScreen\""), std::string::npos);
    auto scene = makeScene("LoadingScreen");
    ASSERT_TRUE(scene);
    EXPECT_STREQ(scene->className(), "LoadingScreen");
}

}  // namespace
