// Scenario scripts (commands: doc/headless.md): one command per line, parsed whole before anything runs.
#pragma once

#include <cstddef>
#include <iosfwd>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

#include <e2d/base.hpp>

namespace hdk::script {

struct Wait {
    int frames = 0;
};
enum class TouchKind { Down, Move, Up, Cancel };
struct Touch {
    TouchKind kind = TouchKind::Down;
    e2d::Vec2 at;
    int id = 0;
};
struct Tap {
    e2d::Vec2 at;
};
struct Drag {
    e2d::Vec2 from, to;
    int moves = 10;
    int frames = 10;
};
struct KeyBack {};
struct Background {};
struct Foreground {};
// A native callback of the game, called as the host would.
struct Host {
    std::string method;   // VideoDone, VideoFail, Pause, Resume, ScaleMyView, alertDidDismiss
    bool flag = false;    // ScaleMyView
    std::string alertId;  // alertDidDismiss; "last" = the latest alert shown
    int index = 0;        // alertDidDismiss
};
struct Shot {
    std::string file;
};
struct Dump {};

using Command = std::variant<Wait, Touch, Tap, Drag, KeyBack, Background, Foreground, Host, Shot, Dump>;

struct Line {
    int number = 0;  // 1-based line in the script
    Command command;
};

struct Script {
    std::vector<Line> lines;
};

// Thrown for a malformed line; what() reads "line N: <what was expected>".
struct Error : std::runtime_error {
    Error(int line, const std::string& message);
    int line;
};

// No command needs a longer line; a longer one is a file that is not a script.
inline constexpr std::size_t kMaxLineLength = 4096;

Script parse(std::istream& in);
Script parse(const std::string& text);

// Seconds to whole frames of 1/60 s, to the nearest frame.
int secondsToFrames(double seconds);

}  // namespace hdk::script
