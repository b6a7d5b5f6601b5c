// One station opened straight in a fresh director (the screens fixture: simulated time,
// built assets, a real settings file, every event recorded), drawn through the GLES2
// renderer into a headless framebuffer when EGL is there, with touches at design points.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "ScreenFixture.hpp"
#include "e2d/gl_renderer.hpp"
#include "egl/headless_gl.hpp"
#include "stations/StationScreen.hpp"

struct Rgb {
    int r, g, b;
    bool operator==(const Rgb&) const = default;
};
std::ostream& operator<<(std::ostream& o, const Rgb& c);

class StationTest : public ScreenTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // Opens the station by its class name, as the routing does, and runs one frame.
    void open(const std::string& className);
    StationScreen& station() const { return *station_; }

    void down(e2d::Vec2 p);
    void move(e2d::Vec2 p);
    void up(e2d::Vec2 p);
    // down at `from`, `moves` moves one frame apart along the line to `to`, then up there.
    void drag(e2d::Vec2 from, e2d::Vec2 to, int moves = 10);

    // The sprite showing `picture` whose anchor is nearest to `at` on screen (null if none
    // shows it within 2 points).
    e2d::Sprite* sprite(const std::string& picture, e2d::Vec2 at) const;
    static e2d::Vec2 onScreen(const e2d::Node* n);
    // Number of nodes of a dump type ("RenderTexture", ...) under the station.
    int countOf(const std::string& type) const;
    // Texts of the hint labels made so far, in order.
    std::vector<std::string> hints() const;

    // Pixels: false when there is no GL here (the test then skips its pixel checks).
    bool drawing() const { return renderer_ != nullptr; }
    // The colour shown at a design point in the frame drawn last.
    Rgb pixel(e2d::Vec2 p) const;
    // Writes the frame drawn last into the test's shots folder, for people to look at.
    void shot(const std::string& name) const;

private:
    std::unique_ptr<hdk::egl::HeadlessGl> gl_;
    std::unique_ptr<e2d::GlRenderer> renderer_;
    StationScreen* station_ = nullptr;
};
