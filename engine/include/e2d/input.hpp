// Touch and key input.
#pragma once

#include <functional>
#include <memory>

#include "e2d/base.hpp"

namespace e2d {

class Node;

struct Touch {
    int id = 0;
    Vec2 viewLocation;      // the view pixel last reported (origin top left, y down)
    Vec2 location;          // in design space (origin bottom left, y up)
    Vec2 previousLocation;  // design space, at the previous event of this touch
    Vec2 startLocation;     // design space, where it began
};

enum class TouchPhase { Began, Moved, Ended, Cancelled };

// What every listener has: the node it is bound to (it goes with the node) and an
// enabled flag (a disabled listener receives nothing).
class Listener : public Ref {
public:
    void setEnabled(bool e) { enabled_ = e; }
    bool isEnabled() const { return enabled_; }
    Node* node() const { return node_; }

private:
    friend class Node;
    friend class EventDispatcher;
    bool enabled_ = true;
    Node* node_ = nullptr;
};

// One-by-one touch listener. onBegan claims the touch by returning true; the claiming
// listener then receives that touch's moves and its end or cancel. Listeners do not
// swallow: every enabled listener is offered every touch, front-most node first.
// A disabled listener receives nothing (not even the rest of a claimed touch).
// Exclusive listeners (buttons) are the exception among themselves: once one claims a
// touch, no exclusive listener behind it is offered that touch; the others still are.
class TouchListener : public Listener {
public:
    static Ptr<TouchListener> create();
    void setExclusive(bool on) { exclusive_ = on; }
    bool isExclusive() const { return exclusive_; }
    std::function<bool(const Touch&)> onBegan;
    std::function<void(const Touch&)> onMoved;
    std::function<void(const Touch&)> onEnded;
    std::function<void(const Touch&)> onCancelled;

private:
    bool exclusive_ = false;
};

enum class KeyCode { Unknown, Back, Menu, Escape, Enter, Space };

// Reports key presses (onPressed) and releases (onReleased); the game's back-key handlers
// act on the release.
class KeyListener : public Listener {
public:
    static Ptr<KeyListener> create();
    std::function<void(KeyCode)> onReleased;
    std::function<void(KeyCode)> onPressed;
};

// Delivers platform input to the listeners of the running scene. Owned by the Director.
class EventDispatcher {
public:
    EventDispatcher();
    ~EventDispatcher();
    EventDispatcher(const EventDispatcher&) = delete;
    EventDispatcher& operator=(const EventDispatcher&) = delete;

    // Global input switch: while off, no touch or key reaches any listener.
    void setEnabled(bool on) { enabled_ = on; }
    bool isEnabled() const { return enabled_; }

    // Platform entry points. Points are in view pixels (origin top left). Nothing is
    // delivered while the switch is off or a fade runs (Director::isInTransition);
    // touches are offered to the listeners of the running scene only. Listeners are not
    // gated by visibility (widgets test that themselves). A begin for a finger that is
    // still down first cancels the old touch, where it stands, for its claimers.
    void touchBegan(int id, Vec2 viewPoint);
    void touchMoved(int id, Vec2 viewPoint);
    void touchEnded(int id, Vec2 viewPoint);
    void touchCancelled(int id, Vec2 viewPoint);
    void keyPressed(KeyCode k);
    void keyReleased(KeyCode k);

private:
    friend class Director;
    struct Impl;
    void dropAll();                                  // forgets claimed touches (the director, when it goes)
    void follow(int id, Vec2 viewPoint, int phase);  // moves, ends and cancels
    void keyEvent(KeyCode k, bool released);
    bool enabled_ = true;
    std::unique_ptr<Impl> impl_;  // claimed touches and their listeners (weak)
};

}  // namespace e2d
