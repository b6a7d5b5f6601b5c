/*
 * Plays a scenario script without a window, from the command line to the exit status. The script
 * is read and parsed and its recorded settings compared before the trace is opened, since opening
 * empties the file. After that come the GL context, the renderer and the audio, which go to
 * playScenario together. A bad command line, script or trace target gives status 2, a trace that
 * cannot be opened or an exception during the run gives 1, and otherwise playScenario's result is
 * returned.
 */
#include "runner.hpp"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <vector>

#include <nlohmann/json.hpp>

#include <e2d/asset_file.hpp>
#include <e2d/e2d.hpp>

#include <e2d/gl_renderer.hpp>
#include <egl/headless_gl.hpp>

#include "recording_header.hpp"
#include "scenario.hpp"
#include "script.hpp"
#include "sdl_audio.hpp"

namespace hdk {
namespace {

constexpr const char* kUsage =
    "usage: hotdog --headless --script FILE [--trace FILE] [--shots DIR] [--data DIR] [--assets DIR] [--no-gl]\n"
    "  --script FILE  the scenario to play (- reads standard input)\n"
    "  --trace FILE   where the trace goes (JSON Lines; default standard output)\n"
    "  --shots DIR    folder for shot pictures (default the current folder)\n"
    "  --data DIR     folder of the settings store (default the user's data folder)\n"
    "  --assets DIR   the built asset folder\n"
    "  --no-gl        run without a GL context, as on a machine with no EGL display\n"
    "  --NAME VALUE   an app setting of the game (for instance --privacy-url URL)\n"
    "  --help         this text\n";

struct Options {
    std::string script, trace, shots = ".", data, assets;
    // Names and values alternate in one flat list, such as "--privacy-url", "URL".
    std::vector<std::string> appSettings;  // as given
    bool noGl = false, help = false;
};

// Its handler in runHeadless prints the usage text after the message; a script::Error gets the
// script's name instead.
struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

Options parseOptions(int argc, char** argv, const GameEntry& game) {
    Options o;
    o.assets = game.defaultAssetDir;
    bool haveScript = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // Moves i on to the value, so the loop's own ++i goes on behind it. An empty value is
        // refused, because an empty trace or data means that the option was not given.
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
        else if (a == "--help" || a == "-h") {
            o.help = true;
            // Returns at once, so --help works without --script; arguments before it have already
            // been checked.
            return o;
        } else {
            try {
                const int at = i;
                if (takeAppSetting(game, argc, argv, i)) {
                    // Copies argv[at] up to and including argv[i], so takeAppSetting has to leave
                    // i on the value: with the name at 3 and the value at 4, both words are kept.
                    o.appSettings.insert(o.appSettings.end(), argv + at, argv + i + 1);
                    continue;
                }
            } catch (const std::invalid_argument& e) { throw UsageError(e.what()); }
            throw UsageError("unknown argument \"" + a + "\"");
        }
    }
    if (!haveScript) throw UsageError("--script FILE is required");
    // The user's own folder is looked up only when --data was not given.
    if (o.data.empty()) o.data = defaultDataDir();
    return o;
}

// Opening the trace empties it, so it must not be a file the run still needs.
std::string whyNotTraceTo(const Options& o) {
    if (o.trace.empty()) return "";
    namespace fs = std::filesystem;
    std::error_code ec;
    // equivalent compares the files and not their names, so a link or another spelling is caught
    // too. It answers false when a file is missing, so a new trace file passes.
    const auto is = [&](const std::string& other) { return fs::equivalent(o.trace, other, ec); };
    const std::string trace = "the trace \"" + e2d::printable(o.trace) + "\" ";
    // Here "-" is standard input, not a file of that name.
    if (o.script != "-" && is(o.script)) return trace + "is the script being played: write it to another FILE";
    if (is(settingsFileIn(o.data))) return trace + "is the settings file being played: write it to another FILE";
    return "";
}

// A failure to read becomes a UsageError, which ends the run before the trace file is touched.
std::string readScriptText(const std::string& name) {
    if (name == "-") {
        std::ostringstream text;
        text << std::cin.rdbuf();
        if (std::cin.bad()) throw UsageError("cannot read the script \"-\"");
        return text.str();
    }
    e2d::FileError problem;
    const auto text = e2d::readAssetFile(name, e2d::kMaxScriptFileBytes, problem);
    if (!text) throw UsageError("cannot read the script \"" + name + "\": the file " + problem.what);
    return std::string(text->begin(), text->end());
}

// A window session replayed without the app settings it was recorded with may play
// otherwise (another privacy address is another page opened): say so, and with what.
void compareRecordedSettings(const std::string& text, const Options& o) {
    const std::optional<RecordingHeader> header = readRecordingHeader(text);
    // A map makes the order of the settings irrelevant and lets the last value of a repeated name
    // count: --a 1 --a 2 equals --a 2.
    auto byName = [](const std::vector<std::string>& words) {
        std::map<std::string, std::string> m;
        for (std::size_t i = 0; i + 1 < words.size(); i += 2) m[words[i]] = words[i + 1];
        return m;
    };
    // A script written by hand has no header, so there is nothing to compare. A difference only
    // warns, and the run goes on.
    if (!header || byName(header->appSettings) == byName(o.appSettings)) return;
    std::string recorded;
    for (const std::string& w : header->appSettings) recorded += " \"" + e2d::printable(w) + "\"";
    std::cerr << "hotdog: warning: " << e2d::printable(o.script)
              << " was recorded with other app settings than this replay's (recorded:"
              << (recorded.empty() ? " none" : recorded) << "); its trace may differ from the recording's\n";
}

}  // namespace

