/*
 * Gives each widget test its own temporary asset folder and a newly started director, then drives
 * that director by hand with fixed time steps and synthetic touches. SetUp fills the folder before
 * startDirector runs, and a restart replaces the director and scene but keeps the renderer if one
 * exists. Pixel checks depend on an order: useGl first, then frames, which refreshes the pixel
 * buffer that at and inkBox read.
 */
#include "widgets_fixture.hpp"

#include <unistd.h>

#include <algorithm>
#include <fstream>

#include "png/png_file.hpp"

namespace widgets_test {

namespace fs = std::filesystem;

std::ostream& operator<<(std::ostream& o, const Rgba& c) {
    return o << "(" << c.r << "," << c.g << "," << c.b << "," << c.a << ")";
}

namespace {
// The process id and test name keep parallel runs apart, and remove_all clears what an earlier
// process with the same id left behind. It needs a running test, since the name comes from
// current_test_info.
fs::path freshDir(const std::string& what) {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    fs::path p =
        fs::temp_directory_path() / ("hdk-widgets-" + std::to_string(::getpid()) + "-" + info->name() + "-" + what);
    fs::remove_all(p);
    fs::create_directories(p);
    return p;
}
}  // namespace

void WidgetTest::SetUp() {
    assets_ = freshDir("assets");
    fs::copy(WIDGETS_FIXTURES, assets_, fs::copy_options::recursive);
    // The shipped font under its own name, and the alias the game's font name uses.
    fs::copy_file(WIDGETS_FONT, assets_ / "Comfortaa-Bold.ttf");
    std::ofstream(assets_ / "fonts.txt") << "# alias = shipped font\nMyriadPro-Bold.otf = Comfortaa-Bold.ttf\n";
    picture("fx/dot.png", 8, 8, {255, 255, 255, 255});
    startDirector(assets_);
}

void WidgetTest::startDirector(const fs::path& assets) {
    if (e2d::Director::exists()) e2d::Director::shutdown();
    // Cleared after the shutdown, so events the old director records while closing don't leak into
    // the new trace.
    trace_.events.clear();
    e2d::Services s;
    s.assetDir = assets.string();
    s.trace = &trace_;
    e2d::Director& d = e2d::Director::start(std::move(s));
    d.setView(std::make_unique<e2d::View>(e2d::Size(kW, kH)));
    d.view()->setDesignResolution(e2d::Size(kW, kH));
    // The director gets a raw pointer while the fixture keeps ownership, so GL set up by useGl
    // carries over a restart.
    if (renderer_) d.setRenderer(renderer_.get());
    scene_ = e2d::Scene::create();
    d.runWithScene(scene_);
    frames(1);
}

fs::path WidgetTest::restartWith(const std::function<void(const fs::path&)>& fill) {
    fs::path dir = freshDir("extra" + std::to_string(extraDirs_.size()));
    // Registered before fill runs, so TearDown still knows the folder if fill throws. The list's
    // size also numbers the folders: extra0, then extra1.
    extraDirs_.push_back(dir);
    fill(dir);
    startDirector(dir);
    return dir;
}

void WidgetTest::TearDown() {
    // Users go before what they use: the scene reference, the director, the renderer it points to,
    // then the GL context.
    scene_ = nullptr;
    if (e2d::Director::exists()) e2d::Director::shutdown();
    renderer_.reset();
    gl_.reset();
    fs::remove_all(assets_);
    for (const auto& d : extraDirs_) fs::remove_all(d);
}

void WidgetTest::useGl() {
    std::string error;
    gl_ = hdk::egl::HeadlessGl::create(kW, kH, error);
    if (!gl_) GTEST_SKIP() << "no headless GL (" << error << "); pixel tests need EGL on Mesa";
    renderer_ = e2d::makeGlRenderer(e2d::Size(kW, kH), e2d::Size(kW, kH));
    e2d::director().setRenderer(renderer_.get());
}

void WidgetTest::frames(int n) {
    for (int i = 0; i < n; ++i) e2d::director().runFrame(kDt);
    // Read back once, after the last frame, so earlier frames in the batch can't be inspected.
    if (renderer_) pixels_ = renderer_->readPixels();
}

// View pixels have their origin at the top left, y down; the view is 1:1 with design.
void WidgetTest::down(float x, float y, int id) { e2d::director().events().touchBegan(id, {x, kH - y}); }
void WidgetTest::move(float x, float y, int id) { e2d::director().events().touchMoved(id, {x, kH - y}); }
void WidgetTest::up(float x, float y, int id) { e2d::director().events().touchEnded(id, {x, kH - y}); }
void WidgetTest::cancel(float x, float y, int id) { e2d::director().events().touchCancelled(id, {x, kH - y}); }

void WidgetTest::drag(e2d::Vec2 from, e2d::Vec2 to, int steps) {
    down(from.x, from.y);
    // A frame runs before each move. From x = 0 to 100 in 4 steps, the moves land on 25, 50, 75
    // and 100, and the release follows the last one with no frame between.
    for (int i = 1; i <= steps; ++i) {
        const e2d::Vec2 p = from + (to - from) * (float(i) / float(steps));
        frames(1);
        move(p.x, p.y);
    }
    up(to.x, to.y);
}

Rgba WidgetTest::at(int x, int y) const {
    // Rows are stored top first, so y = 0 reads row 639. Needs x in 0..1135 and y in 0..639.
    const std::uint8_t* p = &pixels_[(std::size_t(kH - 1 - y) * kW + std::size_t(x)) * 4];
    return {p[0], p[1], p[2], p[3]};
}

e2d::Rect WidgetTest::inkBox(Rgba bg, int tol) const {
    int x0 = kW, y0 = kH, x1 = -1, y1 = -1;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            const Rgba c = at(x, y);
            // Channel differences are summed and alpha is ignored: 20 + 10 + 10 = 40 still counts
            // as background at the default tolerance.
            if (std::abs(c.r - bg.r) + std::abs(c.g - bg.g) + std::abs(c.b - bg.b) <= tol) continue;
            x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
        }
    // x1 stays -1 when no pixel differs, which gives an empty box. A single pixel at (5, 7) gives
    // origin (5, 7) and size 1 by 1.
    if (x1 < 0) return {};
    return e2d::Rect(float(x0), float(y0), float(x1 - x0 + 1), float(y1 - y0 + 1));
}

// Writes a single-colour PNG under assets_, even after restartWith has moved the director
// elsewhere, and returns the name for direct use as an asset path.
std::string WidgetTest::picture(const std::string& name, int w, int h, Rgba c) {
    std::vector<std::uint8_t> px(std::size_t(w) * std::size_t(h) * 4);
    for (std::size_t i = 0; i < px.size(); i += 4)
        px[i] = std::uint8_t(c.r), px[i + 1] = std::uint8_t(c.g), px[i + 2] = std::uint8_t(c.b),
        px[i + 3] = std::uint8_t(c.a);
    std::string error;
    fs::create_directories((assets_ / name).parent_path());
    EXPECT_TRUE(hdk::png::writePng((assets_ / name).string(), w, h, px.data(), error)) << error;
    return name;
}

// Unlike at, there is no vertical flip: y = 0 is the first stored row.
Rgba texel(const e2d::Texture& t, int x, int y) {
    const std::uint8_t* p = &t.pixels()[(std::size_t(y) * std::size_t(t.width()) + std::size_t(x)) * 4];
    return {p[0], p[1], p[2], p[3]};
}

}  // namespace widgets_test
