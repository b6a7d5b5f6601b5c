// A scenario script played on simulated time and written as a trace: the heart of
// `hotdog --headless`, without its command line, GL context or sound device, so that every
// host that can give it those parts (the browser page too) plays scripts the same way.
#pragma once

#include <functional>
#include <memory>
#include <ostream>
#include <string>

#include <e2d/renderer.hpp>
#include <e2d/services.hpp>

#include "game_entry.hpp"
#include "script.hpp"

namespace hdk {

struct ScenarioParts {
    std::string assetDir;
    std::unique_ptr<e2d::AudioPlayer> audio;       // recorded around; may be null (silent)
    std::unique_ptr<e2d::SettingsStore> settings;  // recorded around
    e2d::Renderer* renderer = nullptr;             // null: nothing is drawn
    // Writes the frame drawn last as a PNG of 1136 by 640 pixels at `path`; empty when
    // there is no picture, and then `noPictures` says why.
    std::function<bool(const std::string& path, std::string& error)> writeShot;
    std::string noPictures;
    std::string shotDir = ".";
};

// The view every scenario plays in, whatever the host's own window is.
inline constexpr e2d::Size kScenarioViewPixels{1136, 640};

// Plays `script` from the game's launch. Returns 0 when it ran to its end (or the game
// ended itself) and 1 when the game did not start or a shot failed; messages go to
// standard error.
int playScenario(const script::Script& script, const GameEntry& game, ScenarioParts parts, std::ostream& trace);

}  // namespace hdk
