// A fresh director drawing through the GLES2 renderer into a headless 1136x640
// framebuffer, with small PNG pictures written into a temporary asset folder.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "e2d/director.hpp"
#include "e2d/gl_renderer.hpp"
#include "e2d/sprite.hpp"
#include "egl/headless_gl.hpp"
#include "png/png_file.hpp"
#include "trace.hpp"

namespace render_test {

struct Rgba {
    int r, g, b, a;
};

inline std::ostream& operator<<(std::ostream& o, const Rgba& c) {
    return o << "(" << c.r << "," << c.g << "," << c.b << "," << c.a << ")";
}

// Straight-alpha picture filled by a function of the pixel (x right, y down as in the file).
inline void writePicture(const std::filesystem::path& file, int w, int h, const std::function<Rgba(int, int)>& at) {
    std::vector<std::uint8_t> px(std::size_t(w) * h * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const Rgba c = at(x, y);
            std::uint8_t* p = &px[std::size_t(y * w + x) * 4];
            p[0] = std::uint8_t(c.r), p[1] = std::uint8_t(c.g), p[2] = std::uint8_t(c.b), p[3] = std::uint8_t(c.a);
        }
    std::string error;
    ASSERT_TRUE(hdk::png::writePng(file.string(), w, h, px.data(), error)) << error;
}

class RenderTest : public ::testing::Test {
protected:
    static constexpr int kW = 1136, kH = 640;

    void SetUp() override { open(kW, kH); }

    // A headless window of w x h pixels showing the 1136x640 design space, and a director
    // drawing into it.
    void open(int w, int h) {
        std::string error;
        gl_ = hdk::egl::HeadlessGl::create(w, h, error);
        if (!gl_) GTEST_SKIP() << "no headless GL (" << error << "); pixel tests need EGL on Mesa";
        fbW_ = w, fbH_ = h;
        assets_ =
            std::filesystem::temp_directory_path() / ("hdk-render-" + std::to_string(::getpid()) + "-" +
                                                      ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(assets_);
        renderer_ = makeRenderer(w, h);
        e2d::Services s;
        s.assetDir = assets_.string();
        s.trace = &trace_;
        e2d::Director& d = e2d::Director::start(std::move(s));
        d.setRenderer(renderer_.get());
        auto view = std::make_unique<e2d::View>(e2d::Size(float(w), float(h)));
        view->setDesignResolution(e2d::Size(kW, kH));
        d.setView(std::move(view));
    }

    // Inline, or (the suite run again as "render_thread.*") with a render thread that
    // takes the context: every pixel must come out the same.
    std::unique_ptr<e2d::GlRenderer> makeRenderer(int w, int h) {
        if (!threaded()) return e2d::makeGlRenderer(e2d::Size(float(w), float(h)), e2d::Size(kW, kH));
        // The context of the moment: a lost one is replaced by a new one (loseContext).
        return e2d::makeGlRenderer(e2d::Size(float(w), float(h)), e2d::Size(kW, kH), e2d::GlThreading::RenderThread,
                                   {[this] { gl_->makeCurrent(); }, [this] { gl_->release(); }, {}});
    }
    bool threaded() const {
        const char* t = std::getenv("HDK_RENDER_THREAD");
        return t && std::string(t) == "1";
    }

    // The context goes, with every GL object in it, and a new one of the same size comes,
    // as when a phone's surface is destroyed and made again.
    void loseContext() {
        renderer_->contextLost();
        gl_.reset();
        std::string error;
        gl_ = hdk::egl::HeadlessGl::create(fbW_, fbH_, error);
        ASSERT_TRUE(gl_) << error;
        if (threaded()) gl_->release();  // the render thread takes it
        renderer_->contextRestored();
    }

    void TearDown() override {
        if (!gl_) return;
        e2d::Director::shutdown();
        renderer_.reset();
        gl_.reset();
        std::filesystem::remove_all(assets_);
    }

    std::string picture(const std::string& name, int w, int h, const std::function<Rgba(int, int)>& at) {
        writePicture(assets_ / name, w, h, at);
        return name;
    }

    // Runs one frame of the director and reads the window back.
    void frame() {
        e2d::director().runFrame(1.0 / 60);
        pixels_ = renderer_->readPixels();
    }

    // The framebuffer pixel x, y counted from the bottom left.
    Rgba pixel(int x, int y) const {
        const std::uint8_t* p = &pixels_[(std::size_t(fbH_ - 1 - y) * fbW_ + std::size_t(x)) * 4];
        return {p[0], p[1], p[2], p[3]};
    }

    // The pixel whose centre is at design point (x + 0.5, y + 0.5) in a 1136x640 window.
    Rgba at(int x, int y) const {
        const std::uint8_t* p = &pixels_[(std::size_t(kH - 1 - y) * kW + std::size_t(x)) * 4];
        return {p[0], p[1], p[2], p[3]};
    }

    static bool near(Rgba a, Rgba b, int tol) {
        return std::abs(a.r - b.r) <= tol && std::abs(a.g - b.g) <= tol && std::abs(a.b - b.b) <= tol;
    }

    CapturingTrace trace_;  // what the engine says (its log lines among it)
    std::unique_ptr<hdk::egl::HeadlessGl> gl_;
    std::unique_ptr<e2d::GlRenderer> renderer_;
    std::filesystem::path assets_;
    int fbW_ = kW, fbH_ = kH;
    std::vector<std::uint8_t> pixels_;
};

}  // namespace render_test
