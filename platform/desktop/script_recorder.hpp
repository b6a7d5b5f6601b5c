// Writes a window session as a scenario script, so that it replays headless.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>

#include <e2d/base.hpp>

namespace hdk {

// Input is stamped with the session's running time; the script gets `wait`s of whole
// frames between the events (the frame nearest each event), and the events in the order
// they came. Points are design points.
class ScriptRecorder {
public:
    // `header` opens the script: comment lines (writeRecordingHeader's, for a window session).
    ScriptRecorder(std::ostream& out, const std::string& header);
    // The session's running time in seconds for the events that follow.
    void setTime(double seconds);
    void down(e2d::Vec2 at, int id = 0) { touch("down", at, id); }
    void move(e2d::Vec2 at, int id = 0) { touch("move", at, id); }
    void up(e2d::Vec2 at, int id = 0) { touch("up", at, id); }
    void keyBack() { line("key back"); }
    void background() { line("background"); }
    void foreground() { line("foreground"); }
    // What the window's host reported to the game.
    void videoDone() { line("host VideoDone"); }
    void videoFail() { line("host VideoFail"); }
    void alertDismissed(const std::string& id, int index) {
        line("host alertDidDismiss " + id + " " + std::to_string(index));
    }
    // The session ended: waits up to its last frame.
    void closed() { line("# the session ended"); }

private:
    void touch(const char* kind, e2d::Vec2 at, int id);
    void line(const std::string& text);

    std::ostream& out_;
    std::int64_t frame_ = 0;    // frame of the events to come
    std::int64_t written_ = 0;  // frame the script has waited up to
};

}  // namespace hdk
