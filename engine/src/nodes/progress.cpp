/*
 * Draws a sprite's picture as one quad, cut to the share that a percentage uncovers. The sprite
 * serves only as a source: draw() reads its texture, colour, opacity and blend each time, so later
 * changes to them show, while the size is copied once, in create(). The setters clamp to the
 * ranges draw() counts on.
 */
#include "e2d/progress.hpp"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "e2d/debug.hpp"
#include "e2d/renderer.hpp"
#include "quad_util.hpp"

namespace e2d {

ProgressTimer::ProgressTimer() { setAnchorPoint({0.5f, 0.5f}); }

Ptr<ProgressTimer> ProgressTimer::create(Ptr<Sprite> sprite) {
    Ptr<ProgressTimer> p(new ProgressTimer);
    if (!sprite) {
        log("ProgressTimer: no sprite given; it draws nothing");
        return p;
    }
    p->sprite_ = std::move(sprite);
    p->setContentSize(p->sprite_->contentSize());
    return p;
}

void ProgressTimer::setMidpoint(Vec2 m) { midpoint_ = {std::clamp(m.x, 0.0f, 1.0f), std::clamp(m.y, 0.0f, 1.0f)}; }

void ProgressTimer::setBarChangeRate(Vec2 r) { rate_ = {std::clamp(r.x, 0.0f, 1.0f), std::clamp(r.y, 0.0f, 1.0f)}; }

// std::clamp would let NaN through, and the percent_ <= 0 test in draw() would not stop it.
void ProgressTimer::setPercentage(float p) { percent_ = std::clamp(std::isnan(p) ? 0.0f : p, 0.0f, 100.0f); }

void ProgressTimer::draw(Renderer& r, const Affine& nodeToWorld) {
    if (!sprite_ || !sprite_->texture() || percent_ <= 0) return;
    // Along each axis the uncovered share grows with the percentage at that axis's rate
    // (rate 0: always whole) and spreads out from the midpoint.
    const float shown = percent_ / 100;
    // At 25 percent, rate (1, 0) and midpoint (0.5, 0.5), fx is 0.25 and x0 is 0.375: the middle
    // quarter shows, at full height.
    const float fx = 1 - rate_.x * (1 - shown), fy = 1 - rate_.y * (1 - shown);
    const float x0 = midpoint_.x * (1 - fx), y0 = midpoint_.y * (1 - fy);
    const Size s = contentSize();
    const Color4B c = sprite_->color();
    const auto alpha = std::uint8_t((unsigned(sprite_->opacity()) * opacity() + 127) / 255);
    // The texture's top row is v = 0, so local height fraction y is v = 1 - y.
    Quad q;
    // False when a packed picture stores nothing within this share; q is then left unfilled.
    if (detail::pictureQuad(*sprite_->texture(), Rect(x0 * s.width, y0 * s.height, fx * s.width, fy * s.height), x0,
                            1 - (y0 + fy), x0 + fx, 1 - y0, nodeToWorld,
                            detail::premultiplied({c.r, c.g, c.b, 255}, alpha), q))
        r.drawQuads(detail::drawnTexture(sprite_->texture()), sprite_->blendFunc(), globalZOrder(), &q, 1);
}

void ProgressTimer::dump(NodeDump& into) const {
    Node::dump(into);
    into.fields["percent"] = percent_;
    if (sprite_ && !sprite_->file().empty()) into.fields["image"] = sprite_->file();
}

}  // namespace e2d
