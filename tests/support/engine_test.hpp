// Engine-level tests: a fresh director per test with a named scene running, the capturing
// trace, frames on simulated time and touches at design points.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include <e2d/e2d.hpp>
#include <e2d/scheduler.hpp>

#include "trace.hpp"

namespace hdk_test {

// A scene whose class name is given and which counts its enter/exit calls.
class NamedScene : public e2d::Scene {
public:
    static e2d::Ptr<NamedScene> create(std::string name) {
        e2d::Ptr<NamedScene> s(new NamedScene);
        s->name_ = std::move(name);
        return s;
    }
    const char* className() const override { return name_.c_str(); }
    void onEnter() override { ++enters; }
    void onExit() override { ++exits; }
    int enters = 0, exits = 0;

private:
    std::string name_;
};

class EngineTest : public ::testing::Test {
protected:
    void SetUp() override { startDirector(""); }
    void TearDown() override {
        scene = nullptr;
        e2d::Director::shutdown();
    }
    void startDirector(const std::string& assetDir) {
        e2d::Services s;
        s.trace = &trace;
        s.assetDir = assetDir;
        e2d::Director::start(std::move(s));
        e2d::director().setView(std::make_unique<e2d::View>(e2d::Size(1136, 640)));
        scene = NamedScene::create("TestScreen");
        e2d::director().runWithScene(scene);
    }
    static void frames(int n) {
        for (int i = 0; i < n; ++i) e2d::director().mainLoop(1.0 / 60);
    }
    static void seconds(double s) { frames(int(std::lround(s * 60))); }
    // Design point -> the view pixel the platform would report.
    static e2d::Vec2 view(e2d::Vec2 design) { return e2d::director().view()->toView(design); }
    static void down(e2d::Vec2 p, int id = 0) { e2d::director().events().touchBegan(id, view(p)); }
    static void move(e2d::Vec2 p, int id = 0) { e2d::director().events().touchMoved(id, view(p)); }
    static void up(e2d::Vec2 p, int id = 0) { e2d::director().events().touchEnded(id, view(p)); }
    static void tap(e2d::Vec2 p) {
        down(p);
        up(p);
    }

    CapturingTrace trace;
    e2d::Ptr<NamedScene> scene;
};

}  // namespace hdk_test
