/*
 * Plays a whole game inside one test process, with the test moving time and touches by hand. SetUp
 * prepares an empty data folder and, if asked for, a GL context and renderer, then startDirector()
 * builds the game on them; a test can call it again to relaunch on the same folder. Touches go to
 * the director at once, while frames run through wait(), which show() and drag() use too. Pixel
 * reads and shots share one picture, kept by look() until the frame count changes.
 */
#include "game_test.hpp"

#include <unistd.h>
#include <cctype>
#include <iostream>

#include "app/AppConfig.hpp"
#include "app/GameState.hpp"
#include "hotdog_game.hpp"
#include "recording_host.hpp"

using namespace e2d;

namespace {
constexpr int kW = int(kDesignSize.width), kH = int(kDesignSize.height);

Vec2 toView(Vec2 p) { return director().view()->toView(p); }
}  // namespace

std::ostream& operator<<(std::ostream& o, const Rgb& c) { return o << "(" << c.r << "," << c.g << "," << c.b << ")"; }

void GameTest::SetUp() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "-" + info->name();
    // The name becomes a single folder name: a parameterised suite such as "Items/TakeMidSlide"
    // has a slash, which would otherwise make nested folders. The process id added below keeps
    // test processes running side by side out of each other's data.
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    data_ = std::filesystem::temp_directory_path() / ("hdk-test-" + name + "-" + std::to_string(::getpid()));
    std::filesystem::remove_all(data_);
    std::filesystem::create_directories(data_);
    resetAppSettings();  // a host's overrides: no start puts them back
    if (setup_.gl) {
        std::string error;
        gl_ = hdk::egl::HeadlessGl::create(kW, kH, error);
        // Without a context renderer_ stays null, so drawing() is false and the test still runs,
        // only without pixels.
        if (gl_) renderer_ = makeGlRenderer(Size(kW, kH), kDesignSize);
        else std::cerr << "no headless GL (" << error << "): pixel checks are skipped\n";
    }
    startDirector();
}

void GameTest::TearDown() {
    game_.reset();  // before the GL context goes: the textures are freed in it
    renderer_.reset();
    gl_.reset();
    std::filesystem::remove_all(data_);
}

void GameTest::startDirector(std::unique_ptr<HostCalls> host) {
    // A new process's game: the one before goes wholly first (its settings flushed, its
    // folder let go), as the Java host ends one activity's game before the next.
    game_.reset();
    game_ = std::make_unique<hdk::Game>(hdk::hotdogGame());
    hdk::HostSetup setup;
    setup.assetDir = assets_.empty() ? builtAssets().string() : assets_.string();
    setup.dataDir = data_.string();
    setup.trace = &trace_;
    setup.host = host ? std::move(host) : std::make_unique<hdk::RecordingHost>(trace_);
    game_->start(std::move(setup));
    Director& d = director();
    if (setup_.viewReady) {  // the view the start sequence would leave, without running it
        auto view = d.makeDefaultView();
        view->setDesignResolution(kDesignSize);
        d.setView(std::move(view));
        d.setAnimationInterval(kFrame);
    }
    // The renderer outlives a relaunch, so it has to be attached again to each new director.
    if (renderer_) {
        d.setRenderer(renderer_.get());
        d.setFrameDrawing(false);
    }
    // A new director's frame count can equal the one stored with the old picture, and look() would
    // then hand out the previous game's pixels.
    pictured_ = false;
}

std::filesystem::path GameTest::builtAssets() { return HDK_TEST_ASSETS; }

void GameTest::show(Ptr<Scene> scene) {
    ASSERT_TRUE(scene);
    if (director().runningScene()) director().replaceScene(scene);
    else director().runWithScene(scene);
    wait(kFrame);
}

Layer* GameTest::runEmptyScene() {
    auto scene = Scene::create();
    auto layer = Layer::create();
    scene->addChild(layer);
    director().runWithScene(scene);
    return layer.get();
}

void GameTest::wait(double seconds) {
    // Rounds to the nearest whole frame: 0.1 s gives int(6.5) = 6 frames, kFrame gives 1, and
    // anything under half a frame runs none.
    const int frames = int(seconds * 60 + 0.5);
    for (int i = 0; i < frames; ++i) director().runFrame(kFrame);
}

void GameTest::down(Vec2 p, int finger) { director().events().touchBegan(finger, toView(p)); }
void GameTest::move(Vec2 p, int finger) { director().events().touchMoved(finger, toView(p)); }
void GameTest::up(Vec2 p, int finger) { director().events().touchEnded(finger, toView(p)); }
void GameTest::cancel(Vec2 p, int finger) { director().events().touchCancelled(finger, toView(p)); }

void GameTest::tap(Vec2 p, int finger) {
    down(p, finger);
    up(p, finger);
}

void GameTest::drag(Vec2 from, Vec2 to, int moves) {
    down(from);
    // A frame runs before each move, so the press is seen for a frame first; no frame runs between
    // the last move and the release.
    for (int i = 1; i <= moves; ++i) {
        wait(kFrame);
        const float f = float(i) / float(moves);
        move({from.x + (to.x - from.x) * f, from.y + (to.y - from.y) * f});
    }
    up(to);
}

void GameTest::backKey() {
    director().events().keyPressed(KeyCode::Back);
    director().events().keyReleased(KeyCode::Back);
}

std::vector<std::string> GameTest::sceneNames() const {
    std::vector<std::string> names;
    for (const TraceEvent& e : events("scene")) names.push_back(e.fields["name"]);
    return names;
}

void GameTest::look() {
    // A change made to the scene without running a frame does not show here, since the frame count
    // is still the same.
    if (pictured_ && pictureFrame_ == director().frames()) return;
    director().drawFrame();
    picture_ = renderer_->readPixels();
    pictureFrame_ = director().frames();
    pictured_ = true;
}

Rgb GameTest::pixel(Vec2 p) {
    if (!renderer_) {
        ADD_FAILURE() << "pixel() without GL: check drawing() first";
        return {};
    }
    look();
    // Design points count y upwards and the picture's rows run from the top, so y = 0 reads row kH
    // - 1. The point must lie inside the design size, as the index is not checked.
    const int x = int(p.x), y = kH - 1 - int(p.y);
    const std::uint8_t* c = &picture_[(std::size_t(y) * kW + std::size_t(x)) * 4];
    return {c[0], c[1], c[2]};
}

void GameTest::shot(const std::string& name) {
    if (!renderer_) return;
    look();
    std::filesystem::create_directories(HDK_SHOTS_DIR);
    std::string error;
    EXPECT_TRUE(gl_->writePng((std::filesystem::path(HDK_SHOTS_DIR) / name).string(), error)) << error;
}
