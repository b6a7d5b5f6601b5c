#include "bootstrap.hpp"

#include "allocator.hpp"
#include "folder_lock.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <system_error>

#include <e2d/asset_file.hpp>
#include <e2d/base.hpp>

namespace hdk {
namespace {

// What is in the way of a data folder: create_directories says "File exists" for
// anything there that is no folder, a link to nothing included.
std::string inTheWay(const std::string& dataDir, const std::error_code& ec) {
    struct stat st {};
    if (::lstat(dataDir.c_str(), &st) != 0) return ec.message();
    if (S_ISLNK(st.st_mode) && ::stat(dataDir.c_str(), &st) != 0)
        return std::string("it is a link to nothing (") + std::strerror(errno) + ")";
    if (S_ISDIR(st.st_mode)) return ec.message();
    return "it is " + (S_ISREG(st.st_mode) ? std::string("a file") : e2d::kindOfFile(st.st_mode));
}

// The settings of `dataDir`, held for this process. When another game holds the folder this
// one plays on a copy in memory, so that neither loses what the other saves, and `inUse` says so.
std::unique_ptr<e2d::SettingsStore> openSettings(const std::string& dataDir, std::unique_ptr<FolderLock>& lock,
                                                 bool& inUse) {
    inUse = false;
    if (dataDir.empty()) return e2d::memorySettings();
    std::error_code ec;
    std::filesystem::create_directories(dataDir, ec);
    if (ec) {
        e2d::logf("settings: cannot create the data folder %s: %s", dataDir.c_str(), inTheWay(dataDir, ec).c_str());
        return e2d::openSettingsFile(settingsFileIn(dataDir));  // which says why it cannot keep the file
    }
    FolderLock::Outcome outcome = FolderLock::Outcome::Unlocked;
    std::string why;
    lock = FolderLock::take(dataDir, outcome, why);
    if (outcome == FolderLock::Outcome::InUse) {
        inUse = true;
        return e2d::readSettingsFile(settingsFileIn(dataDir));
    }
    if (outcome == FolderLock::Outcome::Unlocked)
        e2d::logf("settings: %s; another game on this folder could overwrite what this one saves", why.c_str());
    return e2d::openSettingsFile(settingsFileIn(dataDir));
}

}  // namespace

std::string settingsFileIn(const std::string& dataDir) { return dataDir + "/settings.json"; }

Game::Game(GameEntry entry) : entry_(std::move(entry)) {
    if (entry_.makeApplication) app_ = entry_.makeApplication();
}

Game::~Game() {
    app_.reset();
    if (started_) e2d::Director::shutdown();
    folder_.reset();  // after the last flush
}

void Game::start(HostSetup setup) {
    if (!app_) return;
    // The previous game goes wholly first (its settings flushed, its scenes touching the
    // state as they go), then the state is put back: this start is a new process's launch.
    e2d::Director::shutdown();
    folder_.reset();
    if (entry_.resetState) entry_.resetState();
    returnBigBlocksWhenFreed();
    e2d::Services s;
    s.trace = setup.trace;
    s.assetDir = std::move(setup.assetDir);
    s.audio = setup.audio ? std::move(setup.audio) : e2d::nullAudio();
    bool inUse = false;
    s.settings = openSettings(setup.dataDir, folder_, inUse);
    if (setup.wrapSettings) s.settings = setup.wrapSettings(std::move(s.settings));
    if (setup.trace) {
        s.audio = e2d::recordingAudio(std::move(s.audio), *setup.trace);
        s.settings = e2d::recordingSettings(std::move(s.settings), *setup.trace);
    }
    s.host = std::move(setup.host);
    s.platform = std::move(setup.platform);
    s.assetsPending = std::move(setup.assetsPending);
    s.makeDefaultView = [pixels = std::move(setup.viewPixels), design = entry_.designSize] {
        return std::make_unique<e2d::View>(pixels ? pixels() : design);
    };
    e2d::Director::start(std::move(s));
    started_ = true;
    if (inUse)
        e2d::director().messageBox("Hot Dog Kitchen", "Another Hot Dog Kitchen is playing on the data folder \"" +
                                                          setup.dataDir + "\": this one plays on without saving.");
}

bool Game::launch() {
    // started_ is tested first because it implies a non-null app_.
    if (!started_ || !app_->onLaunch()) return false;
    e2d::Director& d = e2d::director();
    if (!d.view()) d.setView(d.makeDefaultView());
    return true;
}

bool takeAppSetting(const GameEntry& game, int argc, char** argv, int& i) {
    const std::string a = argv[i];
    if (a.rfind("--", 0) != 0) return false;
    const std::string name = a.substr(2);
    if (std::find(game.appSettingNames.begin(), game.appSettingNames.end(), name) == game.appSettingNames.end())
        return false;
    if (i + 1 >= argc) throw std::invalid_argument(a + " needs a value");
    // Leaves i on the value: from i = 1 it becomes 2, and the caller's loop steps to 3.
    const std::string value = argv[++i];
    if (!game.setAppSetting || !game.setAppSetting(name, value))
        throw std::invalid_argument(a + ": \"" + value + "\" was refused");
    return true;
}

std::string defaultDataDir() {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    // Set but empty counts as unset; with HOME empty too, the path starts at "./.local".
    if (xdg && *xdg) return std::string(xdg) + "/hotdog-kitchen";
    const char* home = std::getenv("HOME");
    return std::string(home && *home ? home : ".") + "/.local/share/hotdog-kitchen";
}

}  // namespace hdk
