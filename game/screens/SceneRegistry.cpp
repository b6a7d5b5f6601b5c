#include "screens/SceneRegistry.hpp"

#include <unordered_map>

namespace {
// Function-local so that registrations from other files' static initialisers find it
// built, whatever order the linker put those files in.
std::unordered_map<std::string, SceneWrapper>& registry() {
    static std::unordered_map<std::string, SceneWrapper> screens;
    return screens;
}
}  // namespace

bool registerScene(const std::string& className, SceneWrapper wrapper) {
    auto [it, added] = registry().try_emplace(className, wrapper);
    if (!added && it->second != wrapper) {
        e2d::logf("SceneRegistry: screen class \"%s\" registered twice; keeping the first", className.c_str());
    }
    return added;
}

e2d::Ptr<e2d::Scene> makeScene(const std::string& className) {
    auto it = registry().find(className);
    if (it == registry().end()) {
        e2d::logf("SceneRegistry: no screen class \"%s\" is registered; staying on the current screen",
                  className.c_str());
        return nullptr;
    }
    return it->second();
}

bool isSceneRegistered(const std::string& className) { return registry().count(className) != 0; }
