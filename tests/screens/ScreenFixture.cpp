#include "ScreenFixture.hpp"

#include <array>
#include <random>

#include "app/GameState.hpp"
#include "recording_host.hpp"
#include "screens/SceneRegistry.hpp"
#include "screens/SettingPenal.hpp"

using namespace e2d;
using nlohmann::json;

// Each event is one flat object: t and ev overwrite fields of the same name, and t is 0 while no
// director exists.
void Recorder::event(std::string_view ev, const json& fields) {
    json e = fields;
    e["t"] = Director::exists() ? director().time() : 0.0;
    e["ev"] = std::string(ev);
    events.push_back(std::move(e));
}

void ScreenTest::SetUp() {
    resetGameStateForTests();
    std::random_device rd;
    data_ = std::filesystem::temp_directory_path() / ("hdk-screens-" + std::to_string(rd()));
    std::filesystem::create_directories(data_);
    registerStandInStations();
    startEngine();
}

void ScreenTest::TearDown() {
    Director::shutdown();
    std::filesystem::remove_all(data_);
}

// The settings file stays in data_, so a second start within a test opens the same file.
void ScreenTest::startEngine() {
    Services s;
    s.audio = recordingAudio(nullAudio(), trace_);
    s.settings = recordingSettings(openSettingsFile((data_ / "settings.json").string()), trace_);
    s.host = std::make_unique<hdk::RecordingHost>(trace_);
    s.trace = &trace_;
    s.assetDir = HDK_TEST_ASSETS;
    Director& d = Director::start(std::move(s));
    auto view = std::make_unique<View>(Size(1136, 640));
    view->setDesignResolution({1136, 640}, ResolutionPolicy::ExactFit);
    d.setView(std::move(view));
    d.setAnimationInterval(1.0 / 60);
}

void ScreenTest::show(Ptr<Scene> scene) {
    ASSERT_TRUE(scene);
    if (director().runningScene()) {
        director().replaceScene(scene);
    } else {
        director().runWithScene(scene);
    }
    wait(1.0 / 60);
}

void ScreenTest::wait(double seconds) {
    // Rounds to whole frames: 0.1 s gives 6, and less than half a frame gives none.
    int frames = int(seconds * 60 + 0.5);
    for (int i = 0; i < frames; ++i) director().mainLoop(1.0 / 60);
}

void ScreenTest::tap(Vec2 p) {
    Vec2 v = director().view()->toView(p);
    director().events().touchBegan(0, v);
    director().events().touchEnded(0, v);
}

void ScreenTest::backKey() {
    director().events().keyPressed(KeyCode::Back);
    director().events().keyReleased(KeyCode::Back);
}

std::vector<json> ScreenTest::events(const std::string& ev, const json& match, double since) const {
    std::vector<json> out;
    for (const auto& e : trace_.events) {
        if (e["ev"] != ev || e["t"].get<double>() < since - 1e-9) continue;
        bool all = true;
        // An empty match accepts everything. The contains() check must come first, since reading a
        // missing key of a const object is undefined.
        for (const auto& [k, v] : match.items()) all = all && e.contains(k) && e[k] == v;
        if (all) out.push_back(e);
    }
    return out;
}

std::vector<std::string> ScreenTest::sceneNames() const {
    std::vector<std::string> names;
    for (const auto& e : events("scene")) names.push_back(e["name"]);
    return names;
}

namespace {

constexpr std::array<const char*, 11> kStations = {"IScreen1", "IScreen3", "IScrren4", "IScreen5",
                                                   "JScreen1", "JScreen2", "JScreen3", "JScreen4",
                                                   "JScreen5", "RScreen1", "RScreen4"};

// Carries a menu panel as a station does, and reports the station's name.
class StandIn : public Layer {
public:
    explicit StandIn(const char* name) : name_(name) {}
    const char* className() const override { return name_; }

private:
    const char* name_;
};

// The index is a template parameter so that each station gets its own function without arguments
// to register.
template <std::size_t I>
Ptr<Scene> standIn() {
    auto screen = make<StandIn>(kStations[I]);
    auto panel = SettingPenal::create();
    Setting = panel.get();
    screen->addChild(panel, 20);
    auto scene = Scene::create();
    scene->addChild(screen);
    return scene;
}

// The || skips names already registered, so running this before each test adds nothing twice.
template <std::size_t... I>
void registerAll(std::index_sequence<I...>) {
    ((isSceneRegistered(kStations[I]) || registerScene(kStations[I], &standIn<I>)), ...);
}

}  // namespace

void registerStandInStations() { registerAll(std::make_index_sequence<kStations.size()>{}); }
