#include "script_recorder.hpp"

#include <cmath>
#include <cstdio>

namespace hdk {

ScriptRecorder::ScriptRecorder(std::ostream& out, const std::string& header) : out_(out) {
    out_ << header;
    out_.flush();
}

void ScriptRecorder::setTime(double seconds) { frame_ = std::llround(seconds * 60.0); }

void ScriptRecorder::touch(const char* kind, e2d::Vec2 at, int id) {
    char text[96];
    if (id == 0) std::snprintf(text, sizeof text, "%s %.2f %.2f", kind, double(at.x), double(at.y));
    else std::snprintf(text, sizeof text, "%s %.2f %.2f %d", kind, double(at.x), double(at.y), id);
    line(text);
}

void ScriptRecorder::line(const std::string& text) {
    if (frame_ > written_) {
        // Six decimals name the frame unambiguously (the reader rounds to whole frames).
        char wait[48];
        std::snprintf(wait, sizeof wait, "wait %.6f", double(frame_ - written_) / 60.0);
        out_ << wait << '\n';
        written_ = frame_;
    }
    out_ << text << '\n';
    out_.flush();  // a window closed by force still leaves the session so far
}

}  // namespace hdk
