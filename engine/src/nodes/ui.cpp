// Buttons and scroll views.
#include "e2d/ui.hpp"

#include <algorithm>
#include <cmath>
#include <deque>

#include "e2d/director.hpp"
#include "e2d/renderer.hpp"
#include "nodes/quad_util.hpp"

namespace e2d {

namespace {

// Carries the node's own rectangle, from (0, 0) to its content size, into world space. Button hit
// tests and the scroll view's view rectangle both rest on it.
Rect worldBox(const Node& n) { return n.nodeToWorldTransform().apply(Rect(Vec2(), n.contentSize())); }

// A node's own flag stays true while a hidden ancestor keeps it off the screen, so the whole
// parent chain has to be walked.
bool visibleWithAncestors(const Node* n) {
    for (; n; n = n->parent())
        if (!n->isVisible()) return false;
    return true;
}

}  // namespace

// ---- Button ------------------------------------------------------------------------------

Button::Button() { setAnchorPoint({0.5f, 0.5f}); }

Ptr<Button> Button::create(const std::string& normal, const std::string& pressed) {
    Ptr<Button> b(new Button());
    b->normal_ = normal;
    b->pressedFile_ = pressed;
    b->Sprite::setTexture(normal);
    return b;
}

// Takes a point in world space. Being inside the button's own box is not enough: each clipping
// ScrollView above it must contain the point too, so nested views narrow the touchable area to
// their overlap.
bool Button::hitTest(Vec2 world) const {
    if (!worldBox(*this).contains(world)) return false;
    // Inside a clipping scroll view only the part in view can be touched.
    for (const Node* n = parent(); n; n = n->parent())
        if (auto* sv = dynamic_cast<const ScrollView*>(n);
            sv && sv->isClippingEnabled() && !sv->viewRectInWorld().contains(world))
            return false;
    return true;
}

// Asked again on every event of a touch, not just at its start, so a button disabled or hidden
// during a press gets Cancelled at the next move or lift.
bool Button::canTouch() const { return enabled_ && isRunning() && visibleWithAncestors(this); }

// Asks the enclosing scroll views whether this same touch is now scrolling one of them; the press
// then ends as Cancelled and does not count as a tap.
bool Button::scrollTookOver(const Touch& t) const {
    for (const Node* n = parent(); n; n = n->parent())
        if (auto* sv = dynamic_cast<const ScrollView*>(n); sv && sv->isScrollingTouch(t)) return true;
    return false;
}

// Repeated calls with the same state must do nothing: a second pressed call would store the
// already zoomed scale as the base, and the button would grow with each move. zoomed_ records that
// this press did zoom, so the scale is restored even if zoomOnPress_ changes in between.
void Button::setLook(bool pressed) {
    if (pressed == pressed_) return;
    pressed_ = pressed;
    if (!pressedFile_.empty()) Sprite::setTexture(pressed ? pressedFile_ : normal_);
    if (pressed && zoomOnPress_) {
        baseScaleX_ = scaleX();
        baseScaleY_ = scaleY();
        setScale(baseScaleX_ * (1 + kZoomScale), baseScaleY_ * (1 + kZoomScale));
        zoomed_ = true;
    } else if (!pressed && zoomed_) {
        setScale(baseScaleX_, baseScaleY_);
        zoomed_ = false;
    }
}

// The touch is over for the button: normal look first, so a handler that animates the
// button starts from its resting scale.
void Button::finish(TouchPhase phase) {
    // Cleared before the handler runs, so a handler that takes the button out of the scene finds
    // no touch being tracked and the normal look already back.
    tracking_ = false;
    setLook(false);
    Ptr<Button> keep(this);  // the handler may remove the button from the scene
    if (handler_) handler_(this, phase);
}

void Button::onEnter() {
    Sprite::onEnter();
    // A listener still attached to this node is kept when the button enters again; adding another
    // would run the callbacks twice for one touch.
    if (listener_ && listener_->node() == this) return;
    listener_ = TouchListener::create();
    listener_->setExclusive(true);  // the topmost button under a touch takes it
    listener_->onBegan = [this](const Touch& t) {
        // The button follows one touch at a time: while tracking_ is set, a second finger is
        // declined and the handler does not hear of it.
        if (tracking_ || !canTouch() || !hitTest(t.location)) return false;
        tracking_ = true;
        setLook(true);
        // The lambda captures a bare pointer, so this local reference keeps the button alive until
        // the handler returns.
        Ptr<Button> keep(this);
        if (handler_) handler_(this, TouchPhase::Began);
        return true;
    };
    listener_->onMoved = [this](const Touch& t) {
        if (!tracking_) return;
        // Checked before the look is updated: once the touch scrolls a view, the handler gets
        // Cancelled and no further Moved.
        if (scrollTookOver(t) || !canTouch()) {
            finish(TouchPhase::Cancelled);
            return;
        }
        // Sliding off the button only drops the pressed look. The touch stays tracked, so sliding
        // back on presses it again and a lift there still counts as a tap.
        setLook(hitTest(t.location));
        Ptr<Button> keep(this);
        if (handler_) handler_(this, TouchPhase::Moved);
    };
    listener_->onEnded = [this](const Touch& t) {
        if (!tracking_) return;
        // Worked out before finish() undoes the zoom, so a lift near the edge is tested against
        // the box as it stands on screen.
        const bool tap = canTouch() && !scrollTookOver(t) && hitTest(t.location);
        finish(tap ? TouchPhase::Ended : TouchPhase::Cancelled);
    };
    listener_->onCancelled = [this](const Touch&) {
        if (tracking_) finish(TouchPhase::Cancelled);
    };
    addTouchListener(listener_);
}

void Button::onExit() {
    // A press cut short by leaving the scene leaves no zoom or pressed picture behind.
    tracking_ = false;
    // Only the look is reset here; the handler gets no Cancelled when the button leaves the scene
    // in mid-press.
    setLook(false);
    Sprite::onExit();
}

// ---- ScrollView --------------------------------------------------------------------------

namespace {
constexpr float kFriction = 3.0f;          // glide slows by e^-3 per second
constexpr float kOverscrollFriction = 20;  // a glide past an end stops quickly
constexpr float kSpring = 10;              // bounce-back: e^-10 per second of the overshoot
constexpr float kStopSpeed = 10;           // points/s below which a glide ends
constexpr float kMaxSpeed = 6000;
constexpr double kVelocityWindow = 0.1;  // seconds of drag that set the release speed
constexpr float kDragResistance = 0.5f;  // beyond an end the content follows at half speed
constexpr float kBarThickness = 6, kBarMargin = 4, kBarMinLength = 24;
constexpr float kBarHold = 0.4f, kBarFade = 0.4f;  // seconds shown after scrolling, fade
constexpr Color4B kBarColor{70, 70, 70, 150};
}  // namespace

namespace {
// Range of resting offsets. lo must not exceed hi, as std::clamp requires; limitsOf() keeps to
// that.
struct Limits {
    float lo, hi;
    float clamp(float v) const { return std::clamp(v, lo, hi); }
};
// The scroll offset is the inner container's position along the axis. Horizontal: from
// hi = 0 (left end in view) down to lo (right end). Vertical: from lo (top end in view)
// up to hi = 0 (bottom end); a container shorter than the view stays top-aligned.
Limits limitsOf(ScrollDirection d, Size view, Size inner) {
    // A view 300 wide over a container 1000 wide gives -700 to 0. With a container 200 wide,
    // min(0, 100) makes both ends 0, so nothing scrolls.
    if (d == ScrollDirection::Horizontal) return {std::min(0.0f, view.width - inner.width), 0.0f};
    // A view 400 high over a container 1000 high gives -600 to 0. With a container 250 high both
    // ends are 150, which lifts it to the top edge.
    const float lo = view.height - inner.height;
    return {lo, std::max(lo, 0.0f)};
}

float offsetOf(ScrollDirection d, const Node& inner) {
    return d == ScrollDirection::Horizontal ? inner.position().x : inner.position().y;
}

void setOffset(ScrollDirection d, Node& inner, float v) {
    if (d == ScrollDirection::Horizontal) inner.setPositionX(v);
    else inner.setPositionY(v);
}

float along(ScrollDirection d, Vec2 v) { return d == ScrollDirection::Horizontal ? v.x : v.y; }

}  // namespace

// Motion state with three sources that update() ranks: a timed scroll to an end first, then a
// following finger, then the free glide or spring back.
struct ScrollView::Impl {
    ScrollDirection dir = ScrollDirection::Horizontal;
    bool bounce = false, bar = true, clip = true, tapsStopGlides = true;
    // The followed touch.
    int touchId = 0;
    bool following = false, dragScroll = false;
    std::deque<std::pair<double, float>> samples;  // (time, offset) while dragging
    // Signed speed of the offset in points per second, set on release and worn down by update().
    float velocity = 0;
    // Scrolling to an end.
    bool autoOn = false, autoEased = true;
    float autoFrom = 0, autoTo = 0;
    double autoTime = 0, autoDuration = 0;
    float barShownFor = kBarHold + kBarFade;  // seconds since the view last moved (hidden at first)
    bool moving = false;
    Ptr<TouchListener> listener;

