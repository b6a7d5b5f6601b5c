// Sprites: a picture drawn as one quad.
#include "e2d/sprite.hpp"

#include <nlohmann/json.hpp>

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
    const Color4B c{std::uint8_t((color_.r * a + 127) / 255), std::uint8_t((color_.g * a + 127) / 255),
                    std::uint8_t((color_.b * a + 127) / 255), std::uint8_t(a)};
    // Picture rows are stored top row first, so v = 0 is the top edge; render targets
    // hold theirs bottom row first and are drawn flipped.
    const float vTop = flipY_ ? 1.0f : 0.0f, vBottom = flipY_ ? 0.0f : 1.0f;
    Quad q;
    if (detail::pictureQuad(*texture_, Rect(Vec2(), contentSize()), 0, vTop, 1, vBottom, nodeToWorld, c, q))
        r.drawQuads(detail::drawnTexture(texture_.get()), blend_, globalZOrder(), &q, 1);
}

void Sprite::dump(nlohmann::json& out) const {
    Node::dump(out);
    out["image"] = file_;
}

}  // namespace e2d
