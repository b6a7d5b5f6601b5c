#include "runner.hpp"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <stdexcept>
#include <vector>

#include <nlohmann/json.hpp>

#include <e2d/e2d.hpp>

#include <e2d/gl_renderer.hpp>
#include <egl/headless_gl.hpp>

#include "recording_host.hpp"
#include "script.hpp"
#include "sdl_audio.hpp"
#include "trace.hpp"

namespace hdk {
namespace {

constexpr double kFrame = 1.0 / 60;

constexpr const char* kUsage =
    "usage: hotdog --headless --script FILE [--trace FILE] [--shots DIR] [--data DIR] [--assets DIR] [--no-gl]\n"
    "  --script FILE  the scenario to play (- reads standard input)\n"
    "  --trace FILE   where the trace goes (JSON Lines; default standard output)\n"
    "  --shots DIR    folder for shot pictures (default the current folder)\n"
    "  --data DIR     folder of the settings store (default the user's data folder)\n"
    "  --assets DIR   the built asset folder\n"
    "  --no-gl        run without a GL context, as on a machine with no EGL display\n"
    "  --NAME VALUE   an app setting of the game (for instance --privacy-url URL)\n";

struct Options {
    std::string script, trace, shots = ".", data, assets;
    bool noGl = false;
};

struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

Options parseOptions(int argc, char** argv, const GameEntry& game) {
    Options o;
    o.assets = game.defaultAssetDir;
    bool haveScript = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto value = [&](std::string& into) {
            if (i + 1 >= argc || argv[i + 1][0] == '\0') throw UsageError(a + " needs a value");
            into = argv[++i];
        };
        if (a == "--headless") continue;
        if (a == "--script") {
            value(o.script);
            haveScript = true;
        } else if (a == "--trace") value(o.trace);
        else if (a == "--shots") value(o.shots);
        else if (a == "--data") value(o.data);
        else if (a == "--assets") value(o.assets);
        else if (a == "--no-gl") o.noGl = true;
        else {
            try {
                if (takeAppSetting(game, argc, argv, i)) continue;
            } catch (const std::invalid_argument& e) { throw UsageError(e.what()); }
            throw UsageError("unknown argument \"" + a + "\"");
        }
    }
    if (!haveScript) throw UsageError("--script FILE is required");
    if (o.data.empty()) o.data = defaultDataDir();
    return o;
}

script::Script readScript(const std::string& name) {
    if (name == "-") return script::parse(std::cin);
    std::error_code ec;
    if (std::filesystem::is_directory(name, ec)) throw UsageError("cannot read the script \"" + name + "\": a folder");
    std::ifstream in(name);
    if (!in) throw UsageError("cannot read the script \"" + name + "\"");
    script::Script script = script::parse(in);
    if (in.bad()) throw UsageError("cannot read the script \"" + name + "\"");
    return script;
}

class Run {
public:
    Run(const Options& o, const GameEntry& game, std::ostream& traceOut)
        : o_(o), game_(game), trace_(traceOut, [this] { return double(frames_) * kFrame; }), run_(game) {}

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
        if (failedShots_ > 0) {
            std::cerr << "hotdog: " << failedShots_ << " shot(s) could not be written\n";
            return 1;
        }
        return 0;
    }

    // Why the trace could not be written, "" while it could.
    const std::string& traceFailure() const { return trace_.failure(); }

private:
    void startEngine() {
        // A headless run never needs a sound card; a caller may still choose the disk driver.
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        // The picture is drawn at the design size, one pixel per point.
        const e2d::Size pixels = game_.designSize;
        if (o_.noGl) glError_ = "no GL context (started with --no-gl)";
        else if ((gl_ = egl::HeadlessGl::create(int(pixels.width), int(pixels.height), glError_)))
            renderer_ = e2d::makeGlRenderer(pixels, game_.designSize);
        HostSetup s;
        s.trace = &trace_;
        s.assetDir = o_.assets;
        s.dataDir = o_.data;
        s.audio = openSdlAudio(o_.assets);
        auto host = std::make_unique<RecordingHost>(trace_);
        host_ = host.get();
        s.host = std::move(host);
        // No platform: the director itself writes the `message` and `url` events.
        run_.start(std::move(s));
        if (renderer_ && e2d::Director::exists()) e2d::director().setRenderer(renderer_.get());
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
        const std::string path = o_.shots + "/" + s.file;
        std::string error = glError_;
        if (gl_ && !drawn_)
            std::cerr << "hotdog: line " << line << ": shot " << e2d::printable(s.file)
                      << " at t = 0: no frame drawn yet, the picture is black\n";
        if (gl_ && gl_->writePng(path, error)) return;
        std::cerr << "hotdog: line " << line << ": shot " << e2d::printable(s.file) << " failed: " << error << "\n";
        ++failedShots_;
    }
    void execute(int, const script::Dump&) {
        nlohmann::json root;  // null when no scene runs yet
        if (e2d::Scene* scene = e2d::director().runningScene()) scene->dump(root);
        trace_.event("dump", {{"root", root}});
    }

    const Options& o_;
    const GameEntry& game_;
    std::uint64_t frames_ = 0;
    bool drawLastFrame_ = false;  // the current command's last frame is shown by a shot
    bool drawn_ = false;
    JsonLinesTrace trace_;
    // The picture of what the last frame drew; none without an EGL display.
    std::unique_ptr<egl::HeadlessGl> gl_;
    std::unique_ptr<e2d::GlRenderer> renderer_;
    std::string glError_;
    RecordingHost* host_ = nullptr;
    int failedShots_ = 0;
    // Last, so that the game and its director end before the renderer and the trace.
    Game run_;
};

}  // namespace

int runHeadless(int argc, char** argv, const GameEntry& game) {
    Options o;
    script::Script script;
    try {
        o = parseOptions(argc, argv, game);
        script = readScript(o.script);
    } catch (const UsageError& e) {
        std::cerr << "hotdog: " << e2d::printable(e.what()) << "\n" << kUsage;
        return 2;
    } catch (const script::Error& e) {
        std::cerr << "hotdog: " << e2d::printable(o.script == "-" ? "standard input" : o.script) << ": "
                  << e2d::printable(e.what()) << "\n";
        return 2;
    }
    std::ofstream traceFile;
    if (!o.trace.empty()) {
        traceFile.open(o.trace, std::ios::trunc);
        if (!traceFile) {
            std::cerr << "hotdog: cannot write the trace \"" << e2d::printable(o.trace) << "\"\n";
            return 1;
        }
    }
    try {
        Run run(o, game, o.trace.empty() ? std::cout : traceFile);
        const int status = run.play(script);
        if (run.traceFailure().empty()) return status;
        std::cerr << "hotdog: cannot write the trace \""
                  << e2d::printable(o.trace.empty() ? "standard output" : o.trace) << "\": " << run.traceFailure()
                  << "\n";
        return 1;
    } catch (const std::exception& e) {
        std::cerr << "hotdog: " << e2d::printable(e.what()) << "\n";
        return 1;
    }
}

}  // namespace hdk
