// The station fixture drawing only when a test takes a shot: a station played for half a
// minute of frames per test is otherwise mostly software rendering.
#pragma once

#include <string>

#include "StationFixture.hpp"

class QuietStationTest : public StationTest {
protected:
    void SetUp() override {
        StationTest::SetUp();
        renderer_ = e2d::director().renderer();
        e2d::director().setRenderer(nullptr);
    }
    // Draws one frame and writes it into the shots folder.
    void snap(const std::string& name) {
        e2d::director().setRenderer(renderer_);
        wait(1.0 / 60);
        shot(name);
        e2d::director().setRenderer(nullptr);
    }

private:
    e2d::Renderer* renderer_ = nullptr;
};
