// build/bin/hotdog: the game in a window, or with --headless a scenario played on
// simulated time. Either way the host reaches the game only through GameEntry.
#include <cstring>
#include <iterator>

#include "app/AppConfig.hpp"
#include "app/Entry.hpp"
#include "app/HostBridge.hpp"
#include "desktop.hpp"
#include "runner.hpp"

int main(int argc, char** argv) {
    hdk::GameEntry game;
    game.makeApplication = [] { return makeHotdogApplication(); };
    game.videoDone = VideoDone;
    game.videoFail = VideoFail;
    game.resume = Resume;
    game.pause = Pause;
    game.scaleMyView = ScaleMyView;
    game.alertDidDismiss = alertDidDismiss;
    game.appSettingNames.assign(std::begin(kAppSettingNames), std::end(kAppSettingNames));
    game.setAppSetting = [](const std::string& name, const std::string& value) { return setAppSetting(name, value); };
    game.defaultAssetDir = HDK_DEFAULT_ASSETS;

    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--headless") == 0) return hdk::runHeadless(argc, argv, game);
    return hdk::runDesktop(argc, argv, game);
}
