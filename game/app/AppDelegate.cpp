#include "app/AppDelegate.hpp"

#include "app/Entry.hpp"
#include "app/GameState.hpp"
#include "screens/SceneRegistry.hpp"

using namespace e2d;

std::unique_ptr<Application> makeHotdogApplication() { return std::make_unique<AppDelegate>(); }

Application::SurfaceAttributes AppDelegate::surfaceAttributes() const {
    return {.red = 8, .green = 8, .blue = 8, .alpha = 8, .depth = 24, .stencil = 8, .samples = 0};
}

bool AppDelegate::onLaunch() {
    Director& d = director();
    // A phone host has made the view already; a desktop or test host may not have.
    if (!d.view()) d.setView(d.makeDefaultView());
    d.setAnimationInterval(1.0 / 60);
    if (View* view = d.view()) view->setDesignResolution(kDesignSize);

    // The host shares these keys. Each of the first two is flushed on its own, as the
    // host may read them while the game is still starting.
    SettingsStore& settings = d.settings();
    settings.setFloat("AdScaleRatio", 1.0f);
    settings.flush();
    settings.setBool("isAdLoaded", false);
    settings.flush();
    // "Fisttime" reads false on a first launch, and also when the store lost its contents:
    // both start over with every level's video badge hidden.
    if (!settings.getBool("Fisttime")) {
        settings.setInt("PosterNo", 0);
        for (int level = 1; level <= 3; ++level) settings.setInt(videoAdKey(level), 1);
    }
    settings.setBool("Fisttime", true);
    settings.setBool("FistTimego", false);
    settings.flush();

    // FistLoad is still 1, so this loading screen leads to the title screen.
    if (Ptr<Scene> first = makeScene("LoadingScreen")) d.runWithScene(first);
    return true;
}

void AppDelegate::onBackground() {
    Director& d = director();
    d.pause();
    d.audio().pauseMusic();
    d.audio().pauseAllEffects();
}

void AppDelegate::onForeground() {
    Director& d = director();
    d.resume();
    d.audio().resumeMusic();
    d.audio().resumeAllEffects();
}
