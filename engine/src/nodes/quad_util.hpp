// Small helpers shared by the widget nodes that build their own quads.
#pragma once

#include <algorithm>
#include <cstdint>

#include "e2d/renderer.hpp"

namespace e2d::detail {

// A straight-alpha colour with the node's opacity folded in, premultiplied, as the
// renderer expects vertex colours.
inline Color4B premultiplied(Color4B c, std::uint8_t opacity) {
    const unsigned a = (unsigned(c.a) * opacity + 127) / 255;
    auto mul = [a](std::uint8_t v) { return std::uint8_t((unsigned(v) * a + 127) / 255); };
    return {mul(c.r), mul(c.g), mul(c.b), std::uint8_t(a)};
}

// The quad covering `local` (node space) through `toWorld`, the whole texture mapped
// onto it with the picture's top row at the top edge.
inline Quad rectQuad(const Rect& local, const Affine& toWorld, Color4B premultipliedColor) {
    const Vec2 corners[4] = {{local.minX(), local.minY()},
                             {local.maxX(), local.minY()},
                             {local.minX(), local.maxY()},
                             {local.maxX(), local.maxY()}};
    const float uv[4][2] = {{0, 1}, {1, 1}, {0, 0}, {1, 0}};
    Quad q;
    for (int i = 0; i < 4; ++i) {
        const Vec2 w = toWorld.apply(corners[i]);
        q.v[i] = Vertex{w.x, w.y, uv[i][0], uv[i][1], premultipliedColor};
    }
    return q;
}

// The quad showing the share [u0, u1] x [v0, v1] of picture `t` (texture coordinates of
// the picture itself, v = 0 at its top row; u0 at local's left, v0 at its top) on `local`,
// in the coordinates of the texture it is drawn from, t.page() when t is packed. A packed
// picture's quad is cut down to the part its page stores (the rest is clear, so nothing is
// lost); false when none of the share is stored.
inline bool pictureQuad(const Texture& t, Rect local, float u0, float v0, float u1, float v1, const Affine& toWorld,
                        Color4B premultipliedColor, Quad& out) {
    if (const Texture* page = t.page()) {
        // Narrows [a0, a1] (at the local edges lo and lo + len) to the stored [s0, s1].
        auto cut = [](float& a0, float& a1, float& lo, float& len, float s0, float s1) {
            if (a0 == a1) return a0 >= s0 && a0 <= s1;
            const float f0 = (s0 - a0) / (a1 - a0), f1 = (s1 - a0) / (a1 - a0);
            const float from = std::max(0.0f, std::min(f0, f1)), to = std::min(1.0f, std::max(f0, f1));
            if (from >= to) return false;
            const float b0 = a0 + (a1 - a0) * from, b1 = a0 + (a1 - a0) * to;
            lo += len * from;
            len *= to - from;
            a0 = b0;
            a1 = b1;
            return true;
        };
        const float w = float(t.width()), h = float(t.height());
        const Rect& in = t.inner();
        float left = local.minX(), width = local.size.width, top = 0, height = local.size.height;
        if (!cut(u0, u1, left, width, in.minX() / w, in.maxX() / w)) return false;
        if (!cut(v0, v1, top, height, in.minY() / h, in.maxY() / h)) return false;
        local = Rect(left, local.maxY() - top - height, width, height);
        // Picture coordinates to the page's: the stored part sits at atInPage().
        const float pw = float(page->width()), ph = float(page->height());
        const Vec2 at = t.atInPage();
        auto pu = [&](float u) { return (at.x + u * w - in.minX()) / pw; };
        auto pv = [&](float v) { return (at.y + v * h - in.minY()) / ph; };
        u0 = pu(u0);
        u1 = pu(u1);
        v0 = pv(v0);
        v1 = pv(v1);
    }
    const Vec2 corners[4] = {{local.minX(), local.minY()},
                             {local.maxX(), local.minY()},
                             {local.minX(), local.maxY()},
                             {local.maxX(), local.maxY()}};
    const float uv[4][2] = {{u0, v1}, {u1, v1}, {u0, v0}, {u1, v0}};
    for (int i = 0; i < 4; ++i) {
        const Vec2 p = toWorld.apply(corners[i]);
        out.v[i] = Vertex{p.x, p.y, uv[i][0], uv[i][1], premultipliedColor};
    }
    return true;
}

// The quad of a part of picture `t`'s mesh, the picture stretched over `content` (node
// space, origin at its bottom left), in the coordinates of the texture it is drawn from.
inline Quad meshQuad(const Texture& t, const MeshPart& p, Size content, const Affine& toWorld,
                     Color4B premultipliedColor) {
    const float w = float(t.width()), h = float(t.height());
    const Texture* page = t.page();
    // Picture pixels to the drawn texture's: a packed picture's stored part sits at atInPage().
    const float pw = page ? float(page->width()) : w, ph = page ? float(page->height()) : h;
    const Vec2 shift = page ? t.atInPage() - t.inner().origin : Vec2();
    const float corners[4][2] = {
        {p.bottomLeft, p.bottom}, {p.bottomRight, p.bottom}, {p.topLeft, p.top}, {p.topRight, p.top}};
    // A page stores only the picture's inner part, where all its colour lies: a mesh
    // reaching past it (along a border the colour reaches) is cut to it, as the whole
    // quad is.
    const Rect in = page ? t.inner() : Rect(0, 0, w, h);
    Quad q;
    for (int i = 0; i < 4; ++i) {
        const float x = std::clamp(corners[i][0], in.minX(), in.maxX());
        const float y = std::clamp(corners[i][1], in.minY(), in.maxY());
        // So that the picture's own corners come out exactly as its whole quad's.
        const Vec2 at = toWorld.apply(Vec2(x / w * content.width, (h - y) / h * content.height));
        q.v[i] = Vertex{at.x, at.y, (shift.x + x) / pw, (shift.y + y) / ph, premultipliedColor};
    }
    return q;
}

// The texture a picture's quads are drawn from.
inline Texture* drawnTexture(Texture* t) { return t && t->page() ? t->page() : t; }

}  // namespace e2d::detail
