// Small helpers shared by the widget nodes that build their own quads.
#pragma once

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
    const Vec2 corners[4] = {{local.minX(), local.minY()}, {local.maxX(), local.minY()},
                             {local.minX(), local.maxY()}, {local.maxX(), local.maxY()}};
    const float uv[4][2] = {{0, 1}, {1, 1}, {0, 0}, {1, 0}};
    Quad q;
    for (int i = 0; i < 4; ++i) {
        const Vec2 w = toWorld.apply(corners[i]);
        q.v[i] = Vertex{w.x, w.y, uv[i][0], uv[i][1], premultipliedColor};
    }
    return q;
}

}  // namespace e2d::detail
