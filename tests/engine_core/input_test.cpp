// Touch and key input: conversions, order, claims and every kind of gating.
#include "engine_test.hpp"

using namespace e2d;
using hdk_test::EngineTest;

namespace {

// A sprite-sized node with a listener that records what it gets as "<name>:<phase>".
struct Probe {
    // The test keeps its own reference, so the node survives being removed from the scene and can
    // still be inspected.
    Ptr<Node> node;
    Ptr<TouchListener> listener;
};

// Builds a node whose listener reports into log. log is captured by reference and must outlive the
// listener, while name and claim are copied because they end with this call. claim is what onBegan
// returns, and so decides whether the listener gets the rest of the touch.
Probe probe(const Ptr<Node>& parent, const std::string& name, std::vector<std::string>& log, bool claim = true,
            int z = 0) {
    Probe p{Node::create(), TouchListener::create()};
    p.node->setContentSize({100, 100});
    parent->addChild(p.node, z);
    p.listener->onBegan = [&log, name, claim](const Touch&) {
        log.push_back(name + ":began");
        return claim;
    };
    p.listener->onMoved = [&log, name](const Touch&) { log.push_back(name + ":moved"); };
    p.listener->onEnded = [&log, name](const Touch&) { log.push_back(name + ":ended"); };
    p.listener->onCancelled = [&log, name](const Touch&) { log.push_back(name + ":cancelled"); };
    p.node->addTouchListener(p.listener);
    return p;
}

using Log = std::vector<std::string>;

TEST_F(EngineTest, ViewPixelsBecomeDesignPointsAndNodePoints) {
    director().view()->setFrameSize({568, 1280});  // exact fit: x halves, y doubles
    Ptr<Node> n = Node::create();
    n->setPosition(100, 100);
    n->setScale(2);
    scene->addChild(n);
    Vec2 design, local;
    Ptr<TouchListener> l = TouchListener::create();
    l->onBegan = [&](const Touch& t) {
        // View (150, 1080) is 200 pixels above the bottom of 1280. Doubling x and halving y gives
        // design point (300, 100).
        design = t.location;
        // Undoes the node's position and then its scale: ((300 - 100) / 2, (100 - 100) / 2) =
        // (100, 0).
        local = n->convertToNodeSpace(t.location);
        return true;
    };
    n->addTouchListener(l);
    director().events().touchBegan(0, {150, 1080});  // 540 px from the bottom of 1280
    EXPECT_EQ(design, Vec2(300, 100));
    EXPECT_EQ(local, Vec2(100, 0));
    EXPECT_EQ(director().view()->toView(design), Vec2(150, 1080));
}

TEST_F(EngineTest, FrontMostNodeIsOfferedFirstAndNobodySwallows) {
    Log log;
    Probe back = probe(scene, "back", log);
    Probe front = probe(scene, "front", log);
    // A negative z puts this child behind its own parent, so the parent is offered the touch
    // first.
    Probe behind = probe(front.node, "behind-front", log, true, -1);
    Probe child = probe(back.node, "child-of-back", log);
    // Same parent and z as child-of-back but added later, so it is drawn above it and comes first.
    Probe top = probe(back.node, "raised", log, true, 0);
    // Changed after the listeners were added, so the order has to follow the current drawing order
    // and not the order of registration. All five claim the touch and all five still get it, since
    // a claim does not hide it from those behind.
    back.node->setLocalZOrder(5);  // now drawn after front
    tap({50, 50});
    EXPECT_EQ(log, (Log{"raised:began", "child-of-back:began", "back:began", "front:began", "behind-front:began",
                        "raised:ended", "child-of-back:ended", "back:ended", "front:ended", "behind-front:ended"}));
}

TEST_F(EngineTest, OnlyClaimingListenersGetTheRestOfTheTouch) {
    Log log;
    Probe a = probe(scene, "a", log, true);
    // b is added later and so is asked first. By returning false it gives up the moves and the
    // end, but does not stop a from being asked.
    Probe b = probe(scene, "b", log, false);
    down({10, 10});
    move({20, 20});
    up({20, 20});
    EXPECT_EQ(log, (Log{"b:began", "a:began", "a:moved", "a:ended"}));
    log.clear();
    down({10, 10});
    // A cancel takes the place of the end: the claiming listener gets one or the other, not both.
    director().events().touchCancelled(0, view({10, 10}));
    EXPECT_EQ(log, (Log{"b:began", "a:began", "a:cancelled"}));
}

TEST_F(EngineTest, TouchPointsTrackPreviousAndStart) {
    Ptr<Node> n = Node::create();
    scene->addChild(n);
    Ptr<TouchListener> l = TouchListener::create();
    Touch last;
    l->onBegan = [](const Touch&) { return true; };
    l->onMoved = [&](const Touch& t) { last = t; };
    n->addTouchListener(l);
    // A finger number other than 0 checks that the id is passed through to the listener.
    down({10, 10}, 3);
    move({20, 30}, 3);
    // previousLocation follows the last move, so it is now (20, 30), while startLocation keeps the
    // point of the first contact.
    move({25, 35}, 3);
    EXPECT_EQ(last.id, 3);
    EXPECT_EQ(last.location, Vec2(25, 35));
    EXPECT_EQ(last.previousLocation, Vec2(20, 30));
    EXPECT_EQ(last.startLocation, Vec2(10, 10));
}

TEST_F(EngineTest, TouchGating) {
    Log log;
    Probe p = probe(scene, "p", log);
    struct Step {
        const char* what;
        std::function<void()> before;
        bool delivered;
    };
    // The steps share one probe and build on each other, so their order matters: each switch that
    // is turned off is turned on again by the next step.
    const Step steps[] = {
        {"enabled", [] {}, true},
        {"listener disabled", [&] { p.listener->setEnabled(false); }, false},
        {"listener re-enabled", [&] { p.listener->setEnabled(true); }, true},
        {"global switch off", [] { director().events().setEnabled(false); }, false},
        {"global switch on", [] { director().events().setEnabled(true); }, true},
        {"node invisible (not gated here)", [&] { p.node->setVisible(false); }, true},
    };
    for (const Step& s : steps) {
        s.before();
        // Cleared after the switch is set, so the check sees just what this tap delivered.
        log.clear();
        tap({10, 10});
        EXPECT_EQ(!log.empty(), s.delivered) << s.what;
    }
}

TEST_F(EngineTest, ABeginForAFingerStillDownFirstCancelsItsOldTouch) {
    Log log;
    Probe a = probe(scene, "a", log);
    Probe b = probe(scene, "b", log, false);
    down({10, 10}, 0);
    down({20, 20}, 1);
    move({12, 12}, 0);
    log.clear();
    // a had claimed the old touch and must be told that it is over before the new one begins. b
    // had refused it and so gets no cancel.
    down({30, 30}, 0);  // finger 0 again: its end never came
    EXPECT_EQ(log, (Log{"a:cancelled", "b:began", "a:began"}));
    log.clear();
    up({30, 30}, 0);
    // Claims are kept per finger, so restarting finger 0 leaves the claim on finger 1 in force.
    up({20, 20}, 1);  // the other finger is untouched
    EXPECT_EQ(log, (Log{"a:ended", "a:ended"}));
}

TEST_F(EngineTest, DisablingAListenerCutsOffItsClaimedTouch) {
    Log log;
    Probe p = probe(scene, "p", log);
    down({10, 10});
    // Disabling holds back events but does not drop the claim: the move is lost, yet the end
    // arrives once the listener is enabled again.
    p.listener->setEnabled(false);
    move({12, 12});
    p.listener->setEnabled(true);
    up({12, 12});
    EXPECT_EQ(log, (Log{"p:began", "p:ended"}));
    log.clear();
    director().events().setEnabled(false);
    // With input off globally no listener is asked, so no claim exists when the finger is lifted.
    down({10, 10});
    director().events().setEnabled(true);
    up({10, 10});  // the touch began while input was off: nobody claimed it
    EXPECT_TRUE(log.empty());
}

TEST_F(EngineTest, NoInputDuringAFadeAndInputAgainAfterIt) {
    Ptr<hdk_test::NamedScene> next = hdk_test::NamedScene::create("Next");
    Log log;
    Probe onNext = probe(next, "next", log);
    Probe onOld = probe(scene, "old", log);
    director().replaceScene(next, 1.0f);
    tap({10, 10});  // asked for but not started: already blocked
    frames(1);
    EXPECT_TRUE(director().isInTransition());
    tap({10, 10});
    director().events().keyReleased(KeyCode::Back);
    // With the frame above this is the 59th of 60, the last one on which input is still blocked.
    frames(58);
    tap({10, 10});
    EXPECT_TRUE(log.empty());
    frames(1);
    EXPECT_FALSE(director().isInTransition());
    tap({10, 10});
    EXPECT_EQ(log, (Log{"next:began", "next:ended"}));
}

TEST_F(EngineTest, ListenersOfNodesRemovedDuringDispatchGetNothingMore) {
    Log log;
    Probe back = probe(scene, "back", log);
    Probe front = probe(scene, "front", log);
    // front was added later and is asked first, so back is detached after the touch was aimed but
    // before its own turn. back must be skipped without ever seeing the begin.
    front.listener->onBegan = [&](const Touch&) {
        log.push_back("front:began");
        back.node->removeFromParent();
        return true;
    };
    tap({10, 10});
    EXPECT_EQ(log, (Log{"front:began", "front:ended"}));
    // The probe still owns the node, so node() being null here comes from the removal and not from
    // the node's destruction.
    EXPECT_EQ(back.listener->node(), nullptr);
}

TEST_F(EngineTest, KeyReleasesReachEveryEnabledKeyListenerOfTheRunningScene) {
    std::vector<std::string> log;
    // Adds a node with a key listener that logs under the given name. The listener is returned so
    // that a test can disable it; the scene tree keeps it in use otherwise.
    auto keyProbe = [&](const Ptr<Node>& parent, const std::string& name) {
        Ptr<Node> n = Node::create();
        parent->addChild(n);
        Ptr<KeyListener> k = KeyListener::create();
        k->onReleased = [&log, name](KeyCode c) { log.push_back(name + (c == KeyCode::Back ? ":back" : ":other")); };
        n->addKeyListener(k);
        return k;
    };
    Ptr<KeyListener> a = keyProbe(scene, "a");
    Ptr<KeyListener> b = keyProbe(scene, "b");
    Ptr<Scene> elsewhere = Scene::create();
    // Attached to a scene that is not running, so its listener must stay silent even though it is
    // enabled.
    keyProbe(elsewhere, "not-running");
    b->setEnabled(false);
    director().events().keyReleased(KeyCode::Back);
    // No press handler is set, so a press must add nothing and must not be taken for a release.
    director().events().keyPressed(KeyCode::Back);
    EXPECT_EQ(log, (std::vector<std::string>{"a:back"}));
    // The global switch covers keys as well as touches, so the log stays at one entry.
    director().events().setEnabled(false);
    director().events().keyReleased(KeyCode::Menu);
    EXPECT_EQ(log.size(), 1u);
}

}  // namespace
