/*
 * Ties the game's free functions and its level global into the one GameEntry that hosts call
 * through; the application is not made here but when Game's constructor calls makeApplication.
 */
#include "hotdog_game.hpp"

#include <iterator>

#include "app/AppConfig.hpp"
#include "app/Entry.hpp"
#include "app/GameState.hpp"
#include "app/HostBridge.hpp"
#include "screens/LevelScreen.hpp"

namespace hdk {

GameEntry hotdogGame() {
    GameEntry game;
    game.designSize = kDesignSize;
    game.makeApplication = [] { return makeHotdogApplication(); };
    game.videoDone = VideoDone;
    game.videoFail = VideoFail;
    game.resume = Resume;
    game.pause = Pause;
    game.scaleMyView = ScaleMyView;
    game.alertDidDismiss = alertDidDismiss;
    // takeAppSetting looks a name up in this list first, so an option missing from it never
    // reaches setAppSetting and the desktop reports an unknown argument.
    game.appSettingNames.assign(std::begin(kAppSettingNames), std::end(kAppSettingNames));
    game.setAppSetting = [](const std::string& name, const std::string& value) { return setAppSetting(name, value); };
    game.appSetting = [](const std::string& name) { return appSetting(name); };
    game.chooseLevel = [](int level) { WhichLevel = level; };
    game.levels = LevelScreen::kLevels;
    return game;
}

}  // namespace hdk
