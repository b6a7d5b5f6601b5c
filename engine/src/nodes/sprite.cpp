// Sprites: a picture drawn as one quad.
#include "e2d/sprite.hpp"

#include <nlohmann/json.hpp>

#include "e2d/debug.hpp"
#include "e2d/director.hpp"
#include "e2d/renderer.hpp"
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
    static const std::vector<MeshPart> whole;
    const std::vector<MeshPart>& mesh = flipY_ || !meshed_ ? whole : texture_->mesh();
    Quad q;
    if (mesh.empty()) {
        if (detail::pictureQuad(*texture_, Rect(Vec2(), contentSize()), 0, vTop, 1, vBottom, nodeToWorld, c, q))
            r.drawQuads(drawn, blend_, globalZOrder(), &q, 1);
        return;
    }
    // Only where the picture shows; its opaque parts replace what is behind them when
    // nothing fades them (the same pixels, without reading the screen). The parts do not
    // overlap, so the opaque ones go first, in one command, and the rest in another.
    const bool replaces = c.a == 255 && (blend_ == BlendFunc::premultiplied() || blend_ == BlendFunc::straight());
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

void Sprite::dump(NodeDump& into) const {
    Node::dump(into);
    into.fields["image"] = file_;
}

}  // namespace e2d
