// UI widgets: buttons and scroll views.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "e2d/input.hpp"
#include "e2d/sprite.hpp"

namespace e2d {

// A picture button. Its handler receives the sender and the phase: Began when a touch
// lands on it, Moved for each move of that touch, then Ended for a release inside the
// button, or Cancelled for a release outside, a cancelled touch, or a drag that an
// enclosing scroll view takes over. Hit test: the button's bounding box in world space
// (and, inside a clipping scroll view, the visible part of it). It claims touches that
// begin on it while it is enabled, in the running scene, and it and all its ancestors
// are visible; only the topmost button that claims a touch gets it (its listener is
// exclusive), while other listeners, a scroll view's among them, still get it. While
// pressed it shows its pressed picture (when it has one) and, with the pressed action on,
// is zoomed by 1 + zoomScale.
class Button : public Sprite {
public:
    using Handler = std::function<void(Button* sender, TouchPhase phase)>;
    static Ptr<Button> create(const std::string& normal, const std::string& pressed = "");
    void setHandler(Handler h) { handler_ = std::move(h); }
    void setPressedActionEnabled(bool on) { zoomOnPress_ = on; }  // zoom while pressed
    void setEnabled(bool on) { enabled_ = on; }
    bool isEnabled() const { return enabled_; }
    bool isHighlighted() const { return pressed_; }
    // Whether a touch at this world point would land on the button.
    bool hitTest(Vec2 world) const;

    void onEnter() override;
    void onExit() override;
    const char* typeName() const override { return "Button"; }

protected:
    Button();
    bool canTouch() const;
    bool scrollTookOver(const Touch& t) const;
    void setLook(bool pressed);
    void finish(TouchPhase phase);
    Handler handler_;
    std::string normal_, pressedFile_;
    bool zoomOnPress_ = false, enabled_ = true, pressed_ = false;
    bool tracking_ = false;  // a touch that began on the button is still going
    bool zoomed_ = false;
    static constexpr float kZoomScale = 0.1f;  // how much larger a pressed button grows
    float baseScaleX_ = 1, baseScaleY_ = 1;
    Ptr<TouchListener> listener_;
};

enum class ScrollDirection { Horizontal, Vertical };

// A clipped view onto a larger inner container, scrolled by dragging with inertia and
// bounce. The view's size is its content size. A horizontal container starts at its
// left end (x = 0), a vertical one at its top end (y = view height - container height).
//
// Touch hand-over: a touch that begins inside the view is followed by the view and by
// any button under it. Once that touch has moved more than kScrollThreshold points along
// the scroll axis from where it began, it is a scroll: the view moves with it and buttons
// inside (which ask isScrollingTouch) see Cancelled, never Ended. The test depends only
// on the touch, so it does not matter which listener hears a move first.
class ScrollView : public Node {
public:
    static constexpr float kScrollThreshold = 10;
    static Ptr<ScrollView> create();
    void setDirection(ScrollDirection d);
    void setViewSize(Size s) { setContentSize(s); }
    void setContentSize(Size s) override;
    void setInnerContainerSize(Size s);
    Size innerContainerSize() const;
    Node* innerContainer() const { return inner_.get(); }
    void setBounceEnabled(bool on);     // off by default
    void setScrollBarEnabled(bool on);  // on by default; shown while scrolling
    void setClippingEnabled(bool on);   // on by default
    bool isClippingEnabled() const;
    // Glide to the start (left/top) or end (right/bottom) over `seconds`, slowing down
    // towards the end when attenuated (else at a constant speed); 0 s jumps there. Each
    // applies to a view of its own direction only.
    void scrollToLeft(float seconds, bool attenuated = true);
    void scrollToRight(float seconds, bool attenuated = true);
    void scrollToTop(float seconds, bool attenuated = true);
    void scrollToBottom(float seconds, bool attenuated = true);
    // On by default: a finger that touches the view stops a glide to an end where it is.
    // Off: a tap, or a finger held still, lets the glide go on; a drag still takes over.
    void setTapsStopGlides(bool on);
    // Adds to the inner container.
    void addItem(Ptr<Node> child, int z = 0);

    // True when `t` is the touch this view follows and it has become a scroll.
    bool isScrollingTouch(const Touch& t) const;
    // Dragged past the threshold, gliding, bouncing back or scrolling to an end.
    bool isScrolling() const;
    // The view's rectangle in world space (what it clips to).
    Rect viewRectInWorld() const;

    void onEnter() override;
    void onExit() override;
    void update(float dt) override;
    void visit(Renderer& r, const Affine& parentToWorld) override;
    const char* typeName() const override { return "ScrollView"; }

protected:
    ScrollView();
    struct Impl;
    Ptr<Node> inner_;
    std::unique_ptr<Impl> impl_;

public:
    ~ScrollView() override;
};

}  // namespace e2d
