// A fresh director per test on simulated time: real settings file in a new folder, the
// recording decorators over null audio, and a trace sink that keeps every event.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <e2d/e2d.hpp>

namespace apptest {

struct Event {
    double t;
    std::string ev;
    nlohmann::json fields;
};

class CapturingTrace final : public e2d::TraceSink {
public:
    void event(std::string_view ev, const nlohmann::json& fields) override {
        events.push_back({e2d::Director::exists() ? e2d::director().time() : 0.0, std::string(ev), fields});
    }
    // Events of these kinds, in order.
    std::vector<Event> only(std::initializer_list<std::string_view> kinds) const;
    // The one event of `ev` whose `field` is `value`; fails the test when there is none.
    const Event* find(std::string_view ev, std::string_view field, const nlohmann::json& value) const;
    std::vector<Event> events;
};

class AppTest : public ::testing::Test {
protected:
    AppTest();
    ~AppTest() override;

    // (Re)starts the director on the test's data folder. The host is the headless
    // recording host unless one is given.
    void startDirector(std::unique_ptr<e2d::HostCalls> host = nullptr);
    // A running scene with one full-screen layer, for helpers that need a parent.
    e2d::Layer* runEmptyScene();
    void seconds(double s);  // whole frames of 1/60 s
    std::filesystem::path settingsFile() const { return dir_ / "settings.json"; }

    CapturingTrace trace_;
    std::filesystem::path dir_;
};

}  // namespace apptest
