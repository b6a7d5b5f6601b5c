// A fresh director per test on simulated time, with an asset folder made for the test
// (our fixture descriptions, the shipped font under its alias, small generated pictures),
// a trace recorder, touch helpers in design points, and optionally real GL.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "e2d/e2d.hpp"
#include "e2d/gl_renderer.hpp"
#include "egl/headless_gl.hpp"
#include "trace.hpp"

namespace widgets_test {

struct Rgba {
    int r = 0, g = 0, b = 0, a = 0;
    bool operator==(const Rgba&) const = default;
};
std::ostream& operator<<(std::ostream& o, const Rgba& c);

class WidgetTest : public ::testing::Test {
public:
    static constexpr int kW = 1136, kH = 640;
    static constexpr double kDt = 1.0 / 60;

    void SetUp() override;
    void TearDown() override;

    // Real GL for pixel tests; skips the test where no EGL display can be had.
    void useGl();
    // A director on another asset folder (for font fallback cases); returns its path.
    std::filesystem::path restartWith(const std::function<void(const std::filesystem::path&)>& fill);
    // A new director on `assets`, with an empty trace and a fresh scene: the engine started again.
    void startDirector(const std::filesystem::path& assets);

    void frames(int n);
    void seconds(double s) { frames(int(s * 60 + 0.5)); }
    // Touches in design points (origin bottom left).
    void down(float x, float y, int id = 0);
    void move(float x, float y, int id = 0);
    void up(float x, float y, int id = 0);
    void cancel(float x, float y, int id = 0);
    // down, `steps` moves spread one per frame, up.
    void drag(e2d::Vec2 from, e2d::Vec2 to, int steps);

    // After a frame drawn with GL: the pixel whose centre is (x + 0.5, y + 0.5), y up.
    Rgba at(int x, int y) const;
    // Bounding box of pixels that differ from `background` by more than `tol`.
    e2d::Rect inkBox(Rgba background, int tol = 40) const;

    std::string picture(const std::string& name, int w, int h, Rgba colour);

    std::filesystem::path assets_;
    CapturingTrace trace_;
    e2d::Ptr<e2d::Scene> scene_;
    std::unique_ptr<hdk::egl::HeadlessGl> gl_;
    std::unique_ptr<e2d::GlRenderer> renderer_;
    std::vector<std::uint8_t> pixels_;

private:
    std::vector<std::filesystem::path> extraDirs_;
};

// Premultiplied RGBA of a texture pixel (x right, y down).
Rgba texel(const e2d::Texture& t, int x, int y);

}  // namespace widgets_test
