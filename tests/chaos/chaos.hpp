// The chaos player: the real game, headless, played along a level's scripted path; at one
// moment drawn from the seed inside the target's part of that path, a burst of random
// input (taps, drags, drags off the picture into the letterbox and past every edge ended
// by a cancel or a lift there, several fingers, fingers beginning again or cancelled, the
// back key, background and foreground, host calls); then a finishing player that reads
// the scene's dump and plays on until the goal.
//
// Targets are the eleven stations and four screens:
//   a station       the burst falls while it runs (from its scene request to the next);
//                   the goal is that station done and the screen after it on screen
//   LoadingScreen   while any loading screen of the path runs
//   MainScreen      while the title runs
//   LevelScreen     while the level selection runs
//   SettingPenal    while a station is done and its menu panel offers next or home
// For a screen the goal is the first station after the burst, done, and the screen after it.
//
// A run fails on:
//   - the goal not reached within kPlayLimit seconds of the finishing player's play;
//   - a scene change asked for while the one before it is still under way, or one that
//     does not follow the game's roads (title to loading screen, a station to the loading
//     screen, ...), or a next or home tapped with no scene change coming (done twice, or lost);
//   - a looping sound still playing once the station that started it is gone;
//   - an item the current step needs resting off screen while touches are on, held by
//     no finger or not;
//   - an exception from the game; a crash or a sanitizer report ends the process after
//     the seed is printed.
// A run is a pure function of the target and the seed: the same pair replays it exactly.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace hdk::chaos {

// Seconds of simulated play the finishing player has to reach the goal.
constexpr double kPlayLimit = 600;

struct Target {
    std::string name;    // a station's class, or LoadingScreen, MainScreen, LevelScreen, SettingPenal
    std::string script;  // the level scenario whose path it plays (tests/scenarios/NAME.script)
    int level;           // the level that scenario plays
};
// All fifteen targets.
const std::vector<Target>& targets();
const Target* findTarget(const std::string& name);

struct Result {
    bool passed = false;
    std::string failure;
    double burstAt = 0;  // simulated seconds from launch
    double endedAt = 0;
    long frames = 0;
    std::vector<std::string> burst;  // what the burst did, for a failure's report
    std::string screen;              // the dump of the screen where a failed run ended
};

// Plays runs on the built assets and scenarios. Each target's path is played once without
// a burst first (itself checked like a run) to find its moments; runs reuse that.
class Player {
public:
    Player(std::string assetDir, std::string scenarioDir);
    // A run with a burst; `burst` false plays the path to the same moment and lets the
    // finishing player take over without one.
    Result run(const Target& target, std::uint64_t seed, bool burst = true);

private:
    struct Path {
        std::vector<long> moments;                         // frames (from launch) inside the target's part
        std::vector<long> sliding;                         // those of them where the step's item is on the move
        std::vector<std::pair<long, std::string>> scenes;  // scene requests: frame, name
        std::string failure;                               // the path itself failed a check
    };
    const Path& path(const Target& target);
    std::string assets_, scenarios_;
    std::map<std::string, Path> paths_;
};

// Where a crash report says the run was (the death callback and fatal signals print it).
void reportCrashesAs(const std::string& target, std::uint64_t seed);

}  // namespace hdk::chaos
