/*
 * Turns the text of a scenario script into a list of typed commands, each with its line number.
 * The text is cut line by line into words, and a cursor over those words hands them to the parser
 * the first word selects. That parser takes its arguments in order and then insists that no word
 * is left. The first bad line throws an Error out of the whole parse, so a caller gets a complete
 * script or none. Times leave here already counted in frames.
 */
#include "script.hpp"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <istream>
#include <sstream>

namespace hdk::script {

Error::Error(int lineNumber, const std::string& message)
    : std::runtime_error("line " + std::to_string(lineNumber) + ": " + message), line(lineNumber) {}

// Halves round away from zero: 0.5 s gives 30 frames, 0.008 s (0.48 of a frame) gives none.
// Callers keep seconds within 0 to 1000000, so at most 60000000 reaches the int.
int secondsToFrames(double seconds) { return int(std::lround(seconds * 60.0)); }

namespace {

// Far beyond any scene (design points) or scenario (seconds), yet whole frames of it
// still fit an int and points a float.
constexpr double kMaxMagnitude = 1e6;

// Only the text of the unknown-command message; parseLine does the matching, so a new command has
// to be added in both.
constexpr const char* kCommands =
    "wait, down, move, up, cancel, tap, drag, key, background, foreground, host, shot, dump";

// The words of one line, read left to right; every failure names what the command
// needed at that place.
class Words {
public:
    // Needs at least one word, as command() takes the first unchecked; parse() skips lines that
    // have none.
    Words(int line, std::vector<std::string> words) : line_(line), words_(std::move(words)) {}

    const std::string& command() const { return words_.front(); }
    bool more() const { return next_ < words_.size(); }

    // The reference stays good as long as this object does, since the list of words never changes.
    const std::string& word(const char* what) {
        if (!more()) fail("expected " + std::string(what) + " after \"" + sofar() + "\"");
        return words_[next_++];
    }
    // strtod also accepts "inf" and "nan". The finite test must stay, because a NaN would pass the
    // magnitude comparison.
    double number(const char* what) {
        const std::string& w = word(what);
        double v = 0;
        if (!decimal(w, v) || !std::isfinite(v))
            fail("expected " + std::string(what) + " (a number), found \"" + w + "\"");
        if (std::abs(v) > kMaxMagnitude)
            fail("expected " + std::string(what) + " (a number from -1000000 to 1000000), found \"" + w + "\"");
        return v;
    }
    // The whole word must be used up, so "3.0" and "3x" fail, as does a value too large for an
    // int. Negative values pass; callers check the range.
    int integer(const char* what) {
        const std::string& w = word(what);
        int v = 0;
        auto [end, ec] = std::from_chars(w.data(), w.data() + w.size(), v);
        if (ec != std::errc() || end != w.data() + w.size())
            fail("expected " + std::string(what) + " (a whole number), found \"" + w + "\"");
        return v;
    }
    e2d::Vec2 point(const char* xWhat, const char* yWhat) {
        const double x = number(xWhat);
        return {float(x), float(number(yWhat))};
    }
    void end(const char* usage) {
        if (more()) fail("unexpected \"" + words_[next_] + "\"; usage: " + usage);
    }
    [[noreturn]] void fail(const std::string& message) const { throw Error(line_, message); }

private:
    // A plain decimal number ("-12", "3.5", "1e3"), as std::from_chars reads one; read with
    // strtod, which the browser build's C++ library has no from_chars for, after refusing
    // what strtod takes and from_chars does not (a leading "+", hexadecimal, blanks).
    static bool decimal(const std::string& w, double& v) {
        if (w.empty() || w[0] == '+' || w.find_first_of("xX \t") != std::string::npos) return false;
        // strtod sets errno on a range error such as "1e999" but never clears it, so an old value
        // would look like a failure.
        errno = 0;
        char* end = nullptr;
        v = std::strtod(w.c_str(), &end);
        return errno == 0 && end == w.c_str() + w.size();
    }

