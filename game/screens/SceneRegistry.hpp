// Screens by class name, so that routing tables can name every screen, written or not.
#pragma once

#include <string>

#include <e2d/node.hpp>

using SceneWrapper = e2d::Ptr<e2d::Scene> (*)();

// Registers a screen's scene wrapper under its class name (done by HDK_REGISTER_SCENE).
bool registerScene(const std::string& className, SceneWrapper wrapper);
// A new scene holding a new screen of that class, or null (with one logged error naming
// the class) when no such screen is registered.
e2d::Ptr<e2d::Scene> makeScene(const std::string& className);
bool isSceneRegistered(const std::string& className);

// In the screen's source file:  HDK_REGISTER_SCENE(JScreen1)
// The class derives from Screen<Class, ...>, which takes its class name from here.
#define HDK_REGISTER_SCENE(Class) [[maybe_unused]] static const bool Class##_registered = Class::registerAs(#Class)
