// progressTo / progressFromTo. A source of its own so that only programs that use them
// link the progress timer.
#include "action_impl.hpp"
#include "e2d/progress.hpp"
#include "json_number.hpp"

namespace e2d {

namespace {

// Moves the percentage of a ProgressTimer from a start value to `to` over the action's duration:
// begin() looks up the target and fixes the start, update() then sets the value for each t, and a
// target of another type is left untouched.
class ProgressAction final : public detail::IntervalAction {
public:
    ProgressAction(double d, bool fromCurrent, float from, float to)
        : IntervalAction(d), fromCurrent_(fromCurrent), from_(from), to_(to) {}
    void begin() override {
        bar_ = dynamic_cast<ProgressTimer*>(target_);
        start_ = fromCurrent_ && bar_ ? bar_->percentage() : from_;
    }
    void update(double t) override {
        if (!bar_) return;
        // At t == 1 the value is exactly to_, with no rounding left over.
        bar_->setPercentage(t == 1 ? to_ : float(start_ + (to_ - start_) * t));
    }
    Ptr<Action> clone() const override { return make<ProgressAction>(d_, fromCurrent_, from_, to_); }

private:
    bool fromCurrent_;
    float from_, to_;
    float start_ = 0;
    ProgressTimer* bar_ = nullptr;
};

}  // namespace

ActionPtr progressTo(float d, float percent) { return make<ProgressAction>(detail::tidy(d), true, 0.0f, percent); }
ActionPtr progressFromTo(float d, float from, float to) {
    return make<ProgressAction>(detail::tidy(d), false, from, to);
}

}  // namespace e2d
