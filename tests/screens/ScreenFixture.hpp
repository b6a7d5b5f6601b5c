// A fresh engine per test on simulated time, with the real asset folder, a settings file
// in a temporary folder, and every observable event recorded as the headless trace has it.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <e2d/e2d.hpp>

class Recorder final : public e2d::TraceSink {
public:
    void event(std::string_view ev, const nlohmann::json& fields) override;
    std::vector<nlohmann::json> events;
};

class ScreenTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Starts a director; call it again to model a second launch on the same settings.
    void startEngine();
    // Shows the scene (the first one, or a replacement without a fade) and runs one frame.
    void show(e2d::Ptr<e2d::Scene> scene);
    void wait(double seconds);  // whole frames of 1/60 s
    void tap(e2d::Vec2 designPoint);
    void backKey();

    // Recorded events of one kind whose fields include all of `match`, from `since` on.
    std::vector<nlohmann::json> events(const std::string& ev, const nlohmann::json& match = nlohmann::json::object(),
                                       double since = 0) const;
    std::vector<std::string> sceneNames() const;
    // Marks "now" so that later checks can ask for events after it.
    double now() const { return e2d::director().time(); }

    Recorder trace_;
    std::filesystem::path data_;
};

// Registers a stand-in scene under every station name that has no screen yet, so that
// routes can be followed before all stations exist.
void registerStandInStations();