    // Starts a timed move that update() carries out, or jumps at once. Any glide is dropped first,
    // and the bar timer restarts so that the bar shows even for a jump.
    void scrollTo(Node& inner, float target, float seconds, bool attenuated) {
        velocity = 0;
        barShownFor = 0;
        // Written as a negation so that NaN takes the immediate path along with zero and negative
        // times; autoDuration is therefore above zero whenever update() divides by it.
        if (!(seconds > 0)) {
            autoOn = false;
            setOffset(dir, inner, target);
            return;
        }
        autoOn = true;
        autoEased = attenuated;
        autoFrom = offsetOf(dir, inner);
        autoTo = target;
        autoTime = 0;
        autoDuration = seconds;
    }
};

ScrollView::ScrollView() : inner_(Node::create()), impl_(std::make_unique<Impl>()) { addChild(inner_); }

ScrollView::~ScrollView() = default;

Ptr<ScrollView> ScrollView::create() { return Ptr<ScrollView>(new ScrollView()); }

// Also the common reset after a change of size: it stops timed scrolls and glides and goes back to
// the left or top end. Both coordinates are zeroed first, so no offset stays behind on the axis no
// longer used.
void ScrollView::setDirection(ScrollDirection d) {
    impl_->dir = d;
    impl_->autoOn = false;
    impl_->velocity = 0;
    inner_->setPosition(0, 0);
    setOffset(d, *inner_,
              d == ScrollDirection::Horizontal ? 0.0f : limitsOf(d, contentSize(), innerContainerSize()).lo);
}

void ScrollView::setContentSize(Size s) {
    Node::setContentSize(s);
    setDirection(impl_->dir);  // back to the start end for the new geometry
}

// Resizing loses the scroll position, so set the size before calling one of the scrollTo methods;
// a timed scroll already running is stopped.
void ScrollView::setInnerContainerSize(Size s) {
    inner_->setContentSize(s);
    setDirection(impl_->dir);
}

Size ScrollView::innerContainerSize() const { return inner_->contentSize(); }

void ScrollView::setBounceEnabled(bool on) { impl_->bounce = on; }
void ScrollView::setScrollBarEnabled(bool on) { impl_->bar = on; }
void ScrollView::setClippingEnabled(bool on) { impl_->clip = on; }
bool ScrollView::isClippingEnabled() const { return impl_->clip; }

void ScrollView::setTapsStopGlides(bool on) { impl_->tapsStopGlides = on; }

// Items hang under the inner container, so scrolling moves them all by changing that one node's
// position.
void ScrollView::addItem(Ptr<Node> child, int z) { inner_->addChild(std::move(child), z); }

// The left end is the high limit, since the container moves left as the view goes right. A
// vertical view ignores the call.
void ScrollView::scrollToLeft(float seconds, bool attenuated) {
    if (impl_->dir != ScrollDirection::Horizontal) return;
    impl_->scrollTo(*inner_, limitsOf(impl_->dir, contentSize(), innerContainerSize()).hi, seconds, attenuated);
}

void ScrollView::scrollToRight(float seconds, bool attenuated) {
    if (impl_->dir != ScrollDirection::Horizontal) return;
    impl_->scrollTo(*inner_, limitsOf(impl_->dir, contentSize(), innerContainerSize()).lo, seconds, attenuated);
}

// The top end is the low limit: with y pointing up, a tall container has to be pushed down to show
// its top.
void ScrollView::scrollToTop(float seconds, bool attenuated) {
    if (impl_->dir != ScrollDirection::Vertical) return;
    impl_->scrollTo(*inner_, limitsOf(impl_->dir, contentSize(), innerContainerSize()).lo, seconds, attenuated);
}

void ScrollView::scrollToBottom(float seconds, bool attenuated) {
    if (impl_->dir != ScrollDirection::Vertical) return;
    impl_->scrollTo(*inner_, limitsOf(impl_->dir, contentSize(), innerContainerSize()).hi, seconds, attenuated);
}

// Measures the distance itself as well as reading dragScroll, so a button gets the right answer
// even if its listener hears of the move before this view's does.
bool ScrollView::isScrollingTouch(const Touch& t) const {
    const Impl& m = *impl_;
    if (!m.following || t.id != m.touchId) return false;
    return m.dragScroll || std::abs(along(m.dir, t.location - t.startLocation)) > kScrollThreshold;
}

bool ScrollView::isScrolling() const { return impl_->dragScroll || impl_->autoOn || impl_->moving; }

Rect ScrollView::viewRectInWorld() const { return worldBox(*this); }

void ScrollView::onEnter() {
    Node::onEnter();
    scheduleUpdate();
    Impl& m = *impl_;
    // The finger followed before leaving the scene may have lifted meanwhile; a stale flag would
    // make onBegan refuse new touches.
    m.following = false;
    m.dragScroll = false;
    if (m.listener && m.listener->node() == this) return;
    m.listener = TouchListener::create();
    TouchListener* listener = m.listener.get();
    listener->onBegan = [this](const Touch& t) {
        Impl& m = *impl_;
        if (m.following || !isRunning() || !visibleWithAncestors(this) || !viewRectInWorld().contains(t.location))
            return false;
        m.following = true;
        m.dragScroll = false;
        m.touchId = t.id;
        m.velocity = 0;
        // With the option off, a timed scroll runs on under a resting finger until a real drag
        // starts.
        if (m.tapsStopGlides) m.autoOn = false;  // a finger stops a glide to an end
        m.samples.clear();
        m.samples.emplace_back(director().time(), offsetOf(m.dir, *inner_));
        return true;
    };
    listener->onMoved = [this](const Touch& t) {
        Impl& m = *impl_;
        if (!m.following || t.id != m.touchId) return;
        // Small movements leave the content still, so a slightly shaky tap can still reach a
        // button. Only the step since the previous event is applied later, so the content doesn't
        // jump by the threshold when the drag begins.
        if (!m.dragScroll && !isScrollingTouch(t)) return;
        m.dragScroll = true;
        m.autoOn = false;  // the finger's drag takes over from a glide
        const Limits lim = limitsOf(m.dir, contentSize(), innerContainerSize());
        float offset = offsetOf(m.dir, *inner_);
        float delta = along(m.dir, t.location - t.previousLocation);
        if (m.bounce) {
            // The whole step is halved if it would end past a limit: at offset -5 with hi 0, a
            // step of 20 becomes 10 and the offset 5.
            if (offset + delta < lim.lo || offset + delta > lim.hi) delta *= kDragResistance;
            offset += delta;
        } else {
            offset = lim.clamp(offset + delta);
        }
        setOffset(m.dir, *inner_, offset);
        m.barShownFor = 0;
        const double now = director().time();
        m.samples.emplace_back(now, offset);
        while (m.samples.size() > 2 && m.samples.front().first < now - kVelocityWindow) m.samples.pop_front();
    };
    // Shared by lift and cancel. A cancelled drag gets no speed, yet update() still brings an
    // overshoot back.
    auto release = [this](const Touch& t, bool fling) {
        Impl& m = *impl_;
        if (!m.following || t.id != m.touchId) return;
        m.following = false;
        if (!m.dragScroll) return;
        m.dragScroll = false;
        const double now = director().time();
        // The extra sample at release time makes a pause count: after a drag to 30 and a
        // half-second hold, the two samples left both read 30, so the speed is 0.
        m.samples.emplace_back(now, offsetOf(m.dir, *inner_));
        while (m.samples.size() > 2 && m.samples.front().first < now - kVelocityWindow) m.samples.pop_front();
        const double span = m.samples.back().first - m.samples.front().first;
        m.velocity = 0;
        // Samples taken within one frame can share a time, which would divide by zero. Otherwise
        // 30 points over 0.1 s give 300 points/s.
        if (fling && span > 1e-6)
            m.velocity =
                std::clamp(float((m.samples.back().second - m.samples.front().second) / span), -kMaxSpeed, kMaxSpeed);
        // Keeps isScrolling() true between the release and the next update(), which then works out
        // the real state.
        m.moving = true;
    };
    listener->onEnded = [release](const Touch& t) { release(t, true); };
    listener->onCancelled = [release](const Touch& t) { release(t, false); };
    addTouchListener(m.listener);
}

void ScrollView::onExit() {
    impl_->following = false;
    impl_->dragScroll = false;
    Node::onExit();
}

void ScrollView::update(float dt) {
    Impl& m = *impl_;
    const Limits lim = limitsOf(m.dir, contentSize(), innerContainerSize());
    float offset = offsetOf(m.dir, *inner_);
    const float before = offset;
    if (m.autoOn) {
        m.autoTime += dt;
        // The small tolerance absorbs rounding in the summed time, and the last step lands exactly
        // on the target.
        if (m.autoTime >= m.autoDuration - 1e-6) {
            offset = m.autoTo;
            m.autoOn = false;
        } else {
            const float u = float(m.autoTime / m.autoDuration);
            // Cubic ease-out: halfway through the time, 1 - 0.5^3 = 0.875 of the way is done.
            const float e = m.autoEased ? 1 - (1 - u) * (1 - u) * (1 - u) : u;
            offset = m.autoFrom + (m.autoTo - m.autoFrom) * e;
        }
    } else if (!m.following) {
        const float limit = lim.clamp(offset);
        if (offset != limit && !m.bounce) {
            offset = limit;
            m.velocity = 0;
        } else if (offset != limit) {
            const float over = offset - limit;
            // Speed and overshoot with the same sign mean the content is still moving away from
            // the end.
            if (m.velocity * over > 0) {  // still gliding outwards: brake hard
                m.velocity *= std::exp(-kOverscrollFriction * dt);
                if (std::abs(m.velocity) < kStopSpeed) m.velocity = 0;
                offset += m.velocity * dt;
            } else {  // spring back to the end
                m.velocity = 0;
                offset = limit + over * std::exp(-kSpring * dt);
                // The decay alone never quite reaches the end, so moving would stay true and the
                // bar would not fade.
                if (std::abs(offset - limit) < 0.5f) offset = limit;
            }
        } else if (m.velocity != 0) {
            // With bounce on, a glide may cross the end here; the next frame then takes the
            // overshoot branch above.
            offset += m.velocity * dt;
            m.velocity *= std::exp(-kFriction * dt);
            if (std::abs(m.velocity) < kStopSpeed) m.velocity = 0;
            if (!m.bounce && offset != lim.clamp(offset)) {
                offset = lim.clamp(offset);
                m.velocity = 0;
            }
        }
    }
    if (offset != before) setOffset(m.dir, *inner_, offset);
    m.moving = m.velocity != 0 || offset != lim.clamp(offset);
    if (isScrolling() || offset != before) m.barShownFor = 0;
    else m.barShownFor += dt;
}

void ScrollView::visit(Renderer& r, const Affine& parentToWorld) {
    if (!isVisible()) return;
    const Affine toWorld = parentToWorld * nodeToParentTransform();
    const Size view = contentSize();
    // The clip surrounds both the children and the bar, and the pop at the end must use the same z
    // order.
    if (impl_->clip) r.pushClip(globalZOrder(), toWorld.apply(Rect(Vec2(), view)));
    Node::visit(r, parentToWorld);

    // The scroll bar: over the content, along the bottom or right edge, while scrolling.
    const Impl& m = *impl_;
    const Size inner = innerContainerSize();
    const float viewLen = along(m.dir, {view.width, view.height});
    const float innerLen = along(m.dir, {inner.width, inner.height});
    // Full for the hold time, then linear: 0.6 s after the last movement it is 1 - 0.2 / 0.4 =
    // 0.5, and from 0.8 s on nothing is drawn.
    const float fade = m.barShownFor <= kBarHold ? 1 : 1 - (m.barShownFor - kBarHold) / kBarFade;
    // Content longer than the view also means lim.hi - lim.lo is above zero, which the division
    // for f needs.
    if (m.bar && innerLen > viewLen && fade > 0 && viewLen > 2 * kBarMargin) {
        const Limits lim = limitsOf(m.dir, view, inner);
        const float track = viewLen - 2 * kBarMargin;
        // The bar's share of the track equals the view's share of the content: a track of 200 in a
        // view of 208 over 1000 gives 41.6. Over 4000 it would be 10.4 and is raised to 24. The
        // inner min keeps the bounds in order on a very short track.
        const float len = std::clamp(track * viewLen / innerLen, std::min(kBarMinLength, track), track);
        // Clamped, so the bar stays within its track while the content is pulled past an end.
        const float offset = lim.clamp(offsetOf(m.dir, *inner_));
        // 0 at the start end (left / top), 1 at the other.
        const float f = m.dir == ScrollDirection::Horizontal ? (lim.hi - offset) / (lim.hi - lim.lo)
                                                             : (offset - lim.lo) / (lim.hi - lim.lo);
        const float at = kBarMargin + f * (track - len);
        // y points up, so the vertical bar's distance from the top is turned into a bottom edge.
        const Rect bar = m.dir == ScrollDirection::Horizontal ? Rect(at, kBarMargin, len, kBarThickness)
                                                              : Rect(view.width - kBarMargin - kBarThickness,
                                                                     view.height - at - len, kBarThickness, len);
        const auto alpha = std::uint8_t(std::lround(float(opacity()) * fade));
        const Quad q = detail::rectQuad(bar, toWorld, detail::premultiplied(kBarColor, alpha));
        r.drawQuads(nullptr, BlendFunc::premultiplied(), globalZOrder(), &q, 1);
    }
    if (impl_->clip) r.popClip(globalZOrder());
}

}  // namespace e2d
