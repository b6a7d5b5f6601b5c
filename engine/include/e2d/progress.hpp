// Bar-type progress timer over a sprite.
#pragma once

#include "e2d/sprite.hpp"

namespace e2d {

// Shows the part of its sprite's picture uncovered by the percentage (0..100). With
// midpoint (0, 0) and bar change rate (1, 0) the picture is uncovered from the left edge
// to the right as the percentage grows.
class ProgressTimer : public Node {
public:
    static Ptr<ProgressTimer> create(Ptr<Sprite> sprite);
    void setMidpoint(Vec2 m);
    void setBarChangeRate(Vec2 r);
    void setPercentage(float p);
    float percentage() const { return percent_; }
    Sprite* sprite() const { return sprite_.get(); }

    void draw(Renderer& r, const Affine& nodeToWorld) override;
    const char* typeName() const override { return "ProgressTimer"; }
    void dump(NodeDump& into) const override;

protected:
    ProgressTimer();
    Ptr<Sprite> sprite_;
    Vec2 midpoint_{0.5f, 0.5f};
    Vec2 rate_{1, 1};
    float percent_ = 0;
};

}  // namespace e2d
