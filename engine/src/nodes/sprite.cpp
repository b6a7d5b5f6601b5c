// Sprites: a picture drawn as one quad.
#include "e2d/sprite.hpp"

#include <nlohmann/json.hpp>

#include "e2d/debug.hpp"
#include "e2d/director.hpp"
#include "e2d/renderer.hpp"
#include "nodes/picture_mesh.hpp"
#include "nodes/quad_util.hpp"

namespace e2d {

Ptr<Sprite> Sprite::create(const std::string& file) {
    Ptr<Sprite> s(new Sprite);
    s->setTexture(file);
    return s;
}

Ptr<Sprite> Sprite::createWithTexture(Ptr<Texture> t) {
    Ptr<Sprite> s(new Sprite);
    s->setTexture(std::move(t));
    return s;
}

Sprite::Sprite() { setAnchorPoint({0.5f, 0.5f}); }

void Sprite::setTexture(const std::string& file) {
    if (texture_ && file == file_) return;
    texture_ = Director::get().textures().get(file);
    file_ = file;
    setContentSize(texture_->size());
}

void Sprite::setTexture(Ptr<Texture> t) {
    texture_ = std::move(t);
    file_ = texture_ ? texture_->name() : std::string();
    setContentSize(texture_ ? texture_->size() : Size());
}

void Sprite::draw(Renderer& r, const Affine& nodeToWorld) {
    if (!texture_) return;
    const unsigned a = opacity();
    // Premultiplied unless the picture is drawn straight.
    const unsigned k = blend_ == BlendFunc::straight() ? 255 : a;
    const Color4B c{std::uint8_t((color_.r * k + 127) / 255), std::uint8_t((color_.g * k + 127) / 255),
                    std::uint8_t((color_.b * k + 127) / 255), std::uint8_t(a)};
    // Picture rows are stored top row first, so v = 0 is the top edge; render targets
    // hold theirs bottom row first and are drawn flipped.
    const float vTop = flipY_ ? 1.0f : 0.0f, vBottom = flipY_ ? 0.0f : 1.0f;
    Texture* drawn = detail::drawnTexture(texture_.get());
    if (blend_ == BlendFunc::straight() && c.r == 255 && c.g == 255 && c.b == 255 && !flipY_ && !texture_->page()) {
        drawParts(r, nodeToWorld, c);
        return;
    }
    static const std::vector<MeshPart> whole;
    const std::vector<MeshPart>& mesh = flipY_ || !meshed_ ? whole : texture_->mesh();
    const bool replaces = c.a == 255 && (blend_ == BlendFunc::premultiplied() || blend_ == BlendFunc::straight());
    if (replaces && !flipY_ && meshed_) {
        // What the picture hides behind it need not be drawn.
        static std::vector<Quad> solid;  // drawing happens on one thread: storage kept
        solid.clear();
        for (const SolidRect& s : texture_->solid())
            solid.push_back(detail::meshQuad(*texture_, {s.top, s.bottom, s.left, s.right, s.left, s.right, true},
                                             contentSize(), nodeToWorld, c));
        if (!solid.empty()) r.covers(solid.data(), solid.size());
    }
    Quad q;
    if (mesh.empty()) {
        if (detail::pictureQuad(*texture_, Rect(Vec2(), contentSize()), 0, vTop, 1, vBottom, nodeToWorld, c, q))
            r.drawQuads(drawn, blend_, globalZOrder(), &q, 1);
        return;
    }
    // Only where the picture shows; its opaque parts replace what is behind them when
    // nothing fades them (the same pixels, without reading the screen). The parts do not
    // overlap, so the opaque ones go first, in one command, and the rest in another.
    static std::vector<Quad> parts;  // drawing happens on one thread: storage kept
    parts.clear();
    std::size_t opaque = 0;
    for (int pass = replaces ? 0 : 1; pass < 2; ++pass)
        for (const MeshPart& p : mesh) {
            if (replaces && p.opaque != (pass == 0)) continue;
            if (p.bottom <= p.top) continue;  // a picture clear throughout
            parts.push_back(detail::meshQuad(*texture_, p, contentSize(), nodeToWorld, c));
            opaque += pass == 0;
        }
    if (opaque) r.drawQuads(drawn, BlendFunc::replace(), globalZOrder(), parts.data(), opaque);
    if (parts.size() > opaque) r.drawQuads(drawn, blend_, globalZOrder(), parts.data() + opaque, parts.size() - opaque);
}

// A picture of its own, straight and untinted, is drawn sampled where each pixel lies:
// only its hull is shaded, and the pixels are those of its whole rectangle. Drawn whole,
// it reaches past each border (see kPastBorder).
void Sprite::drawParts(Renderer& r, const Affine& nodeToWorld, Color4B c) {
    Quad whole;
    if (!detail::pictureQuad(*texture_, Rect(Vec2(), contentSize()), 0, 0, 1, 1, nodeToWorld, c, whole)) return;
    const float w = float(texture_->width()), h = float(texture_->height()), past = detail::kPastBorder;
    const MeshPart* hull = meshed_ ? texture_->hull() : nullptr;
    const MeshPart p = hull ? *hull : MeshPart{-past, h + past, -past, w + past, -past, w + past, false};
    if (p.bottom <= p.top) return;  // clear throughout
    const float corners[4][2] = {
        {p.bottomLeft, p.bottom}, {p.bottomRight, p.bottom}, {p.topLeft, p.top}, {p.topRight, p.top}};
    Quad part;
    for (int i = 0; i < 4; ++i) {
        const Vec2 at = nodeToWorld.apply(
            Vec2(corners[i][0] / w * contentSize().width, (h - corners[i][1]) / h * contentSize().height));
        part.v[i] = Vertex{at.x, at.y, 0, 0, c};
    }
    r.drawPictureParts(detail::drawnTexture(texture_.get()), blend_, globalZOrder(), whole, &part, 1);
}

void Sprite::dump(NodeDump& into) const {
    Node::dump(into);
    into.fields["image"] = file_;
}

}  // namespace e2d