int runHeadless(int argc, char** argv, const GameEntry& game) {
    // Declared outside the try because the script::Error handler names o.script, which
    // parseOptions has filled by the time a script is parsed.
    Options o;
    script::Script script;
    try {
        o = parseOptions(argc, argv, game);
        if (o.help) {
            std::cout << kUsage;
            return 0;
        }
        const std::string text = readScriptText(o.script);
        script = script::parse(text);
        compareRecordedSettings(text, o);
    } catch (const UsageError& e) {
        std::cerr << "hotdog: " << e2d::printable(e.what()) << "\n" << kUsage;
        return 2;
    } catch (const script::Error& e) {
        std::cerr << "hotdog: " << e2d::printable(o.script == "-" ? "standard input" : o.script) << ": "
                  << e2d::printable(e.what()) << "\n";
        return 2;
    }
    if (const std::string why = whyNotTraceTo(o); !why.empty()) {
        std::cerr << "hotdog: " << why << "\n";
        return 2;
    }
    std::ofstream traceFile;
    if (!o.trace.empty()) {
        // A stream need not set errno when opening fails. Clearing it first keeps an older,
        // unrelated error out of the message.
        errno = 0;
        traceFile.open(o.trace, std::ios::trunc);
        if (!traceFile) {
            std::cerr << "hotdog: cannot write the trace \"" << e2d::printable(o.trace) << "\""
                      << (errno ? std::string(": ") + std::strerror(errno) : std::string()) << "\n";
            return 1;
        }
    }
    try {
        // A headless run never needs a sound card; a caller may still choose the disk driver.
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        // The picture is drawn at the design size, one pixel per point.
        const e2d::Size pixels = game.designSize;
        ScenarioParts parts;
        parts.shotDir = o.shots;
        if (!o.trace.empty()) parts.traceName = o.trace;
        // gl is declared before renderer, so on leaving this block the renderer is destroyed
        // first, while its context still exists.
        std::unique_ptr<egl::HeadlessGl> gl;
        std::unique_ptr<e2d::GlRenderer> renderer;
        // Having no context does not end the run: the reason goes into noPictures, from here or
        // from create, and the scenario is played without a renderer.
        if (o.noGl) parts.noPictures = "no GL context (started with --no-gl)";
        else if ((gl = egl::HeadlessGl::create(int(pixels.width), int(pixels.height), parts.noPictures))) {
            renderer = e2d::makeGlRenderer(pixels, game.designSize);
            parts.renderer = renderer.get();
            // Captures gl by reference, since loseContext replaces the object and a plain pointer
            // kept here would outlive it.
            parts.writeShot = [&gl](const std::string& path, std::string& error) { return gl->writePng(path, error); };
            // The old context must be gone before the new one is made. Assigning over it would
            // destroy it last, and its destructor leaves the thread with no current context, while
            // contextRestored needs the new one current.
            parts.loseContext = [&gl, &renderer, pixels] {
                renderer->contextLost();
                gl.reset();
                std::string error;
                gl = egl::HeadlessGl::create(int(pixels.width), int(pixels.height), error);
                if (!gl) throw std::runtime_error("lose-context: no new GL context: " + error);
                renderer->contextRestored();
            };
        }
        parts.setup.assetDir = o.assets;
        parts.setup.dataDir = o.data;
        parts.setup.audio = openSdlAudio(o.assets);
        // Without --trace the trace takes standard output, which is why warnings and errors go to
        // std::cerr.
        return playScenario(script, game, std::move(parts), o.trace.empty() ? std::cout : traceFile);
    } catch (const std::exception& e) {
        std::cerr << "hotdog: " << e2d::printable(e.what()) << "\n";
        return 1;
    }
}

}  // namespace hdk
