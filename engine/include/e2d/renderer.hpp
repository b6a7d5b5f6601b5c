// What nodes draw through. The engine core records into this interface; the GLES2
// renderer (engine/src/gl) implements it. Headless runs without a GL context have no
// renderer at all: nothing is drawn and everything else behaves the same.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>

#include "e2d/base.hpp"
#include "e2d/texture.hpp"

namespace e2d {

// One corner of a quad: world position in design points, texture coordinate, and a
// premultiplied colour (opacity already folded in).
struct Vertex {
    float x = 0, y = 0;
    float u = 0, v = 0;
    Color4B color;
};
// Corners in the order bottom-left, bottom-right, top-left, top-right.
struct Quad {
    Vertex v[4];
};

class Renderer {
public:
    virtual ~Renderer() = default;

    // The director brackets each frame: clear the window, then (after the scene has been
    // visited) sort, batch and draw everything queued onto the window's framebuffer.
    // Clear colours are straight alpha (the renderer premultiplies them).
    virtual void beginFrame(Color4F clear) = 0;
    virtual void endFrame() = 0;

    // Queues quads. Commands are drawn sorted by global z-order (stable: equal global z
    // keeps submission order, which is the scene graph's drawing order), batched by
    // texture and blend function. A null texture draws solid colour.
    virtual void drawQuads(Texture* texture, BlendFunc blend, float globalZ, const Quad* quads, std::size_t count) = 0;
    // Clipping to a world rectangle for what is queued between push and pop, wherever
    // its global z sorts it; nested clips intersect.
    virtual void pushClip(float globalZ, const Rect& world) = 0;
    virtual void popClip(float globalZ) = 0;

    // Draws at once into `target` (made by Texture::makeTarget): clears it first when
    // `clear` is given, runs `draw` (which queues quads as usual), and flushes, so the
    // target holds the result when this returns. Coordinates inside are the target's
    // own points (origin bottom left), one point per pixel.
    virtual void renderToTexture(Texture& target, std::optional<Color4F> clear,
                                 const std::function<void(Renderer&)>& draw) = 0;

    // Readies a picture ahead of its first draw; a renderer may spread the work over the
    // frames before that draw. One that uploads on first draw needs to do nothing.
    virtual void prepare(Texture&) {}

    // Frame statistics for benchmarks.
    virtual std::size_t drawCallsLastFrame() const = 0;
};

}  // namespace e2d
