// The per-director scheduler: one-shot timers, actions and per-frame updates.
#include "e2d/scheduler.hpp"

#include <utility>

namespace e2d {

namespace {
// Repeated subtraction leaves rounding dust: 1.0 less ten ticks of 0.1 comes to about 1.4e-16, not
// 0. Without this margin such a timer would fire a tick late.
constexpr double kEpsilon = 1e-9;

// Drops dead entries in place, keeping the order of the rest.
template <class V, class Alive>
void compactVector(V& v, Alive alive) {
    // `r` reads and `w` marks the next free place. From [A, dead, C], C moves to index 1 and the
    // tail is erased; the w != r test avoids moving an element onto itself.
    std::size_t w = 0;
    for (std::size_t r = 0; r < v.size(); ++r) {
        if (!alive(v[r])) continue;
        if (w != r) v[w] = std::move(v[r]);
        ++w;
    }
    v.erase(v.begin() + std::ptrdiff_t(w), v.end());
}
}  // namespace

Scheduler::~Scheduler() {
    // An action held elsewhere may outlive the scheduler; with the flag cleared, runAction need
    // not clone it on that account.
    for (auto& e : actions_) e.action->scheduled_ = false;
}

bool Scheduler::actionAlive(const ActionEntry& e) const {
    if (e.dead) return false;
    const Node* n = e.node.get();
    return n && n->actionEpoch_ == e.epoch && !e.action->stopped_;
}

bool Scheduler::timerAlive(const Timer& t) const {
    if (t.dead) return false;
    const Node* n = t.node.get();
    return n && n->timerEpoch_ == t.epoch;
}

bool Scheduler::updateAlive(const UpdateEntry& u) const {
    if (u.dead) return false;
    const Node* n = u.node.get();
    // Both tests matter: the flag covers an update that is switched off, the epoch one that was
    // switched off and on again.
    return n && n->updateScheduled_ && n->updateEpoch_ == u.epoch;
}

void Scheduler::addAction(Node* n, ActionPtr a) {
    ActionEntry e;
    e.node = n;
    e.epoch = n->actionEpoch_;
    e.action = std::move(a);
    actions_.push_back(std::move(e));
}

void Scheduler::addTimer(Node* n, std::function<void()> fn, double delay, const std::string& key) {
    // A node has at most one live timer per key; scheduling the same key again replaces the
    // call-back and restarts the delay.
    removeTimer(n, key);
    Timer t;
    t.node = n;
    t.key = key;
    t.fn = std::move(fn);
    t.remaining = delay;
    t.epoch = n->timerEpoch_;
    timers_.push_back(std::move(t));
}

void Scheduler::removeTimer(const Node* n, const std::string& key) {
    // Only marked, not erased, because a call-back may come here while tick is indexing timers_.
    for (auto& t : timers_)
        if (!t.dead && t.node.get() == n && t.key == key) t.dead = true;
}

bool Scheduler::hasTimer(const Node* n, const std::string& key) const {
    for (const auto& t : timers_)
        if (timerAlive(t) && t.node.get() == n && t.key == key) return true;
    return false;
}

void Scheduler::addUpdate(Node* n) {
    UpdateEntry u;
    u.node = n;
    u.epoch = n->updateEpoch_;
    updates_.push_back(std::move(u));
}

void Scheduler::tick(double dt) {
    // Timers. The call-back is moved out before it runs: it may schedule more timers and
    // so move the vector.
    for (std::size_t i = 0, n = timers_.size(); i < n; ++i) {
        Timer& t = timers_[i];
        if (!timerAlive(t)) {
            t.dead = true;
            continue;
        }
        Node* node = t.node.get();
        // Timers of a node that is not running are paused: they stay in the list with their
        // remaining time untouched.
        if (!node->running_) continue;
        t.remaining -= dt;
        if (t.remaining > kEpsilon) continue;
        // Marked before the call, so inside the call-back hasTimer no longer reports this timer
        // and the same key can be scheduled afresh.
        t.dead = true;
        std::function<void()> fn = std::move(t.fn);
        // The call-back may drop the last other reference to its node.
        Ptr<Node> keep(node);
        if (fn) fn();
    }

    // Actions.
    for (std::size_t i = 0, n = actions_.size(); i < n; ++i) {
        ActionEntry& e = actions_[i];
        if (!actionAlive(e)) {
            e.dead = true;
            continue;
        }
        Node* node = e.node.get();
        if (!node->running_) continue;
        Ptr<Node> keep(node);
        // Starting or stepping may add actions and move the vector, so from here on the action is
        // used through its own Ptr and not through `e`.
        Ptr<Action> action = e.action;
        if (!e.started) {
            e.started = true;
            action->start(node);
        }
        action->step(dt);
        ActionEntry& after = actions_[i];  // the vector may have grown meanwhile
        // If the action was stopped during its own step, the node's count has already been
        // adjusted; testing for life again prevents a second decrement.
        if (action->isDone() && actionAlive(after)) {
            after.dead = true;
            if (node->actionCount_ > 0) --node->actionCount_;
        }
    }

    // Per-frame updates.
    const float fdt = float(dt);
    for (std::size_t i = 0, n = updates_.size(); i < n; ++i) {
        UpdateEntry& u = updates_[i];
        if (!updateAlive(u)) {
            u.dead = true;
            continue;
        }
        Node* node = u.node.get();
        if (!node->running_) continue;
        Ptr<Node> keep(node);
        node->update(fdt);
    }

    // Entries are erased only after the three loops, which is what keeps their indices valid.
    compact();
}

void Scheduler::compact() {
    bool any = false;
    for (auto& e : actions_)
        if (!actionAlive(e)) {
            // Cleared before the entry goes, so a finished action that the caller kept can be run
            // again as the same object.
            e.action->scheduled_ = false;
            any = true;
        }
    if (any) compactVector(actions_, [this](const ActionEntry& e) { return actionAlive(e); });
    compactVector(timers_, [this](const Timer& t) { return timerAlive(t); });
    compactVector(updates_, [this](const UpdateEntry& u) { return updateAlive(u); });
}

std::size_t Scheduler::actionCount() const {
    std::size_t c = 0;
    // Counts live entries, including those of nodes that are not running; dead ones awaiting
    // removal are left out.
    for (const auto& e : actions_) c += actionAlive(e);
    return c;
}

std::size_t Scheduler::timerCount() const {
    std::size_t c = 0;
    for (const auto& t : timers_) c += timerAlive(t);
    return c;
}

}  // namespace e2d
