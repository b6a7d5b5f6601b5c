/*
 * Matches command-line arguments against the settings a game declares, and works out where the
 * user's data and settings file live.
 */
#include "game_entry.hpp"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <system_error>

#include <e2d/base.hpp>

namespace hdk {

bool takeAppSetting(const GameEntry& game, int argc, char** argv, int& i) {
    const std::string a = argv[i];
    if (a.rfind("--", 0) != 0) return false;
    const std::string name = a.substr(2);
    if (std::find(game.appSettingNames.begin(), game.appSettingNames.end(), name) == game.appSettingNames.end())
        return false;
    // Checked only once the name is known, so an argument that is not a setting returns false with
    // i unmoved.
    if (i + 1 >= argc) throw std::invalid_argument(a + " needs a value");
    const std::string value = argv[++i];
    if (!game.setAppSetting || !game.setAppSetting(name, value))
        throw std::invalid_argument(a + ": \"" + value + "\" was refused");
    return true;
}

std::string defaultDataDir() {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    // An empty variable counts as unset; with HOME missing too, the path starts from the current
    // folder.
    if (xdg && *xdg) return std::string(xdg) + "/hotdog-kitchen";
    const char* home = std::getenv("HOME");
    return std::string(home && *home ? home : ".") + "/.local/share/hotdog-kitchen";
}

std::string settingsFileIn(const std::string& dataDir) {
    std::error_code ec;
    // With an error_code this does not throw: a failure is logged and the path is still returned.
    std::filesystem::create_directories(dataDir, ec);
    if (ec) e2d::logf("settings: cannot create the data folder %s: %s", dataDir.c_str(), ec.message().c_str());
    return dataDir + "/settings.json";
}

}  // namespace hdk