    // The words already taken, for the message: "drag 1 2" with nothing after it fails with:
    // expected X2 after "drag 1 2".
    std::string sofar() const {
        std::string s;
        for (std::size_t i = 0; i < next_; ++i) s += (i ? " " : "") + words_[i];
        return s;
    }
    int line_;
    std::vector<std::string> words_;
    std::size_t next_ = 1;
};

// Without an ID the touch is finger 0, the same finger that tap and drag use when played.
Command parseTouch(Words& w, TouchKind kind) {
    Touch t{kind, w.point("X", "Y"), 0};
    if (w.more()) {
        t.id = w.integer("ID");
        if (t.id < 0) w.fail("expected ID (a finger number, 0 or more), found " + std::to_string(t.id));
    }
    w.end("down|move|up|cancel X Y [ID]");
    return t;
}

Command parseDrag(Words& w) {
    Drag d;
    d.from = w.point("X1", "Y1");
    d.to = w.point("X2", "Y2");
    d.moves = 10;
    if (w.more()) {
        d.moves = w.integer("N");
        // The player divides by the number of moves, so zero must not get through.
        if (d.moves < 1) w.fail("expected N (the number of moves, 1 or more), found " + std::to_string(d.moves));
    }
    // One frame per move unless S is given: N = 5 alone takes 5 frames, N = 5 with S = 1 takes 60.
    // S = 0 makes all the moves without a frame passing.
    d.frames = d.moves;
    if (w.more()) {
        const double s = w.number("S");
        if (s < 0) w.fail("expected S (seconds, 0 or more)");
        d.frames = secondsToFrames(s);
    }
    w.end("drag X1 Y1 X2 Y2 [N] [S]");
    return d;
}

// The player compares these same names and does nothing for one it doesn't know, so a callback
// added here needs its branch there too.
Command parseHost(Words& w) {
    Host h;
    h.method = w.word("a native callback (VideoDone, VideoFail, Pause, Resume, ScaleMyView, alertDidDismiss)");
    if (h.method == "VideoDone" || h.method == "VideoFail" || h.method == "Pause" || h.method == "Resume") {
        w.end("host VideoDone|VideoFail|Pause|Resume");
    } else if (h.method == "ScaleMyView") {
        const std::string& f = w.word("true or false");
        if (f != "true" && f != "false") w.fail("expected true or false, found \"" + f + "\"");
        h.flag = f == "true";
        w.end("host ScaleMyView true|false");
    } else if (h.method == "alertDidDismiss") {
        // "last" is kept as written; which alert it means is known only during play.
        h.alertId = w.word("ID (an alert identifier, or last)");
        h.index = w.integer("INDEX");
        w.end("host alertDidDismiss ID INDEX");
    } else {
        w.fail("unknown native callback \"" + h.method +
               "\"; expected VideoDone, VideoFail, Pause, Resume, ScaleMyView or alertDidDismiss");
    }
    return h;
}

Command parseLine(Words& w) {
    const std::string& c = w.command();
    if (c == "wait") {
        const double s = w.number("S");
        if (s < 0) w.fail("expected S (seconds, 0 or more)");
        w.end("wait S");
        return Wait{secondsToFrames(s)};
    }
    if (c == "down") return parseTouch(w, TouchKind::Down);
    if (c == "move") return parseTouch(w, TouchKind::Move);
    if (c == "up") return parseTouch(w, TouchKind::Up);
    if (c == "cancel") return parseTouch(w, TouchKind::Cancel);
    if (c == "tap") {
        Tap t{w.point("X", "Y")};
        w.end("tap X Y");
        return t;
    }
    if (c == "drag") return parseDrag(w);
    if (c == "key") {
        const std::string& k = w.word("back");
        if (k != "back") w.fail("expected back, found \"" + k + "\"");
        w.end("key back");
        return KeyBack{};
    }
    if (c == "background") {
        w.end("background");
        return Background{};
    }
    if (c == "foreground") {
        w.end("foreground");
        return Foreground{};
    }
    if (c == "host") return parseHost(w);
    if (c == "shot") {
        Shot s{w.word("FILE.png")};
        // The size test refuses a bare ".png" and keeps size() - 4 from wrapping around on shorter
        // names.
        if (s.file.size() < 5 || s.file.compare(s.file.size() - 4, 4, ".png") != 0)
            w.fail("expected a file name ending in .png, found \"" + s.file + "\"");
        if (s.file.find('/') != std::string::npos)
            w.fail("expected a file name in the shots folder (no folders in it), found \"" + s.file + "\"");
        w.end("shot FILE.png");
        return s;
    }
    if (c == "dump") {
        w.end("dump");
        return Dump{};
    }
    w.fail("unknown command \"" + c + "\"; expected one of " + kCommands);
}

}  // namespace

// Blank and comment lines count too, so the numbers match what an editor shows.
Script parse(std::istream& in) {
    Script script;
    std::string text;
    for (int number = 1; std::getline(in, text); ++number) {
        if (number == 1 && text.compare(0, 3, "\xEF\xBB\xBF") == 0) text.erase(0, 3);  // a UTF-8 byte-order mark
        if (text.size() > kMaxLineLength)
            throw Error(number, "line of " + std::to_string(text.size()) + " characters; at most " +
                                    std::to_string(kMaxLineLength) + " are read");
        // A # cuts even inside a word: "shot a#b.png" becomes "shot a" and is refused for its
        // ending.
        if (auto hash = text.find('#'); hash != std::string::npos) text.resize(hash);
        std::istringstream split(text);
        std::vector<std::string> words;
        // Splitting on white space also drops the carriage return of a Windows line ending.
        for (std::string word; split >> word;) words.push_back(word);
        if (words.empty()) continue;
        Words w(number, std::move(words));
        script.lines.push_back({number, parseLine(w)});
    }
    return script;
}

Script parse(const std::string& text) {
    std::istringstream in(text);
    return parse(in);
}

}  // namespace hdk::script
