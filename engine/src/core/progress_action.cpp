// progressFromTo. A source of its own so that only programs that use it link the
// progress timer.
#include "action_impl.hpp"
#include "e2d/progress.hpp"
#include "json_number.hpp"

namespace e2d {

namespace {

class ProgressAction final : public detail::IntervalAction {
public:
    ProgressAction(double d, float from, float to) : IntervalAction(d), from_(from), to_(to) {}
    void begin() override { bar_ = dynamic_cast<ProgressTimer*>(target_); }
    void update(double t) override {
        if (!bar_) return;
        bar_->setPercentage(t == 1 ? to_ : float(from_ + (to_ - from_) * t));
    }
    Ptr<Action> clone() const override { return make<ProgressAction>(d_, from_, to_); }

private:
    float from_, to_;
    ProgressTimer* bar_ = nullptr;
};

}  // namespace

ActionPtr progressFromTo(float d, float from, float to) { return make<ProgressAction>(detail::tidy(d), from, to); }

}  // namespace e2d
