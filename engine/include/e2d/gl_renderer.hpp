// The GLES 2.0 renderer. The platform makes a GL context current (an SDL window or a
// headless EGL context) and then creates the renderer in it; the renderer draws onto
// the framebuffer bound at that moment (0 for a window, the platform's own framebuffer
// object headless). It never asks GL for state while drawing, so a threaded GL driver
// never has to stop and catch up.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "e2d/renderer.hpp"

namespace e2d {

class GlRenderer : public Renderer {
public:
    // The window's framebuffer changed size; the design space is stretched onto it.
    virtual void resize(Size framebufferPixels) = 0;
    virtual Size framebufferSize() const = 0;
    // RGBA8 of the window framebuffer as it is now, top row first (image order).
    virtual std::vector<std::uint8_t> readPixels() const = 0;
};

// Needs a current GLES2 context. `design` is the space the scene is laid out in; it is
// mapped onto the whole framebuffer (exact fit).
std::unique_ptr<GlRenderer> makeGlRenderer(Size framebufferPixels, Size design);

}  // namespace e2d
