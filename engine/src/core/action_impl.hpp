// Building blocks shared by the action sources (private to the engine).
#pragma once

#include "e2d/action.hpp"
#include "e2d/node.hpp"

namespace e2d::detail {

// An action that runs for a fixed duration and is driven by update(t), t from 0 to 1.
// It finishes on the step where its elapsed time reaches the duration (within 1e-9 s,
// so sums of 1/60 s frames land exactly) and hands back the time left over.
class IntervalAction : public Action {
public:
    explicit IntervalAction(double d) : d_(d < 0 ? 0 : d) {}
    double duration() const override { return d_; }
    void start(Node* target) override {
        Action::start(target);
        elapsed_ = 0;
        done_ = false;
        begin();
    }
    double step(double dt) override {
        if (done_) return dt;
        elapsed_ += dt;
        if (elapsed_ >= d_ - 1e-9) {
            const double left = elapsed_ - d_;
            elapsed_ = d_;
            done_ = true;
            update(1.0);
            return left > 0 ? left : 0;
        }
        update(d_ > 0 ? elapsed_ / d_ : 1.0);
        return 0;
    }
    bool isDone() const override { return done_; }
    // Called by start() once the target is bound: capture the starting state here.
    virtual void begin() {}
    // Sets the target's state at fraction t of the way (exactly the end state at t = 1).
    virtual void update(double t) = 0;

protected:
    double d_;
    double elapsed_ = 0;
    bool done_ = false;
};

}  // namespace e2d::detail
