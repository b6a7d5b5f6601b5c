#include "scenario.hpp"

#include <cstdint>
#include <iostream>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include <e2d/debug.hpp>
#include <e2d/e2d.hpp>

#include "recording_host.hpp"
#include "trace.hpp"

namespace hdk {
namespace {

constexpr double kFrame = 1.0 / 60;

class Run {
public:
    Run(const GameEntry& game, ScenarioParts parts, std::ostream& traceOut)
        : parts_(std::move(parts)),
          game_(game),
          trace_(traceOut, [this] { return double(frames_) * kFrame; }),
          run_(game) {}

    int play(const script::Script& script) {
        startEngine();
        if (!run_.launch()) {
            std::cerr << "hotdog: the game did not start\n";
            return 1;
        }
        e2d::Director& d = e2d::director();
        const std::vector<bool> shotAfter = shotsBeforeNextFrame(script);
        for (std::size_t i = 0; i < script.lines.size(); ++i) {
            if (d.hasEnded() || !trace_.failure().empty()) break;
            const script::Line& line = script.lines[i];
            drawLastFrame_ = shotAfter[i];
            std::visit([&](const auto& c) { execute(line.number, c); }, line.command);
        }
        if (!trace_.failure().empty()) {
            std::cerr << "hotdog: cannot write the trace \"" << e2d::printable(parts_.traceName)
                      << "\": " << trace_.failure() << "\n";
            return 1;
        }
        if (failedShots_ > 0) {
            std::cerr << "hotdog: " << failedShots_ << " shot(s) could not be written\n";
            return 1;
        }
        return 0;
    }

private:
    void startEngine() {
        HostSetup s = std::move(parts_.setup);
        s.trace = &trace_;
        auto host = std::make_unique<RecordingHost>(trace_);
        host_ = host.get();
        s.host = std::move(host);
        // No platform: the director itself writes the `message` and `url` events.
        run_.start(std::move(s));
        if (parts_.renderer && e2d::Director::exists()) e2d::director().setRenderer(parts_.renderer);
    }

    // Drawing is the costly part of a software-rendered frame and changes nothing in the
    // game, so only the frames a `shot` will show are drawn.
    static int framesOf(const script::Command& c) {
        if (const auto* w = std::get_if<script::Wait>(&c)) return w->frames;
        if (const auto* g = std::get_if<script::Drag>(&c)) return g->frames;
        return 0;
    }
    // For each line: whether a shot comes after it before any frame. Worked out backwards in
    // one pass, as a script may hold any number of commands that take no time.
    static std::vector<bool> shotsBeforeNextFrame(const script::Script& script) {
        std::vector<bool> after(script.lines.size());
        bool ahead = false;  // for the lines after the one at hand
        for (std::size_t j = script.lines.size(); j-- > 0;) {
            after[j] = ahead;
            const script::Command& c = script.lines[j].command;
            if (std::holds_alternative<script::Shot>(c)) ahead = true;
            else if (framesOf(c) > 0) ahead = false;
        }
        return after;
    }

    void frame(bool draw) {
        ++frames_;  // events of this frame carry its end time
        e2d::Director& d = e2d::director();
        d.setFrameDrawing(draw);
        d.runFrame(kFrame);
        if (draw) drawn_ = true;
    }
    // `last` marks the command's final frame.
    void advance(int n, bool last = true) {
        for (int i = 0; i < n && !e2d::director().hasEnded(); ++i) frame(drawLastFrame_ && last && i == n - 1);
    }

    e2d::Vec2 toView(e2d::Vec2 design) const { return e2d::director().view()->toView(design); }

    void touch(script::TouchKind kind, int id, e2d::Vec2 at) {
        e2d::EventDispatcher& ev = e2d::director().events();
        const e2d::Vec2 p = toView(at);
        switch (kind) {
            case script::TouchKind::Down: ev.touchBegan(id, p); break;
            case script::TouchKind::Move: ev.touchMoved(id, p); break;
            case script::TouchKind::Up: ev.touchEnded(id, p); break;
            case script::TouchKind::Cancel: ev.touchCancelled(id, p); break;
        }
    }

