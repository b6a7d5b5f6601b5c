// The single application object: answers the engine's lifecycle events.
#pragma once

#include <e2d/director.hpp>

class AppDelegate final : public e2d::Application {
public:
    // 8 bits per channel with alpha, 24-bit depth, 8-bit stencil, no multisampling.
    SurfaceAttributes surfaceAttributes() const override;
    // The start sequence; always succeeds.
    bool onLaunch() override;
    // Engine, music and every effect pause together and resume together.
    void onBackground() override;
    void onForeground() override;
};
