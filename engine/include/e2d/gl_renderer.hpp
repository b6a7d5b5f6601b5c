// The GLES 2.0 renderer. The platform makes a GL context current (an SDL window or a
// headless EGL context) and then creates the renderer in it; the renderer draws onto
// the framebuffer bound at that moment (0 for a window, the platform's own framebuffer
// object headless). It never asks GL for state while drawing, so a threaded GL driver
// never has to stop and catch up.
//
// Each frame is recorded (sorted batches, vertices, clips, render-texture passes,
// texture uploads and deletions) and then played to GL. Inline, the calling thread plays
// it at once. With a render thread, the thread that made the renderer only records: the
// render thread owns the context and plays frame N while frame N+1 is recorded.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "e2d/renderer.hpp"

namespace e2d {

// Who plays the recorded GL commands.
enum class GlThreading { Inline, RenderThread };

// What the renderer needs of the host's context. With a render thread, `release` runs on
// the creating thread and `bind` on the render thread when it starts, and the reverse
// when the renderer is destroyed (so the creator has its context back). `swap` shows a
// finished frame (present() runs it after that frame's commands); empty where nothing
// is shown. `keepsPicture`: the window shows its last picture until it is drawn again (a
// browser's canvas), so an inline renderer plays no frame that would draw exactly what the
// frame before it drew (readPixels reads the framebuffer as the host left it).
struct GlContext {
    std::function<void()> bind, release, swap;
    bool keepsPicture = false;
};

class GlRenderer : public Renderer {
public:
    // Ends the frame on screen: the host's swap, after everything recorded so far. With a
    // render thread this hands the frame over, first waiting for the one before it.
    virtual void present() = 0;
    // Returns when every command recorded so far has been played to GL.
    virtual void finish() = 0;
    // Runs `call` where the context is current, after everything recorded so far (for
    // the host's own reads of the framebuffer, or waiting for the GPU).
    virtual void withContext(const std::function<void()>& call) = 0;
    // The window's framebuffer changed size; the design space is stretched onto it.
    virtual void resize(Size framebufferPixels) = 0;
    virtual Size framebufferSize() const = 0;
    // RGBA8 of the window framebuffer after everything recorded so far, top row first
    // (image order).
    virtual std::vector<std::uint8_t> readPixels() = 0;
    // Bytes of the textures this renderer holds in GL now (RGBA8 pictures and render
    // targets), for benchmarks.
    virtual std::size_t textureBytes() const = 0;

    // The context went (a browser's WebGL context lost, a phone's surface destroyed, a GPU
    // reset), or is about to: every GL object goes with it. Nothing recorded since is
    // played (withContext does nothing, readPixels gives black) until contextRestored(),
    // and no GL call is made meanwhile. The game runs on unchanged.
    virtual void contextLost() = 0;
    // A new context is there (current on this thread, or what `bind` binds now with a
    // render thread): the shaders, buffers and window framebuffer are made again, and every
    // texture as it is next drawn: pictures decoded again from their files, the glyph page
    // and pictures made in memory from their pixels, render targets drawn again from what
    // was drawn into them since their last clear.
    virtual void contextRestored() = 0;
    // Pixels the last frame rasterised, render-texture passes included: the area each
    // quad covers on its target, clipped to the target and its scissor box (clears are
    // not counted). For benchmarks; divided by the window's area, screens' worth.
    virtual double pixelsLastFrame() const = 0;
};

// Needs a current GLES2 context. `design` is the space the scene is laid out in; it is
// mapped onto the whole framebuffer (exact fit).
std::unique_ptr<GlRenderer> makeGlRenderer(Size framebufferPixels, Size design,
                                           GlThreading threading = GlThreading::Inline, GlContext context = {});

}  // namespace e2d
