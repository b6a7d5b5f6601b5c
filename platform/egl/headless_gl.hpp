// A GLES2 context with no display at all (EGL on Mesa's surfaceless platform). Its
// "window" is a framebuffer object of a fixed size, bound while the context is current.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace hdk::egl {

class HeadlessGl {
public:
    // Makes the context current with the window framebuffer bound. Returns null with
    // the reason in `error` when no EGL display or context can be had.
    static std::unique_ptr<HeadlessGl> create(int width, int height, std::string& error);
    ~HeadlessGl();
    HeadlessGl(const HeadlessGl&) = delete;
    HeadlessGl& operator=(const HeadlessGl&) = delete;

    int width() const { return width_; }
    int height() const { return height_; }
    // Makes the context current on the calling thread, or releases it there (so that a
    // render thread can take it).
    void makeCurrent() const;
    void release() const;
    // Writes the window as an opaque PNG, as a screen would show it.
    bool writePng(const std::string& path, std::string& error) const;

private:
    HeadlessGl() = default;
    struct Egl;
    std::unique_ptr<Egl> egl_;
    unsigned fbo_ = 0, color_ = 0;
    int width_ = 0, height_ = 0;
};

}  // namespace hdk::egl
