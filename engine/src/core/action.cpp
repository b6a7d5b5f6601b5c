// Actions: interval and instant actions, composition, easing, frame animation.
#include "e2d/action.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "action_impl.hpp"
#include "e2d/sprite.hpp"
#include "json_number.hpp"

namespace e2d {

using detail::IntervalAction;

// ---- base --------------------------------------------------------------------------------

Action::~Action() = default;

// Binds the target as a plain pointer. Subclasses call this first in their own start(), because
// begin(), run() and isCancelled() all read target_.
void Action::start(Node* target) { target_ = target; }

// Climbs to the outermost action, since scheduled_, stopped_ and epoch_ are read from the root
// alone. A mismatch between the node's actionEpoch_ and the root's epoch_ cancels the whole tree
// at once, without visiting its parts.
bool Action::isCancelled() const {
    const Action* root = this;
    while (root->parent_) root = root->parent_;
    if (!root->scheduled_) return false;  // stepped by hand, not through a node
    return root->stopped_ || !target_ || target_->actionEpoch_ != root->epoch_;
}

// An action holds its own running state, so it can sit in one place only. One that already has a
// parent or is scheduled is replaced by a clone: passing the same action twice to seq() adopts it
// the first time and clones it the second. Callers must keep the returned pointer, not the one
// they passed in.
ActionPtr Action::adopt(ActionPtr child) {
    if (!child) return child;
    if (child->parent_ || child->scheduled_) child = child->clone();
    child->parent_ = this;
    return child;
}

namespace {

// Durations come as floats; 0.1f is 0.100000001490116 as a double, which would make a
// 0.1 s step last 7 frames of 1/60 s. Take the decimal the caller wrote instead.
double seconds(float d) { return detail::tidy(d); }

// ---- interval leaves ---------------------------------------------------------------------

Vec2 lerp(Vec2 a, Vec2 b, double t) { return Vec2(float(a.x + (b.x - a.x) * t), float(a.y + (b.y - a.y) * t)); }

// The waiting itself is done by IntervalAction::step, which counts the time and hands back the
// rest, so update has nothing to set.
class Delay final : public IntervalAction {
public:
    using IntervalAction::IntervalAction;
    void update(double) override {}
    ActionPtr clone() const override { return make<Delay>(d_); }
};

// Moves and jumps add up with whatever else changes the position meanwhile (another
// move, a jump in the same spawn): each frame they carry over the change made since
// their own last step. Alone, they end exactly on their target.
class PositionAction : public IntervalAction {
public:
    PositionAction(double d, Vec2 v, bool relative) : IntervalAction(d), v_(v), relative_(relative) {}
    // The end point is worked out at each start, not at construction, so a repeated relative move
    // goes on from wherever the node is by then.
    void begin() override {
        from_ = last_ = target_->position();
        to_ = relative_ ? from_ + v_ : v_;
    }
    void update(double t) override {
        const Vec2 now = target_->position();
        // A position other than the one last written means something else moved the node. Shifting
        // both ends by the difference keeps the remaining path in shape: if the node was left at x
        // = 50 and is now at 55, from_ and to_ both gain 5.
        if (now != last_) {
            from_ += now - last_;
            to_ += now - last_;
        }
        // The end is assigned rather than interpolated, so float rounding cannot leave the node
        // slightly off its target.
        last_ = t == 1 ? to_ : at(t);
        target_->setPosition(last_);
    }

protected:
    // The path between the two ends, which subclasses may bend. It is not asked at t == 1, and
    // from_ and to_ already include outside changes.
    virtual Vec2 at(double t) const { return lerp(from_, to_, t); }
    // v_ stays as the caller gave it, because clone() and every new begin() need the original
    // value.
    Vec2 v_, from_, to_, last_;
    bool relative_;
};

class Move final : public PositionAction {
public:
    using PositionAction::PositionAction;
    ActionPtr clone() const override { return make<Move>(d_, v_, relative_); }
};

class Jump final : public PositionAction {
public:
    // At least one jump is made, even when zero or a negative count is asked for.
    Jump(double d, Vec2 v, float height, int jumps, bool relative)
        : PositionAction(d, v, relative), height_(height), jumps_(std::max(jumps, 1)) {}
    ActionPtr clone() const override { return make<Jump>(d_, v_, height_, jumps_, relative_); }

private:
    // Adds one parabola per jump to the straight line. The term 4 * frac * (1 - frac) is 0 at both
    // ends of a jump and 1 in its middle, so with two jumps the node is a full height_ above the
    // line at t = 0.25 and back on it at t = 0.5.
    Vec2 at(double t) const override {
        const double frac = std::fmod(t * jumps_, 1.0);
        Vec2 p = lerp(from_, to_, t);
        p.y += float(height_ * 4 * frac * (1 - frac));
        return p;
    }
    float height_;
    int jumps_;
};

// Rotation about z (clockwise degrees) or about y.
class Rotate final : public IntervalAction {
public:
    Rotate(double d, float deg, bool relative, bool aboutY)
        : IntervalAction(d), deg_(deg), relative_(relative), aboutY_(aboutY) {}
    void begin() override {
        from_ = aboutY_ ? target_->rotationY() : target_->rotation();
        // A relative turn is taken in full, so 720 degrees makes two turns. Only the absolute case
        // below is shortened.
        if (relative_) {
            to_ = from_ + deg_;
        } else {
            // Straight from the current angle to the target, the short way round.
            float diff = std::fmod(deg_ - from_, 360.0f);
            // These two corrections bring the difference into the range above -180 up to 180. From
            // 350 to 10 it starts at -340 and becomes 20, so the turn ends at 370, the same
            // direction as 10. An exact half turn goes the positive way.
            if (diff > 180) diff -= 360;
            if (diff <= -180) diff += 360;
            to_ = from_ + diff;
            // When no full turn lies between the two, this removes the rounding left by the
            // subtraction and addition, so the end angle is exactly the one requested.
            if (std::fabs(to_ - deg_) < 1e-3f) to_ = deg_;
        }
    }
    void update(double t) override {
        const float v = t == 1 ? to_ : float(from_ + (to_ - from_) * t);
        if (aboutY_) target_->setRotationY(v);
        else target_->setRotation(v);
    }
    ActionPtr clone() const override { return make<Rotate>(d_, deg_, relative_, aboutY_); }

private:
    float deg_, from_ = 0, to_ = 0;
    bool relative_, aboutY_;
};

// Relative scaling multiplies the starting scale: 2 scaled by 1.5 ends at 3. Unlike a move, it
// writes values computed from its own start each frame, so changes made by others meanwhile are
// overwritten.
class Scale final : public IntervalAction {
public:
    Scale(double d, float sx, float sy, bool relative) : IntervalAction(d), sx_(sx), sy_(sy), relative_(relative) {}
    void begin() override {
        fx_ = target_->scaleX();
        fy_ = target_->scaleY();
        tx_ = relative_ ? fx_ * sx_ : sx_;
        ty_ = relative_ ? fy_ * sy_ : sy_;
    }
    void update(double t) override {
        if (t == 1) target_->setScale(tx_, ty_);
        else target_->setScale(float(fx_ + (tx_ - fx_) * t), float(fy_ + (ty_ - fy_) * t));
    }
    ActionPtr clone() const override { return make<Scale>(d_, sx_, sy_, relative_); }

private:
    float sx_, sy_, fx_ = 1, fy_ = 1, tx_ = 1, ty_ = 1;
    bool relative_;
};

class Fade final : public IntervalAction {
public:
    Fade(double d, std::uint8_t to) : IntervalAction(d), to_(to) {}
    void begin() override { from_ = target_->opacity(); }
    // An eased t can leave the range 0 to 1. Fading from 0 to 255 at t = 1.1 gives about 280,
    // which the clamp holds at 255 before the value is narrowed to a byte.
    void update(double t) override {
        const double v = t == 1 ? to_ : from_ + (double(to_) - from_) * t;
        target_->setOpacity(std::uint8_t(std::clamp(std::lround(v), 0L, 255L)));
    }
    ActionPtr clone() const override { return make<Fade>(d_, to_); }

private:
    std::uint8_t to_, from_ = 255;
};

class Animate final : public IntervalAction {
public:
    // The base class is initialised before frames_, so the size is read before the vector is moved
    // away. The delay is kept as the original float so that a clone computes the same duration.
    Animate(std::vector<std::string> frames, float delay)
        : IntervalAction(seconds(delay) * double(frames.size())), frames_(std::move(frames)), delay_(delay) {}
    void begin() override {
        // On a target that is not a sprite the cast gives null. The action then shows nothing but
        // still takes its full time.
        sprite_ = dynamic_cast<Sprite*>(target_);
        // One past the last index matches no frame, so the first update sets a texture even for
        // frame 0.
        shown_ = frames_.size();
    }
    void update(double t) override {
        if (!sprite_ || frames_.empty()) return;
        // Each frame gets an equal share of the time. With four frames t = 0.5 gives index 2,
        // while t = 1 gives 4 and is pulled back to the last frame, 3.
        std::size_t i = std::size_t(t * double(frames_.size()));
        if (i >= frames_.size()) i = frames_.size() - 1;
        if (i == shown_) return;
        shown_ = i;
        sprite_->setTexture(frames_[i]);
    }
    ActionPtr clone() const override { return make<Animate>(frames_, delay_); }

private:
    std::vector<std::string> frames_;
    float delay_;
    Sprite* sprite_ = nullptr;
    std::size_t shown_ = 0;
};

// ---- instant actions ---------------------------------------------------------------------

class Instant : public Action {
public:
    double duration() const override { return 0; }
    void start(Node* target) override {
        Action::start(target);
        done_ = false;
    }
    // Runs once and returns the whole dt, so the next step of a sequence starts in the same frame
    // with no time lost.
    double step(double dt) override {
        if (!done_) {
            // Set before run(), so that a callback which leads to another step of this action does
            // not run it again.
            done_ = true;
            if (!isCancelled()) run();
        }
        return dt;
    }
    bool isDone() const override { return done_; }
    virtual void run() = 0;

private:
    bool done_ = false;
};

// A clone copies the function object, so state captured by value is copied too, while captured
// pointers and references stay shared.
class Call final : public Instant {
public:
    explicit Call(std::function<void()> fn) : fn_(std::move(fn)) {}
    void run() override {
        // Calling an empty std::function throws, so an empty one is skipped and the action just
        // finishes.
        if (fn_) fn_();
    }
    ActionPtr clone() const override { return make<Call>(fn_); }

private:
    std::function<void()> fn_;
};

class SetVisible final : public Instant {
public:
    explicit SetVisible(bool v) : v_(v) {}
    void run() override { target_->setVisible(v_); }
    ActionPtr clone() const override { return make<SetVisible>(v_); }

private:
    bool v_;
};

// A move still running on the same node sees this as an outside change and shifts the rest of its
// path by it.
class Place final : public Instant {
public:
    explicit Place(Vec2 p) : p_(p) {}
    void run() override { target_->setPosition(p_); }
    ActionPtr clone() const override { return make<Place>(p_); }

private:
    Vec2 p_;
};

class RemoveSelf final : public Instant {
public:
    void run() override { target_->removeFromParent(); }
    ActionPtr clone() const override { return make<RemoveSelf>(); }
};

// ---- composition -------------------------------------------------------------------------

class Composite : public Action {
public:
    // Parts are shared pointers and may outlive the composite, while isCancelled() follows parent_
    // upwards. Each part is therefore given up here, before its parent is gone.
    ~Composite() override {
        for (auto& p : parts_)
            if (p) disown(*p);
    }

protected:
    // Drops null entries, so the loops in the subclasses can use every part without a check. The
    // stored part may be a clone of the one passed in, as adopt() decides.
    void take(std::vector<ActionPtr> parts) {
        for (auto& p : parts)
            if (p) parts_.push_back(adopt(std::move(p)));
    }
    // The copies are new actions without a parent, so the composite built from them adopts them
    // without cloning again.
    std::vector<ActionPtr> cloneParts() const {
        std::vector<ActionPtr> out;
        out.reserve(parts_.size());
        for (const auto& p : parts_) out.push_back(p->clone());
        return out;
    }
    std::vector<ActionPtr> parts_;
};

class Sequence final : public Composite {
public:
    explicit Sequence(std::vector<ActionPtr> steps) {
        take(std::move(steps));
        for (const auto& p : parts_) d_ += p->duration();
    }
    double duration() const override { return d_; }
    void start(Node* target) override {
        Action::start(target);
        index_ = 0;
        current_ = false;
    }
    // Passes the time left by one step on to the next within the same frame. With dt = 0.5 and two
    // steps of 0.2 s, the first hands back 0.3, the second 0.1, and that 0.1 is returned to the
    // caller.
    double step(double dt) override {
        while (index_ < parts_.size()) {
            Action& s = *parts_[index_];
            // A step is started only when its turn comes, so it captures the state its
            // predecessors left behind: a relative move begins where the previous one ended.
            if (!current_) {
                s.start(target_);
                current_ = true;
            }
            dt = s.step(dt);
            // The step just run may have called user code that stopped this action, so
            // cancellation is checked before going further. Returning 0 also keeps an enclosing
            // composite from spending time on later steps.
            if (!s.isDone() || isCancelled()) return 0;
            ++index_;
            current_ = false;
        }
        return dt;
    }
    bool isDone() const override { return index_ >= parts_.size(); }
    ActionPtr clone() const override { return make<Sequence>(cloneParts()); }

private:
    double d_ = 0;
    std::size_t index_ = 0;
    bool current_ = false;
};

class Spawn final : public Composite {
public:
    explicit Spawn(std::vector<ActionPtr> parts) {
        take(std::move(parts));
        for (const auto& p : parts_) d_ = std::max(d_, p->duration());
    }
    double duration() const override { return d_; }
    void start(Node* target) override {
        Action::start(target);
        // All parts are started before any is stepped, so each captures the target as it was
        // before the group changed it.
        for (auto& p : parts_) p->start(target);
        done_ = false;
    }
    // Steps each unfinished part by the same dt. The time handed back is the smallest remainder
    // among the parts that finish now, that is, the time after the last one ended: remainders of
    // 0.08 and 0.05 give 0.05. An empty spawn finishes on its first step and returns dt whole.
    double step(double dt) override {
        if (done_) return dt;
        double left = dt;
        bool all = true;
        for (auto& p : parts_) {
            if (p->isDone()) continue;
            const double l = p->step(dt);
            if (isCancelled()) return 0;
            if (p->isDone()) left = std::min(left, l);
            else all = false;
        }
        if (!all) return 0;
        done_ = true;
        return left;
    }
    bool isDone() const override { return done_; }
    ActionPtr clone() const override { return make<Spawn>(cloneParts()); }

private:
    double d_ = 0;
    bool done_ = false;
};

class Repeat final : public Composite {
public:
    // A null body is dropped by take(), which leaves parts_ empty. The other methods test for
    // that.
    Repeat(ActionPtr body, int times, bool forever) : times_(times), forever_(forever) {
        std::vector<ActionPtr> one;
        one.push_back(std::move(body));
        take(std::move(one));
    }
    double duration() const override {
        if (forever_) return std::numeric_limits<double>::infinity();
        return parts_.empty() || times_ <= 0 ? 0 : parts_[0]->duration() * times_;
    }
    void start(Node* target) override {
        Action::start(target);
        count_ = 0;
        bodyStarted_ = false;
        // With nothing to do, a counted repeat is finished as soon as it starts, and step() hands
        // all the time on.
        done_ = !forever_ && (times_ <= 0 || parts_.empty());
    }
    double step(double dt) override {
        if (done_) return dt;
        // Only an endless repeat without a body gets here. It uses up every frame and never
        // finishes.
        if (parts_.empty()) return 0;
        Action& body = *parts_[0];
        // Several rounds can fit into one frame. With a body of 0.1 s and dt = 0.25, two rounds
        // finish and the third receives the remaining 0.05 s. The body is restarted for each
        // round, so relative actions add up.
        for (;;) {
            if (!bodyStarted_) {
                body.start(target_);
                bodyStarted_ = true;
            }
            const double left = body.step(dt);
            if (!body.isDone() || isCancelled()) return 0;
            ++count_;
            bodyStarted_ = false;
            if (!forever_ && count_ >= times_) {
                done_ = true;
                return left;
            }
            // A body that takes no time runs once per frame when repeated forever.
            if (forever_ && left >= dt) return 0;
            // The next round may use only what this one left over, otherwise the repeat would run
            // faster than the clock.
            dt = left;
        }
    }
    bool isDone() const override { return done_; }
    ActionPtr clone() const override {
        return make<Repeat>(parts_.empty() ? ActionPtr() : parts_[0]->clone(), times_, forever_);
    }

private:
    int times_;
    bool forever_;
    int count_ = 0;
    bool bodyStarted_ = false, done_ = false;
};

// ---- easing ------------------------------------------------------------------------------

enum class Curve { In, Out, InOut, BackIn, BackOut, BackInOut, BounceOut, BounceInOut, SineInOut };

float applyCurve(Curve c, float t, float rate) {
    switch (c) {
        case Curve::In: return std::pow(t, rate);
        case Curve::Out: return std::pow(t, 1.0f / rate);
        case Curve::InOut: return ease::inOut(t, rate);
        case Curve::BackIn: return ease::backIn(t);
        case Curve::BackOut: return ease::backOut(t);
        case Curve::BackInOut: return ease::backInOut(t);
        case Curve::BounceOut: return ease::bounceOut(t);
        case Curve::BounceInOut: return ease::bounceInOut(t);
        case Curve::SineInOut: return ease::sineInOut(t);
    }
    return t;
}

// Runs its inner action on an eased clock: a leaf is driven through update(curve(t));
// a composite is stepped forward by the growth of the eased time.
class Ease final : public IntervalAction {
public:
    // The duration is read in the base initialiser, before the pointer is moved into adopt().
    Ease(ActionPtr inner, Curve c, float rate) : IntervalAction(inner ? inner->duration() : 0), curve_(c), rate_(rate) {
        inner_ = adopt(std::move(inner));
        // An Ease is itself an IntervalAction, so easing an eased action also takes the leaf path
        // and applies both curves, the outer one first.
        leaf_ = dynamic_cast<IntervalAction*>(inner_.get());
    }
    ~Ease() override {
        if (inner_) disown(*inner_);
    }
    // Starting the inner action here binds its target and lets it capture its starting state,
    // although a leaf's own step() is not used afterwards.
    void begin() override {
        if (inner_) inner_->start(target_);
        consumed_ = 0;
    }
    void update(double t) override {
        if (!inner_) return;
        // Both ends are pinned, because a curve computed in floats might miss 1 by a little, and
        // the leaves rely on t == 1 to set their exact end state.
        const double e = t >= 1 ? 1.0 : t <= 0 ? 0.0 : double(applyCurve(curve_, float(t), rate_));
        if (leaf_) {
            leaf_->update(e);
            return;
        }
        // Turns eased progress into seconds of the inner action. For 2 s eased in at rate 2, t =
        // 0.5 gives e = 0.25, so 0.5 s should have been played by then.
        const double to = t >= 1 ? d_ : e * d_;
        // A composite cannot run backwards. Where a curve dips, the inner action waits until the
        // eased time passes what it has already consumed.
        if (to > consumed_ && !inner_->isDone()) {
            inner_->step(to - consumed_);
            consumed_ = to;
        }
    }
    ActionPtr clone() const override { return make<Ease>(inner_ ? inner_->clone() : ActionPtr(), curve_, rate_); }

private:
    ActionPtr inner_;
    IntervalAction* leaf_ = nullptr;
    Curve curve_;
    float rate_;
    double consumed_ = 0;
};

ActionPtr eased(ActionPtr a, Curve c, float rate = 1) { return make<Ease>(std::move(a), c, rate); }

}  // namespace

// ---- easing curves -----------------------------------------------------------------------

namespace ease {

constexpr float kOvershoot = 1.70158f;

// Two mirrored halves that meet at 0.5. At rate 2, t = 0.25 gives 0.125 and t = 0.75 gives 0.875.
float inOut(float t, float rate) {
    if (t < 0.5f) return 0.5f * std::pow(2 * t, rate);
    return 1.0f - 0.5f * std::pow(2 - 2 * t, rate);
}

// Negative until t is about 0.63, with a low point near -0.1, so the motion first pulls back from
// its start. A larger kOvershoot pulls back further.
float backIn(float t) { return t * t * ((kOvershoot + 1) * t - kOvershoot); }

// The mirror image of backIn, equal to 1 - backIn(1 - t): it runs past 1 to about 1.1 and then
// settles.
float backOut(float t) {
    t -= 1;
    return t * t * ((kOvershoot + 1) * t + kOvershoot) + 1;
}

// Each half is drawn at half size, so the overshoot factor is enlarged to make up for part of
// that. Both halves give 0.5 at the middle.
float backInOut(float t) {
    constexpr float s = kOvershoot * 1.525f;
    t *= 2;
    if (t < 1) return 0.5f * (t * t * ((s + 1) * t - s));
    t -= 2;
    return 0.5f * (t * t * ((s + 1) * t + s) + 2);
}

// Four parabolas that touch 1 where they join, at 1, 2 and 2.5 parts of 2.75. Between them the
// value dips to 0.75, 0.9375 and 0.984375, so each bounce is smaller than the last.
float bounceOut(float t) {
    if (t < 1 / 2.75f) return 7.5625f * t * t;
    if (t < 2 / 2.75f) {
        t -= 1.5f / 2.75f;
        return 7.5625f * t * t + 0.75f;
    }
    if (t < 2.5f / 2.75f) {
        t -= 2.25f / 2.75f;
        return 7.5625f * t * t + 0.9375f;
    }
    t -= 2.625f / 2.75f;
    return 7.5625f * t * t + 0.984375f;
}

// The first half is bounceOut turned round and the second is bounceOut itself, each squeezed into
// half the range. They meet at 0.5.
float bounceInOut(float t) {
    if (t < 0.5f) return (1 - bounceOut(1 - 2 * t)) * 0.5f;
    return bounceOut(2 * t - 1) * 0.5f + 0.5f;
}

// Half a cosine wave, level at both ends, so motion starts and stops gently.
float sineInOut(float t) { return -0.5f * (std::cos(std::numbers::pi_v<float> * t) - 1); }

}  // namespace ease

// ---- factories ---------------------------------------------------------------------------

ActionPtr delay(float d) { return make<Delay>(seconds(d)); }
// In the move, jump, rotate and scale factories the relative flag is what separates the To form
// (false) from the By form (true).
ActionPtr moveTo(float d, Vec2 p) { return make<Move>(seconds(d), p, false); }
ActionPtr moveBy(float d, Vec2 delta) { return make<Move>(seconds(d), delta, true); }
ActionPtr jumpTo(float d, Vec2 p, float height, int jumps) { return make<Jump>(seconds(d), p, height, jumps, false); }
ActionPtr jumpBy(float d, Vec2 delta, float height, int jumps) {
    return make<Jump>(seconds(d), delta, height, jumps, true);
}
ActionPtr rotateTo(float d, float degrees) { return make<Rotate>(seconds(d), degrees, false, false); }
ActionPtr rotateBy(float d, float degrees) { return make<Rotate>(seconds(d), degrees, true, false); }
ActionPtr rotateYTo(float d, float degrees) { return make<Rotate>(seconds(d), degrees, false, true); }
ActionPtr rotateYBy(float d, float degrees) { return make<Rotate>(seconds(d), degrees, true, true); }
ActionPtr scaleTo(float d, float s) { return make<Scale>(seconds(d), s, s, false); }
ActionPtr scaleTo(float d, float sx, float sy) { return make<Scale>(seconds(d), sx, sy, false); }
ActionPtr scaleBy(float d, float s) { return make<Scale>(seconds(d), s, s, true); }
ActionPtr fadeTo(float d, std::uint8_t opacity) { return make<Fade>(seconds(d), opacity); }
ActionPtr fadeIn(float d) { return make<Fade>(seconds(d), std::uint8_t(255)); }
ActionPtr fadeOut(float d) { return make<Fade>(seconds(d), std::uint8_t(0)); }

ActionPtr call(std::function<void()> fn) { return make<Call>(std::move(fn)); }
ActionPtr show() { return make<SetVisible>(true); }
ActionPtr hide() { return make<SetVisible>(false); }
ActionPtr place(Vec2 p) { return make<Place>(p); }
ActionPtr removeSelf() { return make<RemoveSelf>(); }

ActionPtr seq(std::vector<ActionPtr> steps) { return make<Sequence>(std::move(steps)); }
ActionPtr spawn(std::vector<ActionPtr> parts) { return make<Spawn>(std::move(parts)); }
ActionPtr repeat(ActionPtr body, int times) { return make<Repeat>(std::move(body), times, false); }
// The count of 0 is ignored, because the forever flag is tested first.
ActionPtr repeatForever(ActionPtr body) { return make<Repeat>(std::move(body), 0, true); }

ActionPtr easeIn(ActionPtr a, float rate) { return eased(std::move(a), Curve::In, rate); }
ActionPtr easeOut(ActionPtr a, float rate) { return eased(std::move(a), Curve::Out, rate); }
ActionPtr easeInOut(ActionPtr a, float rate) { return eased(std::move(a), Curve::InOut, rate); }
ActionPtr easeBackIn(ActionPtr a) { return eased(std::move(a), Curve::BackIn); }
ActionPtr easeBackOut(ActionPtr a) { return eased(std::move(a), Curve::BackOut); }
ActionPtr easeBackInOut(ActionPtr a) { return eased(std::move(a), Curve::BackInOut); }
ActionPtr easeBounceOut(ActionPtr a) { return eased(std::move(a), Curve::BounceOut); }
ActionPtr easeBounceInOut(ActionPtr a) { return eased(std::move(a), Curve::BounceInOut); }
ActionPtr easeSineInOut(ActionPtr a) { return eased(std::move(a), Curve::SineInOut); }

// The delay goes in unconverted, since the Animate constructor applies seconds() itself.
ActionPtr animate(std::vector<std::string> frames, float delayPerFrame) {
    return make<Animate>(std::move(frames), delayPerFrame);
}

}  // namespace e2d
