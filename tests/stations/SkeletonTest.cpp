// The skeleton every station shares, seen on the sausage station (JScreen3) and the
// batter station (JScreen1): touch gating, hint labels, other fingers, the log line.
#include <array>

#include "case_names.hpp"
#include "station_test.hpp"

using namespace e2d;

namespace {

constexpr Vec2 kRaw0{967, 370};
constexpr Vec2 kRaw0At{967, 358};
constexpr Vec2 kRaw1{975, 325};
constexpr Vec2 kRaw1At{975, 325};

class SkeletonTest : public StationTest {
protected:
    void SetUp() override {
        StationTest::SetUp();
        open("JScreen3");
        raw0_ = need("sausage1.png", kRaw0At);
        raw1_ = need("sausage1.png", kRaw1At);
        pan_ = need("sausage1.png", {593, 317});
    }
    // The hint labels on the screen now, front to back.
    std::vector<std::string> labelsShown() const {
        std::vector<std::string> texts;
        for (const auto& c : station().children())
            if (auto* l = dynamic_cast<const Label*>(c.get())) texts.push_back(l->string());
        return texts;
    }
    Sprite* raw0_ = nullptr;
    Sprite* raw1_ = nullptr;
    Sprite* pan_ = nullptr;
};

TEST_F(SkeletonTest, NoTouchReachesTheStationInItsFirstSecondAndAHalf) {
    wait(1.3);
    ASSERT_EQ(station().step(), 1);
    down(kRaw0);
    EXPECT_FALSE(station().isDragging());
    EXPECT_TRUE(raw0_->isVisible());
    up(kRaw0);
    EXPECT_TRUE(logs().empty());
    wait(0.2);
    down(kRaw0);
    EXPECT_TRUE(station().isDragging());
}

struct HintCase {
    double gap;  // seconds between two hints
    std::vector<std::string> made;
};

class SkeletonHints : public SkeletonTest, public ::testing::WithParamInterface<HintCase> {};

// A hint within 1.1 s of the one before replaces the text that was to come: only the
// latest text ends up on screen, and the pushed-off label is gone for good.
TEST_P(SkeletonHints, OnlyTheLatestTextStays) {
    wait(2.1);  // the first hint has slid in
    ASSERT_EQ(labelsShown(), std::vector<std::string>{"Sausage Put On Stove"});
    station().HintLabelCome(2);
    wait(GetParam().gap);
    station().HintLabelCome(7);
    wait(3);
    EXPECT_EQ(hints(), GetParam().made);
    EXPECT_EQ(labelsShown(), std::vector<std::string>{"Good Job"});
    ASSERT_NE(station().hintLabel(), nullptr);
    EXPECT_EQ(station().hintLabel()->string(), "Good Job");
    EXPECT_NEAR(station().hintLabel()->position().x, 889, 0.01);
}

INSTANTIATE_TEST_SUITE_P(Gaps, SkeletonHints,
                         ::testing::Values(HintCase{0, {"Sausage Put On Stove", "Good Job"}},
                                           HintCase{0.5, {"Sausage Put On Stove", "Good Job"}},
                                           HintCase{1.05, {"Sausage Put On Stove", "Good Job"}},
                                           HintCase{1.5, {"Sausage Put On Stove", "Sausage Put On Plat", "Good Job"}}),
                         [](const auto& info) { return hdk_test::numberedName("gap", {info.param.gap}); });

TEST_F(SkeletonTest, ASecondFingerDuringADragChangesNothing) {
    wait(1.5);
    down(kRaw0, 0);
    move({800, 400}, 0);
    down(kRaw1, 1);  // claimed, ignored: sausage 1 stays on its plate
    EXPECT_TRUE(raw1_->isVisible());
    move({700, 200}, 1);
    expectAt(pan_, {800, 400});
    up({700, 200}, 1);  // lifting it lets go of nothing
    EXPECT_TRUE(station().isDragging());
    EXPECT_EQ(logs(), std::vector<std::string>{"Vec2(700,200)"});
    move({810, 410}, 0);
    expectAt(pan_, {810, 410});
    up({810, 410}, 0);
    wait(0.6);
    expectAt(pan_, kRaw0At);  // back to the sausage it came from
    EXPECT_TRUE(raw0_->isVisible());
    EXPECT_FALSE(pan_->isVisible());
}

// A cancel of the holding finger is a let-go: the sausage goes back, nothing is logged.
TEST_F(SkeletonTest, AFingerCancelledDuringADragLetsGo) {
    wait(1.5);
    down(kRaw0, 0);
    move({-150, 120}, 0);  // off the picture's left edge
    cancel({-150, 120}, 0);
    EXPECT_FALSE(station().isDragging());
    EXPECT_TRUE(logs().empty());
    wait(0.6);
    expectAt(pan_, kRaw0At);
    EXPECT_TRUE(raw0_->isVisible());
    EXPECT_FALSE(pan_->isVisible());
    EXPECT_EQ(station().step(), 1);
}

TEST_F(SkeletonTest, AFingerLostDuringADragHandsTheSausageToTheNext) {
    wait(1.5);
    down(kRaw0, 0);
    move({800, 400}, 0);
    station().TouchOff();  // its end falls into a time with touches off...
    up({800, 400}, 0);
    station().TouchOn();
    EXPECT_TRUE(station().isDragging());
    expectAt(pan_, {800, 400});
    down({700, 450}, 3);  // ...and the next finger carries on with the drag
    move({600, 350}, 3);
    EXPECT_FALSE(station().isDragging());  // it reached the stove
    wait(7);
    EXPECT_EQ(station().step(), 2);
    EXPECT_TRUE(raw1_->isVisible());
}

// What a finishing player reads: the step's item (in world points) and its target, and
// the stand-in a lost finger left held, which the next finger takes over.
TEST_F(SkeletonTest, TheDumpSaysWhatTheStepNeeds) {
    auto expectBox = [](const nlohmann::json& box, const Rect& r) {
        ASSERT_EQ(box.size(), 4u);
        const float want[] = {r.origin.x, r.origin.y, r.size.width, r.size.height};
        for (int i = 0; i < 4; ++i) EXPECT_NEAR(box[i].get<float>(), want[i], 0.01f) << i;
    };
    nlohmann::json d = dumpOf(station());
    EXPECT_FALSE(d.contains("need"));  // nothing before the first step
    wait(1.5);
    d = dumpOf(station());
    EXPECT_EQ(d["step"], 1);
    EXPECT_EQ(d["touches"], true);
    EXPECT_EQ(d["done"], 0);
    EXPECT_EQ(d["held"], false);
    EXPECT_EQ(d["need"]["way"], "drag");
    expectBox(d["need"]["item"], raw0_->boundingBox());
    expectBox(d["need"]["target"], {578, 325, 50, 50});

    down(kRaw0, 0);
    move({800, 400}, 0);
    station().TouchOff();
    up({800, 400}, 0);
    station().TouchOn();
    d = dumpOf(station());
    EXPECT_EQ(d["held"], true);
    expectBox(d["need"]["item"], pan_->boundingBox());
}

struct LogCase {
    Vec2 at;
    const char* line;
};

class SkeletonLog : public SkeletonTest, public ::testing::WithParamInterface<LogCase> {};

TEST_P(SkeletonLog, EveryTouchEndLogsItsPoint) {
    wait(1.5);
    tap(GetParam().at);
    EXPECT_EQ(logs(), std::vector<std::string>{GetParam().line});
}

INSTANTIATE_TEST_SUITE_P(Points, SkeletonLog,
                         ::testing::Values(LogCase{{123.4f, 456.6f}, "Vec2(123,457)"},  // on nothing
                                           LogCase{{0.2f, 639.7f}, "Vec2(0,640)"},
                                           LogCase{{967, 370}, "Vec2(967,370)"},  // on a sausage
                                           LogCase{{74, 576}, "Vec2(74,576)"}),   // on the menu button
                         [](const auto& info) { return hdk_test::caseName(info.param.line); });

}  // namespace
