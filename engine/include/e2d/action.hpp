// Actions: timed changes of a node, composed as values.
//
//   bottle->runAction(seq(spawn(rotateTo(1.0f, -70), jumpTo(1.0f, {446, 506}, 100, 1)),
//                         call([this] { startPouring(); })));
//
// Time is exact on fixed frames: a sequence hands the time left over by one step to the
// next, so durations add up (twelve 0.5 s moves last exactly 6 s). Instant actions
// (call, show, hide, removeSelf, place) run at the moment they are reached; inside a
// spawn that is when the spawn starts. A call-back whose node has been removed or whose
// actions were stopped never runs.
//
// Durations are taken as the decimal written (0.1f counts as exactly 0.1 s). Moves and
// jumps add up with other changes of the position made while they run (two moves in a
// spawn combine); rotation, scale, fade and progress set values computed from the state
// at their start. Alone, every action ends exactly on its target. Running an action object that is already running or
// is part of a composite runs a fresh copy of it. Easing a composite (seq, spawn, repeat)
// advances it along the eased time; curves that go back in time (back, bounce) then
// pause instead of rewinding, so ease leaf actions for those.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "e2d/base.hpp"

namespace e2d {

class Node;

class Action : public Ref {
public:
    ~Action() override;
    // Total duration in seconds (infinite for repeatForever).
    virtual double duration() const = 0;
    // Binds to the node and resets to the beginning.
    virtual void start(Node* target);
    // Advances by dt seconds. Returns the time of dt not used (> 0 only once done).
    virtual double step(double dt) = 0;
    virtual bool isDone() const = 0;
    // A fresh, unstarted copy (repeat uses it to run its body again).
    virtual Ptr<Action> clone() const = 0;
    Node* target() const { return target_; }
    // True once this action (or the one containing it) can no longer run: its node's
    // actions were stopped, the node was removed, or the action was stopped. Instant
    // actions check it, so a call-back of a dead node never runs.
    bool isCancelled() const;

protected:
    // Takes `child` as a part of this action (a copy when it already runs somewhere or
    // belongs to another composite); composites call it for every part.
    Ptr<Action> adopt(Ptr<Action> child);
    // Undoes adopt() (composites call it from their destructors).
    static void disown(Action& child) { child.parent_ = nullptr; }
    Node* target_ = nullptr;

private:
    friend class Scheduler;
    friend class Node;
    Action* parent_ = nullptr;  // the composite this action is a part of
    std::uint32_t epoch_ = 0;   // the node's action epoch when it was run
    bool scheduled_ = false;    // registered with the scheduler (a root action)
    bool stopped_ = false;      // Node::stopAction
};

using ActionPtr = Ptr<Action>;

// ---- interval actions (duration d in seconds) --------------------------------------------
ActionPtr delay(float d);
ActionPtr moveTo(float d, Vec2 p);
ActionPtr moveBy(float d, Vec2 delta);
// n hops of the given height, ending exactly at the target / at start + delta.
ActionPtr jumpTo(float d, Vec2 p, float height, int jumps);
ActionPtr jumpBy(float d, Vec2 delta, float height, int jumps);
ActionPtr rotateTo(float d, float degrees);
ActionPtr rotateBy(float d, float degrees);
ActionPtr rotateYTo(float d, float degrees);  // about the vertical axis
ActionPtr rotateYBy(float d, float degrees);
ActionPtr scaleTo(float d, float s);
ActionPtr scaleTo(float d, float sx, float sy);
ActionPtr scaleBy(float d, float s);
ActionPtr fadeTo(float d, std::uint8_t opacity);
ActionPtr fadeIn(float d);
ActionPtr fadeOut(float d);
// On a ProgressTimer: percentage from `from` to `to` (0..100).
ActionPtr progressFromTo(float d, float from, float to);

// ---- instant actions ---------------------------------------------------------------------
ActionPtr call(std::function<void()> fn);
ActionPtr show();
ActionPtr hide();
ActionPtr place(Vec2 p);
ActionPtr removeSelf();

// ---- composition -------------------------------------------------------------------------
ActionPtr seq(std::vector<ActionPtr> steps);
template <class... A>
ActionPtr seq(A... steps) {
    return seq(std::vector<ActionPtr>{ActionPtr(steps)...});
}
ActionPtr spawn(std::vector<ActionPtr> parts);
template <class... A>
ActionPtr spawn(A... parts) {
    return spawn(std::vector<ActionPtr>{ActionPtr(parts)...});
}
ActionPtr repeat(ActionPtr body, int times);
ActionPtr repeatForever(ActionPtr body);

// ---- easing (wrap an interval action) ----------------------------------------------------
ActionPtr easeIn(ActionPtr a, float rate);
ActionPtr easeOut(ActionPtr a, float rate);
ActionPtr easeInOut(ActionPtr a, float rate);  // power curve
ActionPtr easeBackIn(ActionPtr a);
ActionPtr easeBackOut(ActionPtr a);
ActionPtr easeBackInOut(ActionPtr a);
ActionPtr easeBounceOut(ActionPtr a);
ActionPtr easeBounceInOut(ActionPtr a);
ActionPtr easeSineInOut(ActionPtr a);

// The easing curves themselves (t in 0..1), exposed for tests and custom actions.
namespace ease {
float inOut(float t, float rate);
float backIn(float t);
float backOut(float t);
float backInOut(float t);
float bounceOut(float t);
float bounceInOut(float t);
float sineInOut(float t);
}  // namespace ease

// ---- frame animation ---------------------------------------------------------------------
// Shows each picture for `delayPerFrame` seconds on a Sprite (by picture file name).
ActionPtr animate(std::vector<std::string> frames, float delayPerFrame);

}  // namespace e2d