    void execute(int, const script::Wait& w) { advance(w.frames); }
    void execute(int, const script::Touch& t) { touch(t.kind, t.id, t.at); }
    void execute(int, const script::Tap& t) {
        touch(script::TouchKind::Down, 0, t.at);
        touch(script::TouchKind::Up, 0, t.at);
    }
    // Move k of n lands on frame round(k * frames / n), so the moves share the time evenly
    // and the last one comes exactly at the end.
    void execute(int, const script::Drag& g) {
        touch(script::TouchKind::Down, 0, g.from);
        int done = 0;
        for (int k = 1; k <= g.moves; ++k) {
            const int due = int((std::int64_t(k) * g.frames * 2 + g.moves) / (2 * std::int64_t(g.moves)));
            advance(due - done, k == g.moves);
            done = due;
            if (e2d::director().hasEnded()) return;
            const float f = float(k) / float(g.moves);
            touch(script::TouchKind::Move, 0, g.from + (g.to - g.from) * f);
        }
        touch(script::TouchKind::Up, 0, g.to);
    }
    void execute(int, const script::KeyBack&) {
        e2d::director().events().keyPressed(e2d::KeyCode::Back);
        e2d::director().events().keyReleased(e2d::KeyCode::Back);
    }
    void execute(int, const script::Background&) { run_.app()->onBackground(); }
    void execute(int, const script::Foreground&) { run_.app()->onForeground(); }
    void execute(int line, const script::Host& h) {
        auto call = [&](const auto& fn, auto&&... args) {
            if (fn) fn(args...);
            else std::cerr << "hotdog: line " << line << ": the game has no " << h.method << " callback\n";
        };
        if (h.method == "VideoDone") call(game_.videoDone);
        else if (h.method == "VideoFail") call(game_.videoFail);
        else if (h.method == "Pause") call(game_.pause);
        else if (h.method == "Resume") call(game_.resume);
        else if (h.method == "ScaleMyView") call(game_.scaleMyView, h.flag);
        else if (h.method == "alertDidDismiss") {
            std::string id = h.alertId;
            if (id == "last") {
                id = host_->lastAlertId();
                if (id.empty()) {
                    std::cerr << "hotdog: line " << line << ": no alert has been shown yet; alertDidDismiss skipped\n";
                    return;
                }
            }
            call(game_.alertDidDismiss, id, h.index);
        }
    }
    void execute(int line, const script::Shot& s) {
        const std::string path = parts_.shotDir + "/" + s.file;
        std::string error = parts_.noPictures;
        if (parts_.writeShot && !drawn_)
            std::cerr << "hotdog: line " << line << ": shot " << e2d::printable(s.file)
                      << " at t = 0: no frame drawn yet, the picture is black\n";
        if (parts_.writeShot && parts_.writeShot(path, error)) return;
        std::cerr << "hotdog: line " << line << ": shot " << e2d::printable(s.file) << " failed: " << error << "\n";
        ++failedShots_;
    }
    // The window's last picture went with the context: a shot before the next frame shows
    // it drawn again (drawing changes nothing in the game).
    void execute(int, const script::LoseContext&) {
        if (!parts_.loseContext) return;
        parts_.loseContext();
        if (drawn_ && drawLastFrame_) e2d::director().drawFrame();
    }
    void execute(int, const script::Dump&) {
        const e2d::Scene* scene = e2d::director().runningScene();
        const nlohmann::json root = scene ? e2d::dumpOf(*scene) : nullptr;  // null when no scene runs yet
        trace_.event("dump", {{"root", root}});
    }

    ScenarioParts parts_;
    const GameEntry& game_;
    std::uint64_t frames_ = 0;
    bool drawLastFrame_ = false;  // the current command's last frame is shown by a shot
    bool drawn_ = false;
    JsonLinesTrace trace_;
    RecordingHost* host_ = nullptr;
    int failedShots_ = 0;
    // Last, so that the game and its director end before the trace.
    Game run_;
};

}  // namespace

int playScenario(const script::Script& script, const GameEntry& game, ScenarioParts parts, std::ostream& trace) {
    Run run(game, std::move(parts), trace);
    return run.play(script);
}

}  // namespace hdk
