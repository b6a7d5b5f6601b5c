/*
 * Runs app tests against a real director whose audio, settings and default host record into one
 * trace. The constructor prepares an empty folder and starts the director; a test then steps time
 * with seconds() and searches the recorded events. The director is shut down before the folder
 * goes, as its settings file lives there.
 */
#include "app_fixture.hpp"

#include <cmath>

#include "app/GameState.hpp"
#include "recording_host.hpp"

namespace apptest {

// Keeps the recorded order; a kind listed twice yields its events twice.
std::vector<Event> CapturingTrace::only(std::initializer_list<std::string_view> kinds) const {
    std::vector<Event> out;
    for (const Event& e : events)
        for (std::string_view k : kinds)
            if (e.ev == k) out.push_back(e);
    return out;
}

// Returns the first match, pointing into `events`. ADD_FAILURE does not stop the test, so callers
// must check for null.
const Event* CapturingTrace::find(std::string_view ev, std::string_view field, const nlohmann::json& value) const {
    for (const Event& e : events)
        if (e.ev == ev && e.fields.contains(field) && e.fields[std::string(field)] == value) return &e;
    ADD_FAILURE() << "no " << ev << " event with " << field << " = " << value.dump();
    return nullptr;
}

AppTest::AppTest() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // The process id keeps parallel runs apart.
    dir_ = std::filesystem::temp_directory_path() /
           ("hdk-app-" + std::string(info->test_suite_name()) + "-" + info->name() + "-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    resetGameStateForTests();
    startDirector();
}

AppTest::~AppTest() {
    e2d::Director::shutdown();
    std::filesystem::remove_all(dir_);
}

// A host passed in replaces the recording one.
void AppTest::startDirector(std::unique_ptr<e2d::HostCalls> host) {
    e2d::Services s;
    s.trace = &trace_;
    s.assetDir = HDK_TEST_ASSETS;
    s.audio = e2d::recordingAudio(e2d::nullAudio(), trace_);
    s.settings = e2d::recordingSettings(e2d::openSettingsFile(settingsFile().string()), trace_);
    s.host = host ? std::move(host) : std::make_unique<hdk::RecordingHost>(trace_);
    s.makeDefaultView = [] { return std::make_unique<e2d::View>(e2d::Size(1136, 640)); };
    e2d::Director::start(std::move(s));
}

e2d::Layer* AppTest::runEmptyScene() {
    auto scene = e2d::Scene::create();
    auto layer = e2d::Layer::create();
    scene->addChild(layer);
    e2d::director().runWithScene(scene);
    return layer.get();
}

// Whole 1/60 s frames, rounded: 0.5 gives 30, 0.005 gives none.
void AppTest::seconds(double s) {
    const int frames = int(std::lround(s * 60));
    for (int i = 0; i < frames; ++i) e2d::director().mainLoop(1.0 / 60);
}

}  // namespace apptest
