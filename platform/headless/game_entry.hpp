// How a host reaches the game: the application object and the native callbacks that the
// phone's host app would call. platform/main.cpp fills it from the game; tests fill it
// with an application of their own.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <e2d/director.hpp>

namespace hdk {

struct GameEntry {
    std::function<std::unique_ptr<e2d::Application>()> makeApplication;
    std::function<void()> videoDone, videoFail, resume, pause;
    std::function<void(bool)> scaleMyView;
    std::function<void(const std::string& id, int index)> alertDidDismiss;
    // App settings a host may override, each taken from the command line as --NAME VALUE.
    std::vector<std::string> appSettingNames;
    std::function<bool(const std::string& name, const std::string& value)> setAppSetting;
    std::string defaultAssetDir;  // the built asset folder
};

// Takes --NAME VALUE for one of game.appSettingNames at argv[i] (advancing i past the
// value). Returns false when argv[i] is no app setting; throws std::invalid_argument when
// the value is missing or refused.
bool takeAppSetting(const GameEntry& game, int argc, char** argv, int& i);

// The user's data folder: $XDG_DATA_HOME/hotdog-kitchen, else ~/.local/share/hotdog-kitchen.
std::string defaultDataDir();
// The settings file inside a data folder (the folder is created when missing).
std::string settingsFileIn(const std::string& dataDir);

}  // namespace hdk
