// Touch and key dispatch to the listeners of the running scene.
#include "e2d/input.hpp"

#include <algorithm>
#include <deque>
#include <vector>

#include "e2d/director.hpp"
#include "e2d/node.hpp"

namespace e2d {

// Turns finger and key events into calls on the listeners attached to the nodes of the running
// scene. A touch begin walks the scene tree front to back and offers the touch to the live
// listeners; those whose onBegan returns true are recorded as claims, and the later moves, end or
// cancel go to these alone. Key events keep no such record and walk the tree afresh. Handlers run
// from a copied list inside a TreeWalk, so that nodes they remove are not erased from the child
// lists at once.
Ptr<TouchListener> TouchListener::create() { return Ptr<TouchListener>(new TouchListener); }
Ptr<KeyListener> KeyListener::create() { return Ptr<KeyListener>(new KeyListener); }

struct EventDispatcher::Impl {
    struct Claim {
        int touch;
        Ptr<TouchListener> listener;
    };
    // A touch may have several claims, and a listener may hold claims on several touches. The Ptr
    // keeps the listener alive until forget() or dropAll() removes the claim.
    std::vector<Claim> claims;
    std::vector<Touch> touches;  // touches in progress
    // Listener snapshots, one per nesting level of dispatch (a handler may inject input);
    // a deque, so that a deeper level never moves the snapshot of an outer one.
    std::deque<std::vector<Ptr<TouchListener>>> touchScratch;
    std::deque<std::vector<Ptr<KeyListener>>> keyScratch;
    int depth = 0;

    Touch* find(int id) {
        for (auto& t : touches)
            if (t.id == id) return &t;
        return nullptr;
    }
    void forget(int id) {
        std::erase_if(touches, [id](const Touch& t) { return t.id == id; });
        std::erase_if(claims, [id](const Claim& c) { return c.touch == id; });
    }
    template <class L>
    std::vector<Ptr<L>>& scratch(std::deque<std::vector<Ptr<L>>>& pool) {
        const std::size_t level = std::size_t(depth++);
        if (pool.size() <= level) pool.emplace_back();
        pool[level].clear();
        return pool[level];
    }
};

namespace {

// Front-most first: the reverse of drawing order (children z >= 0 from the last, the
// node itself, then children z < 0 from the last). listenersOf also puts the node's
// children in drawing order.
template <class L, class Get>
void collect(Node* node, std::vector<Ptr<L>>& out, const Get& listenersOf) {
    // Fetched before the children are read, because this call also sorts them, and the split below
    // needs the negative z-orders to come first. Children with z -1, 0 and 2 give split 1 and the
    // visiting order 2, 0, the node, -1.
    const auto& own = listenersOf(node);
    const auto& kids = node->children();
    std::size_t split = 0;
    while (split < kids.size() && kids[split]->localZOrder() < 0) ++split;
    for (std::size_t i = kids.size(); i-- > split;)
        if (kids[i]->parent() == node) collect(kids[i].get(), out, listenersOf);
    for (const auto& l : own) out.push_back(l);
    for (std::size_t i = split; i-- > 0;)
        if (kids[i]->parent() == node) collect(kids[i].get(), out, listenersOf);
}

template <class L>
bool live(const L& l) {
    // Tested again just before each call, since an earlier handler may have disabled the listener
    // or taken its node out of the scene.
    return l.isEnabled() && l.node() && l.node()->isRunning();
}

enum Phase { kMoved, kEnded, kCancelled };

}  // namespace

EventDispatcher::EventDispatcher() : impl_(std::make_unique<Impl>()) {}

EventDispatcher::~EventDispatcher() = default;

void EventDispatcher::dropAll() {
    // Fingers still down are unknown from here on: follow() finds no touch for their ids and
    // ignores them until a new begin.
    impl_->claims.clear();
    impl_->touches.clear();
}

void EventDispatcher::touchBegan(int id, Vec2 viewPoint) {
    Director& d = Director::get();
    impl_->forget(id);  // a begin for a finger still down: the old touch is over
    if (!enabled_ || d.isInTransition() || !d.runningScene()) return;
    Touch t;
    t.id = id;
    t.location = t.previousLocation = t.startLocation = d.convertToGL(viewPoint);
    impl_->touches.push_back(t);

    TreeWalk walk;
    auto& list = impl_->scratch(impl_->touchScratch);
    collect<TouchListener>(d.runningScene(), list, [](Node* n) -> const std::vector<Ptr<TouchListener>>& {
        n->sortChildren();
        return n->touchListeners_;
    });
    for (std::size_t i = 0; i < list.size(); ++i) {
        TouchListener& l = *list[i];
        if (!enabled_ || !live(l) || !l.onBegan) continue;
        // A true result does not end the loop, so listeners further back are offered the same
        // touch and may claim it as well.
        if (l.onBegan(t)) impl_->claims.push_back({id, list[i]});
    }
    list.clear();
    --impl_->depth;
}

void EventDispatcher::touchMoved(int id, Vec2 viewPoint) { follow(id, viewPoint, kMoved); }
void EventDispatcher::touchEnded(int id, Vec2 viewPoint) { follow(id, viewPoint, kEnded); }
void EventDispatcher::touchCancelled(int id, Vec2 viewPoint) { follow(id, viewPoint, kCancelled); }

void EventDispatcher::follow(int id, Vec2 viewPoint, int phase) {
    Director& d = Director::get();
    Touch* state = impl_->find(id);
    if (!state) return;
    state->previousLocation = state->location;
    state->location = d.convertToGL(viewPoint);
    // Handlers get a copy: one that begins or drops a touch may change the vector `state` points
    // into.
    const Touch t = *state;
    if (enabled_ && !d.isInTransition()) {
        TreeWalk walk;
        auto& list = impl_->scratch(impl_->touchScratch);
        for (const auto& c : impl_->claims)
            if (c.touch == id) list.push_back(c.listener);
        for (std::size_t i = 0; i < list.size(); ++i) {
            TouchListener& l = *list[i];
            if (!enabled_ || !live(l)) continue;
            if (phase == kMoved && l.onMoved) l.onMoved(t);
            else if (phase == kEnded && l.onEnded) l.onEnded(t);
            else if (phase == kCancelled && l.onCancelled) l.onCancelled(t);
        }
        list.clear();
        --impl_->depth;
    }
    // Also reached when delivery was skipped, so a touch that ends during a transition leaves no
    // claim behind, though its listeners hear nothing of the end.
    if (phase != kMoved) impl_->forget(id);
}

void EventDispatcher::keyPressed(KeyCode k) { keyEvent(k, false); }
void EventDispatcher::keyReleased(KeyCode k) { keyEvent(k, true); }

void EventDispatcher::keyEvent(KeyCode k, bool released) {
    Director& d = Director::get();
    if (!enabled_ || d.isInTransition() || !d.runningScene()) return;
    TreeWalk walk;
    auto& list = impl_->scratch(impl_->keyScratch);
    collect<KeyListener>(d.runningScene(), list, [](Node* n) -> const std::vector<Ptr<KeyListener>>& {
        n->sortChildren();
        return n->keyListeners_;
    });
    for (std::size_t i = 0; i < list.size(); ++i) {
        KeyListener& l = *list[i];
        // A release needs no earlier press: a listener added in between still gets it.
        if (!enabled_ || !live(l)) continue;
        const auto& fn = released ? l.onReleased : l.onPressed;
        if (fn) fn(k);
    }
    list.clear();
    --impl_->depth;
}

}  // namespace e2d
