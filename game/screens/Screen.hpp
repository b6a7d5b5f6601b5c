// The factory and the scene wrapper of a full-screen layer, written once:
//   class MainScreen : public Screen<MainScreen> { friend Screen; bool init(); ... };
// Stations derive through their skeleton instead: Screen<JScreen1, StationScreen>.
#pragma once

#include <e2d/e2d.hpp>

template <class T, class Base = e2d::Layer>
class Screen : public Base {
public:
    // A new screen after its creation steps, or null when they fail.
    static e2d::Ptr<T> create() {
        e2d::Ptr<T> screen(new T());
        return screen->init() ? screen : nullptr;
    }
    // A new scene whose only child is a new screen.
    static e2d::Ptr<e2d::Scene> createScene() {
        auto screen = create();
        if (!screen) return nullptr;
        auto scene = e2d::Scene::create();
        scene->addChild(screen);
        return scene;
    }

protected:
    Screen() = default;
};
