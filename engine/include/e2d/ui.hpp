// UI widgets: buttons and scroll views.
#pragma once

#include <functional>
#include <string>

#include "e2d/input.hpp"
#include "e2d/sprite.hpp"

namespace e2d {

// A picture button. Its handler receives the sender and the phase; Ended only for a
// release inside the button (a release outside is Cancelled). Hit test: the button's
// bounding box in world space. It claims touches that begin on it while it is visible,
// enabled and all its ancestors are visible.
class Button : public Sprite {
public:
    using Handler = std::function<void(Button* sender, TouchPhase phase)>;
    static Ptr<Button> create(const std::string& normal, const std::string& pressed = "");
    void setHandler(Handler h) { handler_ = std::move(h); }
    void setPressedActionEnabled(bool on) { zoomOnPress_ = on; }  // zoom while pressed
    void setZoomScale(float s) { zoomScale_ = s; }
    void setEnabled(bool on) { enabled_ = on; }
    bool isEnabled() const { return enabled_; }
    bool isHighlighted() const { return pressed_; }

    void onEnter() override;
    const char* typeName() const override { return "Button"; }

protected:
    Button();
    Handler handler_;
    std::string normal_, pressedFile_;
    bool zoomOnPress_ = false, enabled_ = true, pressed_ = false;
    float zoomScale_ = 0.1f;
    float baseScaleX_ = 1, baseScaleY_ = 1;
};

enum class ScrollDirection { Horizontal, Vertical };

// A clipped view onto a larger inner container, scrolled by dragging with inertia and
// bounce. A touch that moves more than a small threshold becomes a scroll and is taken
// away from any button inside (the button sees Cancelled, never Ended).
class ScrollView : public Node {
public:
    static Ptr<ScrollView> create();
    void setDirection(ScrollDirection d);
    void setViewSize(Size s);  // = content size of the view
    void setInnerContainerSize(Size s);
    Node* innerContainer() const { return inner_.get(); }
    void setBounceEnabled(bool on);
    void setScrollBarEnabled(bool on);
    void setClippingEnabled(bool on);
    // Glide to the start (left/top) or end (right/bottom) over `seconds`, slowing down.
    void scrollToLeft(float seconds, bool attenuated = true);
    void scrollToRight(float seconds, bool attenuated = true);
    void scrollToTop(float seconds, bool attenuated = true);
    void scrollToBottom(float seconds, bool attenuated = true);
    // Adds to the inner container.
    void addItem(Node* child, int z = 0);

    void update(float dt) override;
    void visit(Renderer& r, const Affine& parentToWorld) override;
    const char* typeName() const override { return "ScrollView"; }

protected:
    ScrollView();
    struct Impl;
    Ptr<Node> inner_;
    Impl* impl_ = nullptr;  // owned
public:
    ~ScrollView() override;
};

}  // namespace e2d
