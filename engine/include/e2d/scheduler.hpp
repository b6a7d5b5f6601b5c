// The scheduler: one per director, ticked once per frame by Director::runFrame.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "e2d/action.hpp"
#include "e2d/base.hpp"
#include "e2d/node.hpp"

namespace e2d {

// Each tick runs, in this order: the one-shot timers, the actions, the per-frame updates;
// each group in the order its entries were registered. Entries watch their node through
// a weak handle and die with it; they are cancelled by bumping the node's epochs (stop,
// unschedule, removal), so cancelling never searches and never frees inside a tick.
// Entries of a node that is not in the running scene wait (their time does not run).
// Entries added during a tick start at the next one. Once the vectors have grown to
// their working size, a tick allocates nothing.
class Scheduler {
public:
    Scheduler() = default;
    ~Scheduler();
    Scheduler(const Scheduler&) = delete;
    Scheduler& operator=(const Scheduler&) = delete;

    void tick(double dt);
    // Live entries (waiting ones included).
    std::size_t actionCount() const;
    std::size_t timerCount() const;

private:
    friend class Node;
    struct ActionEntry {
        Weak<Node> node;
        ActionPtr action;
        std::uint32_t epoch = 0;
        bool started = false;
        bool dead = false;
    };
    struct Timer {
        Weak<Node> node;
        std::string key;
        std::function<void()> fn;
        double remaining = 0;
        std::uint32_t epoch = 0;
        bool dead = false;
    };
    struct UpdateEntry {
        Weak<Node> node;
        std::uint32_t epoch = 0;
        bool dead = false;
    };

    void addAction(Node* n, ActionPtr a);
    void addTimer(Node* n, std::function<void()> fn, double delay, const std::string& key);
    void removeTimer(const Node* n, const std::string& key);
    bool hasTimer(const Node* n, const std::string& key) const;
    void addUpdate(Node* n);
    bool actionAlive(const ActionEntry& e) const;
    bool timerAlive(const Timer& t) const;
    bool updateAlive(const UpdateEntry& u) const;
    void compact();

    std::vector<ActionEntry> actions_;
    std::vector<Timer> timers_;
    std::vector<UpdateEntry> updates_;
};

}  // namespace e2d
