// A station's looping sounds (pours, stirring) stop when the station is left mid-way,
// by the back key or by home, however it was playing them.
#include "station_test.hpp"

using namespace e2d;

namespace {

constexpr Vec2 kShelf{807, 400};  // the batter station's ingredients, once slid in
constexpr Vec2 kInBowl{430, 400};
constexpr Vec2 kBeansDrop{450, 480};
constexpr Vec2 kKnob{329, 201};
constexpr Vec2 kOilBottle{766, 457};
constexpr Vec2 kOverPan{420, 480};

// Declared ahead because LoopCase holds a pointer to one of its member functions.
class LoopsEndWithTheStation;

struct LoopCase {
    const char* name;
    const char* station;
    const char* loop;
    // Brings the opened station to the point where the loop is playing, and leaves it there.
    void (LoopsEndWithTheStation::*playUntilLooping)();
    bool byHome;  // else the back key
};
// Makes GoogleTest name the case in its messages instead of dumping the struct's bytes.
void PrintTo(const LoopCase& c, std::ostream* o) { *o << c.name; }

// The playing functions are public because their addresses are taken outside the class, in the
// list of cases.
class LoopsEndWithTheStation : public StationTest, public ::testing::WithParamInterface<LoopCase> {
public:
    void flourPouring() {
        wait(2.4);
        bring(kShelf, kInBowl);
        wait(1.5);
    }
    // Plays all five ingredient steps first, as the spoon comes to the shelf after them. Step 4
    // has its own drop point.
    void stirring() {
        wait(2.4);
        for (int step = 1; step <= 5; ++step) {
            bring(kShelf, step == 4 ? kBeansDrop : kInBowl);
            waitFor([&] { return station().step() == step + 1 && station().touchesOn(); });
            wait(1.2);
        }
        down(kShelf);  // the spoon is held, the finger stays down
        // A small move with the finger still down; there is no up, so the station is left while
        // the spoon is held.
        move({kShelf.x - 5, kShelf.y});
    }
    void oilPouring() {
        tap(kKnob);
        waitFor([&] { return station().step() == 1 && station().touchesOn(); });
        wait(1.2);
        bring(kOilBottle, kOverPan);
        wait(1.5);
    }
};

TEST_P(LoopsEndWithTheStation, AreStoppedWhenTheStationIsLeft) {
    const LoopCase& c = GetParam();
    open(c.station);
    (this->*c.playUntilLooping)();
    // Exactly one looping start must be on record. Its id is needed below, and without it the test
    // could pass although nothing had been playing.
    const auto loops = events("effect", {{"file", c.loop}, {"loop", true}});
    ASSERT_EQ(loops.size(), 1u) << "not looping yet";
    // Taken before leaving, so that a stop sent earlier during play does not count.
    const double since = now();
    if (c.byHome) {
        tap({74, 576}, 1);  // the menu folds out: home beside it
        wait(0.6);
        tap({174, 576}, 1);
    } else {
        backKey();
    }
    wait(2);
    ASSERT_NE(sceneNames().back(), c.station);
    // Either way of stopping will do: the loop's own id, or a stop of all effects.
    const bool stopped = !events("effect-stop", {{"id", loops[0].fields["id"]}}, since).empty() ||
                         !events("effects-stop-all", nlohmann::json::object(), since).empty();
    EXPECT_TRUE(stopped);
}

using L = LoopsEndWithTheStation;
// Each loop is left once by the back key and once by home.
INSTANTIATE_TEST_SUITE_P(
    Stations, LoopsEndWithTheStation,
    ::testing::Values(LoopCase{"flour_back_key", "JScreen1", "add_powder.mp3", &L::flourPouring, false},
                      LoopCase{"flour_home", "JScreen1", "add_powder.mp3", &L::flourPouring, true},
                      LoopCase{"stirring_back_key", "JScreen1", "SpoomMix.mp3", &L::stirring, false},
                      LoopCase{"stirring_home", "JScreen1", "SpoomMix.mp3", &L::stirring, true},
                      LoopCase{"oil_back_key", "JScreen2", "pour_milk.mp3", &L::oilPouring, false},
                      LoopCase{"oil_home", "JScreen2", "pour_milk.mp3", &L::oilPouring, true}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
