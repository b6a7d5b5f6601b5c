// A scenario script played on simulated time and written as a trace: the heart of
// `hotdog --headless`, without its command line, GL context or sound device, so that every
// host that can give it those parts (the browser page too) plays scripts the same way.
#pragma once

#include <functional>
#include <ostream>
#include <string>

#include <e2d/renderer.hpp>

#include "bootstrap.hpp"
#include "script.hpp"

namespace hdk {

struct ScenarioParts {
    // The asset and data folders and the sound; the trace and the host are the player's.
    HostSetup setup;
    e2d::Renderer* renderer = nullptr;  // null: nothing is drawn
    // Writes the frame drawn last as a PNG of the design size at `path`; empty when there
    // is no picture, and then `noPictures` says why.
    std::function<bool(const std::string& path, std::string& error)> writeShot;
    std::string noPictures;
    // The `lose-context` command: the renderer's context goes and a new one is made current
    // (the renderer told of both). Empty where there is no context to lose.
    std::function<void()> loseContext;
    std::string shotDir = ".";
    std::string traceName = "standard output";  // for the message when it cannot be written
};

// Plays `script` from the game's launch. Returns 0 when it ran to its end (or the game
// ended itself) and 1 when the game did not start, the trace could not be written (the
// run stops there) or a shot failed; messages go to standard error.
int playScenario(const script::Script& script, const GameEntry& game, ScenarioParts parts, std::ostream& trace);

}  // namespace hdk
