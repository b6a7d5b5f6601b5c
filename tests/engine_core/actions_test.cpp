// Actions: values at chosen times, exact durations, cancellation, schedules and pausing.
#include <functional>

#include "engine_test.hpp"

using namespace e2d;
using hdk_test::EngineTest;

namespace {

// One row of the value table: a fresh node is put into a state, given one action, run for a time,
// then a single float is read from it and compared. Keeping every reading a float lets positions,
// angles, opacity and visibility share one test body.
struct ActionCase {
    const char* name;
    // A factory, not an action, because the table is built during static initialisation, before
    // any test fixture exists; the action is made only inside the running test.
    std::function<ActionPtr()> make;
    std::function<void(Node&)> init;  // state before the action starts
    // Every row uses a whole number of sixtieths of a second, such as 0.25 for 15 frames or 59.0 /
    // 60 for 59, so the reading falls exactly on a frame.
    double at;                        // seconds after it started
    std::function<float(Node&)> read;
    float expected;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// ActionCase; without it a failing row would be printed as raw bytes.
void PrintTo(const ActionCase& c, std::ostream* os) { *os << c.name; }

float X(Node& n) { return n.position().x; }
float Y(Node& n) { return n.position().y; }
float R(Node& n) { return n.rotation(); }
float RY(Node& n) { return n.rotationY(); }
float SX(Node& n) { return n.scaleX(); }
float SY(Node& n) { return n.scaleY(); }
float O(Node& n) { return n.opacity(); }
// Turns the flag into 1 or 0 so that it fits the float reader of the table.
float Visible(Node& n) { return n.isVisible() ? 1 : 0; }
// For rows that start from a new node's defaults. An empty std::function in its place would throw
// when the test calls init.
void none(Node&) {}
ActionPtr move100() { return moveTo(1, {100, 0}); }

const ActionCase kCases[] = {
    {"moveTo half", [] { return move100(); }, none, 0.5, X, 50},
    {"moveTo end", [] { return move100(); }, none, 1.0, X, 100},
    {"moveTo after end", [] { return move100(); }, none, 2.0, X, 100},
    {"moveBy from start",
     [] {
         // Relative to where the node stands at the start: after a quarter of the two seconds, y
         // is 10 + 60 * 0.25 = 25.
         return moveBy(2, {0, 60});
     },
     [](Node& n) { n.setPosition(10, 10); }, 0.5, Y, 25},
    {"jumpTo top of hop",
     [] {
         return jumpTo(1, {100, 0}, 50, 1);
     },
     none, 0.5, Y, 50},
    {"jumpTo quarter",
     [] {
         // Each hop is a parabola, 4 * f * (1 - f) of the height: 50 * 4 * 0.25 * 0.75 = 37.5.
         return jumpTo(1, {100, 0}, 50, 1);
     },
     none, 0.25, Y, 37.5f},
    {"jumpTo x linear",
     [] {
         return jumpTo(1, {100, 0}, 50, 1);
     },
     none, 0.25, X, 25},
    {"jumpTo lands exactly",
     [] {
         // The end must be the target itself, with no remainder of the third hop left in y.
         return jumpTo(1, {446, 506}, 100, 3);
     },
     none, 1.0, Y, 506},
    {"jumpBy second hop top",
     [] {
         // Two hops share the second, so 0.75 s is halfway through the second one, at its full
         // height of 10.
         return jumpBy(1, {0, 0}, 10, 2);
     },
     none, 0.75, Y, 10},
    {"jumpBy between hops",
     [] {
         return jumpBy(1, {0, 0}, 10, 2);
     },
     none, 0.5, Y, 0},
    {"rotateTo half", [] { return rotateTo(1, -70); }, none, 0.5, R, -35},
    {"rotateTo end", [] { return rotateTo(1, -70); }, none, 1.0, R, -70},
    {"rotateTo short way over 360", [] { return rotateTo(1, 10); }, [](Node& n) { n.setRotation(350); }, 0.5, R, 360},
    {"rotateBy adds", [] { return rotateBy(1, 90); }, [](Node& n) { n.setRotation(10); }, 1.0, R, 100},
    {"rotateYTo half", [] { return rotateYTo(1, 90); }, none, 0.5, RY, 45},
    {"rotateYBy", [] { return rotateYBy(2, -180); }, none, 1.0, RY, -90},
    {"scaleTo uniform", [] { return scaleTo(1, 2); }, none, 0.5, SX, 1.5f},
    {"scaleTo y", [] { return scaleTo(1, 2, 3); }, none, 0.5, SY, 2},
    {"scaleBy multiplies", [] { return scaleBy(1, 3); }, [](Node& n) { n.setScale(2); }, 1.0, SX, 6},
    {"fadeTo half rounds", [] { return fadeTo(1, 0); }, none, 0.5, O, 128},
    {"fadeIn from 0", [] { return fadeIn(1); }, [](Node& n) { n.setOpacity(0); }, 0.25, O, 64},
    {"fadeOut end", [] { return fadeOut(0.5f); }, none, 0.5, O, 0},
    {"delay then instant",
     [] {
         // One frame short of the delay, the instant must not have run yet; the next row checks
         // that it has run on the 60th frame.
         return seq(delay(1), place({5, 5}));
     },
     none, 59.0 / 60, X, 0},
    {"instant at end of delay",
     [] {
         return seq(delay(1), place({5, 5}));
     },
     none, 1.0, X, 5},
    {"hide", [] { return hide(); }, none, 1.0 / 60, Visible, 0},
    {"show", [] { return show(); }, [](Node& n) { n.setVisible(false); }, 1.0 / 60, Visible, 1},
    {"easeIn rate 3", [] { return easeIn(move100(), 3); }, none, 0.5, X, 12.5f},
    {"easeOut rate 2", [] { return easeOut(move100(), 2); }, none, 0.25, X, 50},
    {"easeInOut first half", [] { return easeInOut(move100(), 2); }, none, 0.25, X, 12.5f},
    {"easeInOut second half", [] { return easeInOut(move100(), 2); }, none, 0.75, X, 87.5f},
    {"easeInOut rate 3 ends", [] { return easeInOut(move100(), 3); }, none, 1.0, X, 100},
    {"easeBackOut overshoots", [] { return easeBackOut(move100()); }, none, 0.5, X, 108.76975f},
    {"easeBackIn undershoots", [] { return easeBackIn(move100()); }, none, 0.5, X, -8.76975f},
    {"easeBackInOut quarter", [] { return easeBackInOut(move100()); }, none, 0.25, X, -9.968184f},
    {"easeBackInOut ends", [] { return easeBackInOut(move100()); }, none, 1.0, X, 100},
    {"easeBounceOut first arc", [] { return easeBounceOut(move100()); }, none, 0.2, X, 30.25f},
    {"easeBounceInOut quarter", [] { return easeBounceInOut(move100()); }, none, 0.25, X, 11.71875f},
    {"easeBounceInOut ends", [] { return easeBounceInOut(move100()); }, none, 1.0, X, 100},
    {"easeSineInOut quarter", [] { return easeSineInOut(move100()); }, none, 0.25, X, 14.644661f},
    {"eased sequence",
     [] {
         // The easing bends the time of the whole sequence, not of each part: 0.5 squared is 0.25
         // of the total, which is half of the first move, so x is 25.
         return easeIn(seq(moveBy(0.5f, {50, 0}), moveBy(0.5f, {50, 0})), 2);
     },
     none, 0.5, X, 25},
    {"spawn moves and rotates",
     [] {
         // The shorter part finishes at 0.5 s while the move is still under way; its end value
         // must already be reached.
         return spawn(moveTo(1, {60, 0}), rotateTo(0.5f, 90));
     },
     none, 0.5, R, 90},
    {"repeat runs the body again",
     [] {
         // Two full passes give 20 and half of the third gives 5. Each pass has to take its start
         // from where the last one ended.
         return repeat(moveBy(0.5f, {10, 0}), 3);
     },
     none, 1.25, X, 25},
};

class ActionTable : public EngineTest, public ::testing::WithParamInterface<ActionCase> {};

TEST_P(ActionTable, ValueAtTime) {
    const ActionCase& c = GetParam();
    Ptr<Node> n = Node::create();
    // The node has to be in the scene, since actions on a detached node wait.
    scene->addChild(n);
    // Must come before runAction, so that the action starts from this state.
    c.init(*n);
    n->runAction(c.make());
    seconds(c.at);
    EXPECT_NEAR(c.read(*n), c.expected, 1e-3) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Actions, ActionTable, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<ActionCase>& info) {
                             std::string s;
                             // GoogleTest accepts only letters, digits and underscores in these
                             // names, and they must be unique: "moveTo half" becomes moveTo_half,
                             // and two rows that differ only in punctuation would clash.
                             for (const char* p = info.param.name; *p; ++p) s += std::isalnum(*p) ? *p : '_';
                             return s;
                         });

// An eased action lands on its target only if its curve gives 0 at 0 and 1 at 1, so both ends are
// checked for each curve here, then a few inner points.
TEST(EasingCurves, EndPointsAndKnownValues) {
    struct Curve {
        const char* name;
        float (*f)(float);
    };
    const Curve curves[] = {{"backIn", ease::backIn},           {"backOut", ease::backOut},
                            {"backInOut", ease::backInOut},     {"bounceOut", ease::bounceOut},
                            {"bounceInOut", ease::bounceInOut}, {"sineInOut", ease::sineInOut}};
    for (const Curve& c : curves) {
        EXPECT_NEAR(c.f(0), 0, 1e-5) << c.name;
        EXPECT_NEAR(c.f(1), 1, 1e-5) << c.name;
    }
    EXPECT_NEAR(ease::inOut(0.5f, 2), 0.5f, 1e-6);
    // Falls in the second arc of the bounce: 7.5625 * (0.5 - 1.5 / 2.75)^2 + 0.75 = 0.765625. The
    // next value, at 0.8, lies in the third arc.
    EXPECT_NEAR(ease::bounceOut(0.5f), 0.765625f, 1e-6);
    EXPECT_NEAR(ease::bounceOut(0.8f), 0.94f, 1e-5);
    EXPECT_NEAR(ease::backInOut(0.5f), 0.5f, 1e-6);
}

// ---- exact durations --------------------------------------------------------------------

TEST_F(EngineTest, ZigzagOfTwelveHalfSecondMovesLastsExactlySixSeconds) {
    Ptr<Node> n = Node::create();
    scene->addChild(n);
    std::vector<ActionPtr> steps;
    for (int i = 0; i < 12; ++i) steps.push_back(moveTo(0.5f, {float(i % 2 ? 0 : 40), float(10 * (i + 1))}));
    // A move of no duration has to land in the same frame as the end of the twelfth move, adding
    // no frame of its own.
    steps.push_back(moveTo(0, {500, 500}));
    std::uint64_t doneAt = 0;
    // Records the frame in which the sequence gets this far; zero means it has not run.
    steps.push_back(call([&] { doneAt = director().frames(); }));
    ActionPtr zigzag = seq(steps);
    EXPECT_NEAR(zigzag->duration(), 6.0, 1e-6);
    const std::uint64_t start = director().frames();
    n->runAction(zigzag);
    // Twelve halves of a second are 360 frames. Stopping at 359 and then stepping one more catches
    // an end that is a frame early as well as one that is late.
    frames(359);
    EXPECT_EQ(doneAt, 0u);
    EXPECT_NE(n->position(), Vec2(500, 500));
    frames(1);
    EXPECT_EQ(doneAt - start, 360u);
    EXPECT_EQ(n->position(), Vec2(500, 500));
}

TEST_F(EngineTest, CompositeDurationsAddUp) {
    struct Case {
        const char* name;
        std::function<ActionPtr()> body;
        int frames;
    };
    const Case cases[] = {
        {"repeat 4 of two quarter moves",
         [] {
             return repeat(seq(moveBy(0.25f, {1, 0}), moveBy(0.25f, {1, 0})), 4);
         },
         120},
        {"spawn lasts its longest part",
         [] {
             return spawn(moveBy(0.5f, {1, 0}), delay(1), call([] {}));
         },
         60},
        {"delays of a tenth", [] { return seq(delay(0.1f), delay(0.2f), delay(0.3f), delay(0.4f)); }, 60},
        {"seq of spawns",
         [] {
             return seq(spawn(delay(0.5f)), spawn(jumpBy(0.25f, {0, 0}, 5, 1), delay(0.5f)));
         },
         60},
        {"eased delays", [] { return seq(easeInOut(delay(0.7f), 2), easeBounceInOut(delay(0.3f))); }, 60},
    };
    for (const Case& c : cases) {
        Ptr<Node> n = Node::create();
        scene->addChild(n);
        const std::uint64_t start = director().frames();
        std::uint64_t end = 0;
        // The trailing call takes no time, so it marks the frame in which the body ends.
        n->runAction(seq(c.body(), call([&] { end = director().frames(); })));
        // The five spare frames let a late body still finish, so the failure shows by how many
        // frames it was late.
        frames(c.frames + 5);
        EXPECT_EQ(end - start, std::uint64_t(c.frames)) << c.name;
        // A new body is built here, so the declared duration is checked apart from the one that
        // ran.
        EXPECT_NEAR(c.body()->duration(), c.frames / 60.0, 1e-6) << c.name;
    }
}

TEST_F(EngineTest, RepeatForeverHandsLeftoverAcrossIterations) {
    Ptr<Node> n = Node::create();
    scene->addChild(n);
    int count = 0;
    // A pass is 6 frames, so 360 frames hold 60. If the time left over at the end of a pass were
    // dropped, rounding could stretch passes to 7 frames and the count would fall towards 51.
    n->runAction(repeatForever(seq(delay(0.1f), call([&] { ++count; }))));
    seconds(6);
    EXPECT_EQ(count, 60);
}

TEST_F(EngineTest, RepeatForeverOfAnInstantRunsOncePerFrame) {
    Ptr<Node> n = Node::create();
    scene->addChild(n);
    int count = 0;
    // The body uses up no time, so looping until the frame's time is spent would never end; one
    // pass per frame is the rule.
    n->runAction(repeatForever(call([&] { ++count; })));
    frames(10);
    EXPECT_EQ(count, 10);
}

TEST_F(EngineTest, CallInsideSpawnRunsWhenTheSpawnStarts) {
    Ptr<Node> n = Node::create();
    scene->addChild(n);
    std::uint64_t calledAt = 0;
    const std::uint64_t start = director().frames();
    // The call is due at frame 30, when the delay ends and the spawn begins, not at frame 90, when
    // the spawn's move ends.
    n->runAction(seq(delay(0.5f), spawn(moveBy(1, {10, 0}), call([&] { calledAt = director().frames(); }))));
    seconds(2);
    EXPECT_EQ(calledAt - start, 30u);
}

TEST_F(EngineTest, SameActionObjectOnTwoNodesRunsTwoCopies) {
    Ptr<Node> a = Node::create(), b = Node::create();
    scene->addChild(a);
    scene->addChild(b);
    // Given to both nodes on purpose: if they shared its progress or target, one of them would not
    // move its full 100.
    ActionPtr m = moveBy(1, {100, 0});
    a->runAction(m);
    b->runAction(m);
    seconds(1);
    EXPECT_EQ(a->position().x, 100);
    EXPECT_EQ(b->position().x, 100);
}

TEST_F(EngineTest, AnimateShowsEachPictureInTurn) {
    Ptr<Sprite> s = Sprite::create("a.png");
    scene->addChild(s);
    s->runAction(animate({"b.png", "c.png", "d.png"}, 0.5f));
    // The first picture appears in the first frame, not after the first half second.
    frames(1);
    EXPECT_EQ(s->file(), "b.png");
    seconds(0.5);
    EXPECT_EQ(s->file(), "c.png");
    // Now past the 1.5 s the three pictures take: the last one stays, and a.png is not restored.
    seconds(1.5);
    EXPECT_EQ(s->file(), "d.png");
}

// ---- cancellation -----------------------------------------------------------------------

TEST_F(EngineTest, RemovedNodesPendingCallBacksNeverRun) {
    Ptr<Node> n = Node::create();
    scene->addChild(n);
    bool action = false, timer = false;
    n->runAction(seq(delay(0.5f), call([&] { action = true; })));
    n->scheduleOnce([&] { timer = true; }, 0.5f, "later");
    frames(10);
    // Frame 10 is well before both call backs, due at frame 30. The local pointer keeps the node
    // alive while it has no parent.
    n->removeFromParent();
    scene->addChild(n);  // even back in the scene: removal cancelled them for good
    seconds(2);
    EXPECT_FALSE(action);
    EXPECT_FALSE(timer);
    EXPECT_EQ(n->numberOfRunningActions(), 0u);
    EXPECT_FALSE(n->isScheduled("later"));
}

TEST_F(EngineTest, NodeRemovedByAnEarlierCallBackInTheSameFrameRunsNothing) {
    Ptr<Node> a = Node::create(), b = Node::create(), c = Node::create();
    scene->addChild(a);
    scene->addChild(b);
    b->addChild(c);
    bool bRan = false, cRan = false, bTimer = false;
    // All three sequences come due in frame 30. This one was started first, so it detaches b
    // before the turn of b, and of c, which leaves the scene along with its parent.
    a->runAction(seq(delay(0.5f), call([&] { b->removeFromParent(); })));
    b->runAction(seq(delay(0.5f), call([&] { bRan = true; })));
    c->runAction(seq(delay(0.5f), call([&] { cRan = true; })));
    b->scheduleOnce([&] { bTimer = true; }, 0.5f, "t");  // timers run before actions
    seconds(1);
    EXPECT_FALSE(bRan);
    EXPECT_FALSE(cRan);
    EXPECT_TRUE(bTimer);
    EXPECT_EQ(b->parent(), nullptr);
    EXPECT_TRUE(scene->children().size() == 1 && scene->children()[0] == a);
}

TEST_F(EngineTest, RemoveSelfStopsTheRestOfTheSequence) {
    Ptr<Node> n = Node::create();
    scene->addChild(n);
    bool after = false;
    Weak<Node> weak(n);
    n->runAction(seq(delay(0.1f), removeSelf(), call([&] { after = true; })));
    // Leaves the scene as the node's owner, so removeSelf leads to its destruction while its own
    // sequence is being run.
    n = nullptr;
    seconds(1);
    EXPECT_FALSE(after);
    EXPECT_FALSE(weak);  // released once detached
}

TEST_F(EngineTest, StopAllActionsFromInsideACallBack) {
    Ptr<Node> n = Node::create();
    scene->addChild(n);
    bool second = false, other = false;
    // Both calls are instants due in the same frame, so stopping has to take effect in the middle
    // of the sequence, not from the next frame.
    n->runAction(seq(delay(0.1f), call([&] { n->stopAllActions(); }), call([&] { second = true; })));
    n->runAction(seq(delay(0.5f), call([&] { other = true; })));
    seconds(1);
    EXPECT_FALSE(second);
    EXPECT_FALSE(other);
    EXPECT_EQ(n->numberOfRunningActions(), 0u);
    n->runAction(moveBy(0.5f, {10, 0}));  // the node still takes new actions
    seconds(1);
    EXPECT_EQ(n->position().x, 10);
}

TEST_F(EngineTest, StopActionStopsOnlyThatOne) {
    Ptr<Node> n = Node::create();
    scene->addChild(n);
    // The returned handle is kept weak, so it does not prolong the action's life.
    Weak<Action> x = n->runAction(moveBy(1, {100, 0}));
    n->runAction(moveBy(1, {0, 100}));
    EXPECT_EQ(n->numberOfRunningActions(), 2u);
    seconds(0.5);
    n->stopAction(x);
    EXPECT_EQ(n->numberOfRunningActions(), 1u);
    seconds(1);
    // The stopped move keeps the half it had covered; nothing is rolled back or finished early.
    EXPECT_NEAR(n->position().x, 50, 1e-3);
    EXPECT_EQ(n->position().y, 100);
    EXPECT_EQ(n->numberOfRunningActions(), 0u);
}

// The scheduler frees an action once it is over: its handle must read null then, and
// stopping by it must not reach a newer action (likely made where the old one was).
TEST_F(EngineTest, TheHandleOfAFinishedActionStopsNothing) {
    Ptr<Node> n = Node::create();
    scene->addChild(n);
    Weak<Action> done = n->runAction(moveBy(0.5f, {10, 0}));
    seconds(1);
    EXPECT_FALSE(done);
    n->runAction(moveBy(1, {0, 100}));
    // The handle is null by now, and stopping by null has to do nothing.
    n->stopAction(done);
    EXPECT_EQ(n->numberOfRunningActions(), 1u);
    seconds(1);
    EXPECT_EQ(n->position(), Vec2(10, 100));
}

TEST_F(EngineTest, ActionsOfANodeOutsideTheSceneWaitUntilItEnters) {
    Ptr<Node> n = Node::create();
    n->runAction(moveBy(1, {60, 0}));
    seconds(1);
    // The second spent outside must not count against the action: after half a second in the scene
    // it is at 30, half of its way, rather than finished.
    EXPECT_EQ(n->position().x, 0);
    scene->addChild(n);
    seconds(0.5);
    EXPECT_NEAR(n->position().x, 30, 1e-3);
}

TEST_F(EngineTest, DestroyedNodeLeavesNothingBehind) {
    bool ran = false;
    {
        Ptr<Node> n = Node::create();
        n->runAction(seq(delay(0.1f), call([&] { ran = true; })));
        n->scheduleOnce([&] { ran = true; }, 0.1f, "k");
    }
    seconds(1);
    EXPECT_FALSE(ran);
    // The flag alone would prove little, because a node outside the scene runs no actions anyway;
    // the empty counts show that the scheduler let go of both entries.
    EXPECT_EQ(director().scheduler().actionCount(), 0u);
    EXPECT_EQ(director().scheduler().timerCount(), 0u);
}

// ---- schedules ----------------------------------------------------------------------------

TEST_F(EngineTest, ScheduleOnceReplacesUnderTheSameKeyAndCancels) {
    Ptr<Node> n = Node::create();
    scene->addChild(n);
    std::vector<std::string> ran;
    n->scheduleOnce([&] { ran.push_back("first"); }, 1, "k");
    // Takes over the key "k", so the timer set for 1 s is dropped and this one fires at frame 30.
    n->scheduleOnce([&] { ran.push_back("second"); }, 0.5f, "k");
    n->scheduleOnce([&] { ran.push_back("cancelled"); }, 0.5f, "c");
    EXPECT_TRUE(n->isScheduled("c"));
    n->unschedule("c");
    EXPECT_FALSE(n->isScheduled("c"));
    frames(29);
    EXPECT_TRUE(ran.empty());
    frames(1);
    EXPECT_EQ(ran, std::vector<std::string>{"second"});
    // Runs past the 1 s mark, where the replaced timer would have shown itself.
    seconds(2);
    EXPECT_EQ(ran, std::vector<std::string>{"second"});
    // A timer that has fired gives its key back.
    EXPECT_FALSE(n->isScheduled("k"));
}

// Records its updates in a log shared with the test's call backs, so their order can be compared,
// and adds up the time it was given.
class Ticker : public Node {
public:
    static Ptr<Ticker> create(std::vector<std::string>& log) {
        Ptr<Ticker> t(new Ticker);
        t->log_ = &log;
        return t;
    }
    void update(float dt) override {
        log_->push_back("update");
        total += dt;
    }
    double total = 0;

private:
    // Not owned, and used by update without a check: set by create, it must stay valid as long as
    // updates can run.
    std::vector<std::string>* log_ = nullptr;
};

TEST_F(EngineTest, FrameOrderIsTimersActionsThenUpdates) {
    std::vector<std::string> log;
    Ptr<Ticker> t = Ticker::create(log);
    scene->addChild(t);
    t->scheduleUpdate();
    t->runAction(call([&] { log.push_back("action"); }));
    // Scheduled after the action on purpose: the order in the log comes from the phases of a
    // frame, not from the order of these calls.
    t->scheduleOnce([&] { log.push_back("timer"); }, 0, "now");
    frames(1);
    EXPECT_EQ(log, (std::vector<std::string>{"timer", "action", "update"}));
    // With the first frame this makes 60 updates, so the steps add up to one second.
    frames(59);
    EXPECT_NEAR(t->total, 1.0, 1e-5);
    t->unscheduleUpdate();
    frames(10);
    EXPECT_NEAR(t->total, 1.0, 1e-5);
}

TEST_F(EngineTest, PauseStopsActionsTimersAndUpdatesButNotTime) {
    std::vector<std::string> log;
    Ptr<Ticker> t = Ticker::create(log);
    scene->addChild(t);
    t->scheduleUpdate();
    t->runAction(moveBy(1, {60, 0}));
    bool fired = false;
    t->scheduleOnce([&] { fired = true; }, 0.5f, "k");
    seconds(0.25);
    director().pause();
    const double before = director().time();
    // The director's clock goes on for these two seconds, while the node's action, timer and
    // updates stay at 0.25 s.
    seconds(2);
    EXPECT_NEAR(director().time() - before, 2.0, 1e-9);
    EXPECT_NEAR(t->position().x, 15, 1e-3);
    EXPECT_FALSE(fired);
    EXPECT_NEAR(t->total, 0.25, 1e-5);
    director().resume();
    // Brings the running time to 0.5 s: the timer fires at its half second and x reaches 30, so
    // the pause neither used up nor reset what was left.
    seconds(0.25);
    EXPECT_TRUE(fired);
    EXPECT_NEAR(t->position().x, 30, 1e-3);
    const auto engine = trace.fieldsOf("engine");
    // An assertion that ends the test here, because the lines after it index both records.
    ASSERT_EQ(engine.size(), 2u);
    EXPECT_EQ(engine[0]["what"], "pause");
    EXPECT_EQ(engine[1]["what"], "resume");
}

}  // namespace
