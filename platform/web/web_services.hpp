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

// The settings file at `path` (in the page's memory file system), restored from the
// browser's local storage before it is read and stored there whole after every flush. One
// storage entry replaced at once keeps the file's old-or-new guarantee across page loads.
std::unique_ptr<e2d::SettingsStore> browserSettings(const std::string& path);

}  // namespace hdk::web
