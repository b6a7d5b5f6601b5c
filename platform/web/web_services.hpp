// The engine's services in a browser page: Web Audio, the page's own simulated ads and
// dialog, the browser's storage for the settings file. Each calls the page's script
// (library_hotdog.js, page.js); none knows the game.
#pragma once

#include <memory>
#include <string>

#include <e2d/services.hpp>

namespace hdk::web {

// Plays sound files from `assetDir` through Web Audio (the browser decodes the MP3s):
// effects with ids, looping music, pause and resume all, a volume per channel.
std::unique_ptr<e2d::AudioPlayer> webAudio(const std::string& assetDir);

// "displayInterstitial", "ShowRewardedVideo" and "showNativeAlert" are shown by the page
// over the canvas; any other method is not there. The page answers through the game's
// native callbacks (see web_main.cpp).
std::unique_ptr<e2d::HostCalls> webHost();

// The page's message dialog, and a new tab for an address.
std::unique_ptr<e2d::Platform> webPlatform();

// The settings folder `dir` (in the page's memory file system) as the browser's local
// storage keeps it: restoreFolder() writes back what the storage holds, before the settings
// file is opened; keptInBrowser() wraps that file so each flush stores every file of the
// folder, each under one storage entry replaced at once, which keeps the file's old-or-new
// guarantee across page loads.
void restoreFolder(const std::string& dir);
std::unique_ptr<e2d::SettingsStore> keptInBrowser(std::unique_ptr<e2d::SettingsStore> file, const std::string& dir);

}  // namespace hdk::web
