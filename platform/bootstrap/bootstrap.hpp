// How every host starts a game: the game's entry (its application, design size and native
// callbacks) and one start-up for all hosts (services, view, settings file, application).
// A host brings only what is its own: sound, host calls, a platform, the size of its
// drawing surface and its frame loop. Nothing here knows a window system, EGL, JNI or a
// browser, so any host can call it.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <e2d/director.hpp>

namespace hdk {

// How a host reaches the game: the application object and the native callbacks that the
// phone's host app would call. hotdogGame() fills it from the game; tests fill it with an
// application of their own.
struct GameEntry {
    e2d::Size designSize;  // the space the game is laid out in, in points
    std::function<std::unique_ptr<e2d::Application>()> makeApplication;
    std::function<void()> videoDone, videoFail, resume, pause;
    std::function<void(bool)> scaleMyView;
    std::function<void(const std::string& id, int index)> alertDidDismiss;
    // App settings a host may override (as --NAME VALUE, or a Java system property).
    std::vector<std::string> appSettingNames;
    std::function<bool(const std::string& name, const std::string& value)> setAppSetting;
    std::function<std::string(const std::string& name)> appSetting;  // the value in force
    // Puts the game's state back to a new process's; every start runs it first.
    std::function<void()> resetState;
    // Test hosts only: the level being played, as if the player had chosen it; one of the
    // game's levels, 1 to `levels`.
    std::function<void(int level)> chooseLevel;
    int levels = 0;
    std::string defaultAssetDir;  // the built asset folder
};

// What a host brings to a start. Services left null get the engine's silent ones.
struct HostSetup {
    std::string assetDir;
    // Folder of the settings file, held by one game process at a time: while another holds
    // it, this game plays on a copy of its settings and saves nothing (and says so). Empty
    // keeps the settings in memory.
    std::string dataDir;
    // When set, wraps the settings file in the host's own layer (the browser keeps the
    // file in its storage after every flush).
    std::function<std::unique_ptr<e2d::SettingsStore>(std::unique_ptr<e2d::SettingsStore>)> wrapSettings;
    e2d::TraceSink* trace = nullptr;  // when set, sound and settings are recorded into it too
    std::unique_ptr<e2d::AudioPlayer> audio;
    std::unique_ptr<e2d::HostCalls> host;
    std::unique_ptr<e2d::Platform> platform;
    // The drawing surface's size in pixels when the view is made; null: the design size.
    std::function<e2d::Size()> viewPixels;
    // Where the asset folder fills while the game runs (e2d::Services::assetsPending).
    std::function<bool(std::string_view screen)> assetsPending;
};

// One game from start to end. The application is made first (a window host needs its
// surface attributes before it has a surface), then start() hands the director the host's
// services and launch() runs the start sequence. Ending frees the application, then the
// director with every scene and texture, so the host keeps its GL context until then.
class FolderLock;

class Game {
public:
    explicit Game(GameEntry entry);
    ~Game();
    Game(const Game&) = delete;
    Game& operator=(const Game&) = delete;

    const GameEntry& entry() const { return entry_; }
    // Null when the game made no application; start() and launch() then do nothing.
    e2d::Application* app() const { return app_.get(); }

    // Ends any running director, puts the game's state back as a new process has it
    // (GameEntry::resetState) and starts a director on these services: each start is a
    // first or later launch by the settings alone, however many came before in the process.
    void start(HostSetup setup);
    // The start sequence; afterwards there is a view. False when the game did not start.
    bool launch();

private:
    GameEntry entry_;
    std::unique_ptr<e2d::Application> app_;
    std::unique_ptr<FolderLock> folder_;  // the data folder, held while this game runs
    bool started_ = false;
};

// Takes --NAME VALUE for one of game.appSettingNames at argv[i] (advancing i past the
// value). Returns false when argv[i] is no app setting; throws std::invalid_argument when
// the value is missing or refused.
bool takeAppSetting(const GameEntry& game, int argc, char** argv, int& i);

// The settings file a game keeps in `dataDir`.
std::string settingsFileIn(const std::string& dataDir);

// The user's data folder: $XDG_DATA_HOME/hotdog-kitchen, else ~/.local/share/hotdog-kitchen.
std::string defaultDataDir();

}  // namespace hdk
