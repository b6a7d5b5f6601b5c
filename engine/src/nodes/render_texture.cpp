#include "e2d/render_texture.hpp"

#include "e2d/director.hpp"
#include "e2d/renderer.hpp"
#include "quad_util.hpp"

namespace e2d {

RenderTexture::RenderTexture() { setAnchorPoint({0.5f, 0.5f}); }

Ptr<RenderTexture> RenderTexture::create(int width, int height) {
    Ptr<RenderTexture> rt(new RenderTexture);
    rt->texture_ = Texture::makeTarget(width, height, "RenderTexture");
    rt->setContentSize(rt->texture_->size());
    return rt;
}

void RenderTexture::begin(std::optional<Color4F> clear) {
    clear_ = clear;
    queued_.clear();
    open_ = true;
}

void RenderTexture::drawNode(Node& n) {
    if (open_) queued_.emplace_back(&n);
}

void RenderTexture::end() {
    if (!open_) return;
    open_ = false;
    // Without a GL context (headless without EGL) there is nothing to draw into; the
    // game goes on the same.
    Renderer* r = Director::exists() ? director().renderer() : nullptr;
    if (r) {
        r->renderToTexture(*texture_, clear_, [this](Renderer& into) {
            for (const Ptr<Node>& n : queued_) n->visit(into, Affine::identity());
        });
    }
    queued_.clear();
}

void RenderTexture::draw(Renderer& r, const Affine& nodeToWorld) {
    const Size s = contentSize();
    Quad q = detail::rectQuad(Rect(0, 0, s.width, s.height), nodeToWorld, detail::premultiplied({}, opacity()));
    // GL stores the target with its bottom row first.
    for (Vertex& v : q.v) v.v = 1 - v.v;
    r.drawQuads(texture_.get(), BlendFunc::premultiplied(), globalZOrder(), &q, 1);
}

}  // namespace e2d
