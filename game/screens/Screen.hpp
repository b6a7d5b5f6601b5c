// The factory and the scene wrapper of a full-screen layer, written once:
//   class MainScreen : public Screen<MainScreen> { friend Screen; bool init(); ... };
// Stations derive through their skeleton instead: Screen<JScreen1, StationScreen>.
#pragma once

#include <functional>

#include <e2d/e2d.hpp>

#include "screens/SceneRegistry.hpp"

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
    // The class name the screen was registered under (HDK_REGISTER_SCENE), which the
    // scene events and dumps show.
    const char* className() const override { return registeredName_; }
    static bool registerAs(const char* name) {
        registeredName_ = name;
        return registerScene(name, &createScene);
    }

protected:
    Screen() = default;

    // Claims every touch and keeps the point of each phase in `point` (in this screen's
    // space); `began` also runs when a touch begins.
    void trackTouches(e2d::Vec2& point, std::function<void()> began = {}) {
        auto l = e2d::TouchListener::create();
        auto record = [this, &point](const e2d::Touch& t) { point = this->convertTouchToNodeSpace(t); };
        l->onBegan = [record, began](const e2d::Touch& t) {
            record(t);
            if (began) began();
            return true;
        };
        l->onMoved = record;
        l->onEnded = record;
        l->onCancelled = record;
        this->addTouchListener(l);
    }

private:
    static inline const char* registeredName_ = "";
};
