// The scenario runner as a user meets it: the probe runner executable started with a
// script, its exit status, its standard error and its trace.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include <png/png_file.hpp>

#include "recording_header.hpp"
#include "script_recorder.hpp"

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// One run's outcome. The trace is kept twice: parsed for looking at events, and as text for checks
// on its exact form. The status stays -1 if the shell did not exit normally.
struct Result {
    int status = -1;
    std::string err;
    std::vector<json> trace;
    std::string traceText;
};

// Gives each test its own folder for the script, trace, data, pictures and standard error, and
// runs the probe on them. Runs within one test share the data folder, so settings saved by one are
// there for the next.
class Runner : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps apart runs of the same test from other build folders at once.
        dir_ = fs::path(::testing::TempDir()) /
               ("hdk-runner-" + std::to_string(::getpid()) + "-" +
                std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        // Clears what a process with the same id may have left behind if it died before TearDown.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    // A missing file reads as an empty string, so a run refused before it opened its trace gives
    // an empty event list.
    static std::string slurp(const fs::path& p) {
        std::ifstream in(p);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    // `limit`: seconds after which the runner is stopped (status 124).
    Result run(const std::string& script, const std::string& extra = "", int limit = 0) const {
        // The temporary stream closes at the end of the statement, so the script is complete
        // before the runner starts.
        std::ofstream(dir_ / "script.txt") << script;
        // `extra` goes into the shell command unquoted, so it can hold several options parted by
        // blanks. The timeout prefix is added only for a positive limit; 0 lets the run take as
        // long as it needs.
        const std::string cmd = (limit > 0 ? "timeout " + std::to_string(limit) + " " : std::string()) +
                                std::string(HDK_PROBE_RUNNER) + " --headless --script " +
                                (dir_ / "script.txt").string() + " --trace " + (dir_ / "trace.jsonl").string() +
                                " --data " + (dir_ / "data").string() + " --shots " + dir_.string() + " " + extra +
                                " 2> " + (dir_ / "stderr.txt").string();
        Result r;
        const int raw = std::system(cmd.c_str());
        // system() returns a wait status, not an exit code: an exit with 2 has to be unpacked
        // before it can be compared with 2.
        r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        r.err = slurp(dir_ / "stderr.txt");
        r.traceText = slurp(dir_ / "trace.jsonl");
        std::istringstream lines(r.traceText);
        // Every line must be a JSON value of its own; parse throws on a broken one, which fails
        // the test.
        for (std::string line; std::getline(lines, line);) r.trace.push_back(json::parse(line));
        return r;
    }

    // The `log` lines of a trace that start with `prefix`, with their times.
    static std::vector<std::pair<double, std::string>> logs(const Result& r, const std::string& prefix) {
        // rfind with position 0 can match only at the start of the text. An empty prefix matches
        // everywhere, so logs(r, "") gives all the log lines.
        std::vector<std::pair<double, std::string>> out;
        for (const json& e : r.trace)
            if (e["ev"] == "log" && e["text"].get<std::string>().rfind(prefix, 0) == 0)
                out.emplace_back(e["t"].get<double>(), e["text"].get<std::string>());
        return out;
    }
    // The first event of that kind, or null if there is none. The pointer leads into r.trace, so
    // the Result must outlive it.
    static const json* find(const Result& r, const std::string& ev) {
        for (const json& e : r.trace)
            if (e["ev"] == ev) return &e;
        return nullptr;
    }

    fs::path dir_;
};

TEST_F(Runner, MalformedScriptsExitTwoNamingTheLineBeforeAnythingRuns) {
    struct Case {
        std::string script, expect;
    };
    const std::vector<Case> cases = {
        {"wait\n", "line 1: expected S after \"wait\""},
        {"# comment\n\nwait 1.5\ndown 10\n", "line 4: expected Y after \"down 10\""},
        {"down 1 2 x\n", "line 1: expected ID (a whole number), found \"x\""},
        {"tap 1 2 3\n", "line 1: unexpected \"3\"; usage: tap X Y"},
        {"wait 1\njump 1 2\n", "line 2: unknown command \"jump\""},
        {"wait -1\n", "line 1: expected S (seconds, 0 or more)"},
        {"wait 1s\n", "line 1: expected S (a number), found \"1s\""},
        {"drag 0 0 10 10 0\n", "line 1: expected N (the number of moves, 1 or more)"},
        {"key front\n", "line 1: expected back, found \"front\""},
        {"host Nope\n", "line 1: unknown native callback \"Nope\""},
        {"host ScaleMyView maybe\n", "line 1: expected true or false, found \"maybe\""},
        {"host alertDidDismiss last\n", "line 1: expected INDEX after \"host alertDidDismiss last\""},
        {"shot picture.jpg\n", "line 1: expected a file name ending in .png"},
        {"shot ../escaped.png\n", "line 1: expected a file name in the shots folder (no folders in it)"},
        {"shot /tmp/elsewhere.png\n", "line 1: expected a file name in the shots folder"},
        {"shot sub/folder.png\n", "line 1: expected a file name in the shots folder"},
        {"wait 1\n\xEF\xBB\xBFwait 1\n", "line 2: unknown command \"\xEF\xBB\xBFwait\""},  // a mark only leads
        {"wait 1 # fine\ndump extra\n", "line 2: unexpected \"extra\"; usage: dump"},
        {"lose-context now\n", "line 1: unexpected \"now\"; usage: lose-context"},
        {"wait 1e12\n", "line 1: expected S (a number from -1000000 to 1000000), found \"1e12\""},
        {"wait 1\n# " + std::string(5000, 'x') + "\n", "line 2: line of 5002 characters; at most 4096 are read"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        const Result r = run(c.script);
        EXPECT_EQ(r.status, 2);
        EXPECT_NE(r.err.find(c.expect), std::string::npos) << r.err;
        // Some scripts have good commands before the bad one, such as "wait 1" before "jump 1 2".
        // An empty trace shows that these were not played either.
        EXPECT_TRUE(r.trace.empty());
        EXPECT_FALSE(fs::exists(dir_ / "data")) << "nothing may run before the whole script is read";
    }
}

TEST_F(Runner, BadCommandLinesExitTwo) {
    const std::string runner = HDK_PROBE_RUNNER;
    // Nothing ever writes to this FIFO, so a runner that opened it for reading in the usual way
    // would wait forever instead of reporting it.
    ASSERT_EQ(::mkfifo((dir_ / "fifo").c_str(), 0644), 0);
    // Whole commands rather than calls of run(), which would add the very options whose absence is
    // tested.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {runner + " --headless", "--script FILE is required"},
        {runner + " --headless --script", "--script needs a value"},
        {runner + " --headless --script - --frobnicate", "unknown argument \"--frobnicate\""},
        {runner + " --headless --script " + (dir_ / "missing.txt").string(),
         "missing.txt\": the file is missing (No such file or directory)"},
        {runner + " --headless --script " + dir_.string(),
         "cannot read the script \"" + dir_.string() + "\": the file is a folder"},
        {runner + " --headless --script " + (dir_ / "fifo").string(),
         "fifo\": the file is a FIFO"},  // never opened to wait
    };
    for (const auto& [cmd, expect] : cases) {
        SCOPED_TRACE(cmd);
        // Standard input is empty, so a runner that did start reading the script "-" would come to
        // its end at once and not wait for a terminal.
        const int raw = std::system((cmd + " < /dev/null 2> " + (dir_ / "err").string()).c_str());
        EXPECT_EQ(WEXITSTATUS(raw), 2);
        EXPECT_NE(slurp(dir_ / "err").find(expect), std::string::npos) << slurp(dir_ / "err");
    }
}

// A data folder that cannot be made says what is in its way, and the run plays on with
// its settings in memory.
TEST_F(Runner, ADataFolderInTheWaySaysWhatIsThere) {
    // Each entry puts an obstacle at the path of the data folder and names the cause the message
    // must give.
    const std::pair<std::function<void(const fs::path&)>, std::string> cases[] = {
        {[](const fs::path& p) { fs::create_symlink("nowhere", p); },
         "it is a link to nothing (No such file or directory)"},
        {[](const fs::path& p) { std::ofstream(p) << "x"; }, "it is a file"},
    };
    for (const auto& [make, cause] : cases) {
        SCOPED_TRACE(cause);
        // The link from the first case has to go first: opening a file through it would create
        // "nowhere" and leave the link in place. remove_all removes a link itself, not its target.
        fs::remove_all(dir_ / "data");
        make(dir_ / "data");
        const Result r = run("wait 1\n", "--no-gl");
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_NE(r.err.find("cannot create the data folder " + (dir_ / "data").string() + ": " + cause),
                  std::string::npos)
            << r.err;
        // The system's own words for a failed mkdir would not tell the user what is there, so they
        // must not appear.
        EXPECT_EQ(r.err.find("File exists"), std::string::npos) << r.err;
    }
    fs::remove_all(dir_ / "data");
}

TEST_F(Runner, HelpPrintsTheUsageAndRunsNothing) {
    const std::string out = (dir_ / "out").string();
    const int raw = std::system((std::string(HDK_PROBE_RUNNER) + " --headless --help > " + out).c_str());
    EXPECT_EQ(WEXITSTATUS(raw), 0);
    // Position 0 makes this a test of how the output begins: nothing may be printed before the
    // usage.
    EXPECT_EQ(slurp(dir_ / "out").rfind("usage: hotdog --headless --script FILE", 0), 0u) << slurp(dir_ / "out");
}

// The three bytes are the UTF-8 byte order mark. Taken as part of the word, they would make "tap"
// an unknown command and the status 2.
TEST_F(Runner, AByteOrderMarkBeforeTheFirstCommandIsSkipped) {
    const Result r = run("\xEF\xBB\xBFtap 5 5\n", "--no-gl");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(logs(r, "began").size(), 1u);
}

TEST_F(Runner, ATraceThatCannotBeWrittenFailsTheRun) {
    const std::string runner = std::string(HDK_PROBE_RUNNER) + " --headless --no-gl --data " +
                               (dir_ / "data").string() + " --script " + (dir_ / "script.txt").string();
    std::ofstream(dir_ / "script.txt") << "tap 5 5\nwait 1\n";
    // /dev/full opens normally and fails on writing, so the first two cases reach the error after
    // the run has begun; the third fails on opening. The second has no --trace, which sends the
    // trace to standard output.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {runner + " --trace /dev/full", "cannot write the trace \"/dev/full\": No space left on device"},
        {runner + " > /dev/full", "cannot write the trace \"standard output\": No space left on device"},
        {runner + " --trace " + (dir_ / "nowhere" / "t.jsonl").string(), "t.jsonl\": No such file or directory"},
    };
    for (const auto& [cmd, expect] : cases) {
        SCOPED_TRACE(cmd);
        const int raw = std::system((cmd + " 2> " + (dir_ / "err").string()).c_str());
        // Status 1 is for a run that failed on its way; 2 is for scripts and command lines that
        // are refused.
        EXPECT_EQ(WEXITSTATUS(raw), 1);
        EXPECT_NE(slurp(dir_ / "err").find(expect), std::string::npos) << slurp(dir_ / "err");
    }
}

// Opening the trace empties its file: aimed at the script or at the settings being played
// (another spelling of the same place included), the run is refused and both are kept.
TEST_F(Runner, ATraceOverTheScriptOrTheSettingsIsRefusedAndKeepsThem) {
    fs::create_directories(dir_ / "data");
    const std::string settings = "{\"FistLoad\":false}";
    std::ofstream(dir_ / "data" / "settings.json") << settings;
    std::ofstream(dir_ / "script.txt") << "wait 1\n";
    const std::string runner = std::string(HDK_PROBE_RUNNER) + " --headless --no-gl --data " +
                               (dir_ / "data").string() + " --script " + (dir_ / "script.txt").string();
    // The second path goes through "data/.." and back, so comparing the two paths as text would
    // not find that they are the same file.
    const std::vector<std::pair<fs::path, std::string>> cases = {
        {dir_ / "script.txt", "is the script being played"},
        {dir_ / "data" / ".." / "data" / "settings.json", "is the settings file being played"},
    };
    for (const auto& [trace, expect] : cases) {
        SCOPED_TRACE(trace);
        const int raw = std::system((runner + " --trace " + trace.string() + " 2> " + (dir_ / "err").string()).c_str());
        EXPECT_EQ(WEXITSTATUS(raw), 2);
        EXPECT_NE(slurp(dir_ / "err").find(expect), std::string::npos) << slurp(dir_ / "err");
    }
    // Checked after both attempts: a trace opened before the check would have left an empty file
    // here.
    EXPECT_EQ(slurp(dir_ / "script.txt"), "wait 1\n");
    EXPECT_EQ(slurp(dir_ / "data" / "settings.json"), settings);
}

// Each command once looked ahead through all the commands after it for the next shot; a
// script of many commands that take no time then never finished. 400,000 of them play in
// well under a second; the bound only tells a finished run from one that hangs.
TEST_F(Runner, CommandsThatTakeNoTimeCostEachTheSame) {
    std::ostringstream script;
    script << "wait 0.1\n";
    for (int i = 0; i < 400000; ++i) script << "move 5 5 7\n";  // a finger never down: nothing to log
    script << "tap 5 5\n";
    // A run that hangs is stopped after 60 seconds with status 124, so the test fails instead of
    // blocking the suite.
    const Result r = run(script.str(), "--no-gl", 60);
    EXPECT_EQ(r.status, 0) << r.err;
    // The tap is the last command, so its "ended" shows that all the moves before it were worked
    // through.
    EXPECT_EQ(logs(r, "ended").size(), 1u);
}

// Outside text (a script's words, a settings key) shown on standard error cannot drive
// the terminal: its control characters come escaped.
TEST_F(Runner, ControlCharactersInMessagesAreEscaped) {
    // The word holds a real escape byte, which would turn a terminal's text red. The message must
    // show it as the four characters \x1b.
    const Result script = run("jump\x1b[31m 1\n");
    EXPECT_EQ(script.status, 2);
    EXPECT_NE(script.err.find("unknown command \"jump\\x1b[31m\""), std::string::npos) << script.err;
    EXPECT_EQ(script.err.find('\x1b'), std::string::npos);

    fs::create_directories(dir_ / "data");
    // The file holds the control characters as JSON escapes, so they become real bytes only when
    // the settings are read. The entry has no value, which makes the loader complain and name it.
    std::ofstream(dir_ / "data" / "settings.json") << "{\"Vedio\\u001b]0;owned\\u0007\": {\"type\": \"int\"}}";
    const Result settings = run("tap 5 5\n", "--no-gl");
    // A bad entry gives a message but does not stop the game.
    EXPECT_EQ(settings.status, 0) << settings.err;
    EXPECT_NE(settings.err.find("entry \"Vedio\\x1b]0;owned\\x07\""), std::string::npos) << settings.err;
    EXPECT_EQ(settings.err.find('\x1b'), std::string::npos);
    EXPECT_EQ(settings.err.find('\x07'), std::string::npos);
}

TEST_F(Runner, ScriptFromStandardInputTraceToStandardOutput) {
    // The doubled backslashes leave \n for the shell's printf, which makes the line breaks.
    // Without --trace the trace goes to standard output.
    const std::string cmd = "printf 'wait 0.1\\ntap 5 5\\n' | " + std::string(HDK_PROBE_RUNNER) +
                            " --headless --script - --no-gl --data " + (dir_ / "data").string() + " > " +
                            (dir_ / "out.jsonl").string() + " 2> /dev/null";
    // The status of a pipeline is that of its last command, here the runner.
    ASSERT_EQ(WEXITSTATUS(std::system(cmd.c_str())), 0);
    std::istringstream lines(slurp(dir_ / "out.jsonl"));
    int began = 0, events = 0;
    for (std::string line; std::getline(lines, line); ++events) {
        const json e = json::parse(line);  // nothing but the trace on standard output
        if (e["ev"] == "log" && e["text"] == "began 0 5.00 5.00") {
            ++began;
            // 0.1 s is exactly 6 frames of 1/60 s, so the time comes back unrounded.
            EXPECT_EQ(e["t"], 0.1);
        }
    }
    EXPECT_EQ(began, 1);
    // More than one event in all shows that the whole trace went to standard output, not just the
    // log line.
    EXPECT_GT(events, 1);
}

TEST_F(Runner, TraceShowsWhatTheScriptDid) {
    const Result r =
        run("wait 0.5\n"
            "tap 568 320.5\n"
            "wait 0.25\n"
            "key back\n"
            "host alertDidDismiss last -2\n"
            "background\n"
            "foreground\n"
            "host VideoFail\n"
            "host ScaleMyView true\n"
            "down 10 20 3\n"
            "cancel 10 20 3\n"
            "dump\n");
    ASSERT_EQ(r.status, 0) << r.err;
    ASSERT_FALSE(r.trace.empty());
    EXPECT_EQ(r.trace.front()["ev"], "scene");
    EXPECT_EQ(r.trace.front()["t"], 0.0);

    // What reached the game, in order and at its time; design points survive the trip
    // through view pixels.
    std::vector<std::pair<double, std::string>> seen;
    // Turns each event of the chosen kinds into one line of text, so that a single comparison
    // checks content, order and time together. Other kinds, such as "scene", are left out.
    for (const json& e : r.trace) {
        const std::string ev = e["ev"];
        if (ev == "log" || ev == "host" || ev == "effect" || ev == "setting" || ev == "flush" || ev == "engine" ||
            ev == "music-pause" || ev == "music-resume" || ev == "message" || ev == "dump") {
            // Each kind adds the field that tells its events apart; "flush", "music-pause" and
            // "music-resume" have nothing to add.
            std::string what = ev;
            if (ev == "log") what += " " + e["text"].get<std::string>();
            if (ev == "host") what += " " + e["method"].get<std::string>() + " " + e["args"].dump();
            if (ev == "effect") what += " " + e["file"].get<std::string>();
            if (ev == "setting") what += " " + e["key"].get<std::string>() + "=" + e["value"].dump();
            if (ev == "engine") what += " " + e["what"].get<std::string>();
            if (ev == "message") what += " " + e["text"].get<std::string>();
            if (ev == "dump") what += " " + e["root"]["type"].get<std::string>();
            if (ev == "log" && what.find("warning") != std::string::npos) continue;  // assets the probe lacks
            seen.emplace_back(e["t"].get<double>(), what);
        }
    }
    // Only the two waits take time: 0.5, then 0.5 + 0.25 = 0.75 for everything after. One tap
    // gives five entries because the probe's listener plays a sound, counts and saves when the
    // touch ends. "last" becomes alert-1, the id returned for the back key, and -2 leaves the game
    // running where -1 would end it.
    const std::vector<std::pair<double, std::string>> expected = {
        {0.5, "log began 0 568.00 320.50"},
        {0.5, "log ended 0 568.00 320.50"},
        {0.5, "effect tap.mp3"},
        {0.5, "setting taps=1"},
        {0.5, "flush"},
        {0.75, "host showNativeAlert [\"Exit\",\"Leave the kitchen?\",\"NO\",\"YES\",\"\"]"},
        {0.75, "log alert alert-1"},
        {0.75, "log alertDidDismiss alert-1 -2"},
        {0.75, "engine pause"},
        {0.75, "music-pause"},
        {0.75, "engine resume"},
        {0.75, "music-resume"},
        {0.75, "message Video Ads not available!"},
        {0.75, "log ScaleMyView true"},
        {0.75, "log began 3 10.00 20.00"},
        {0.75, "log cancelled 3 10.00 20.00"},
        {0.75, "dump Scene"},
    };
    EXPECT_EQ(seen, expected);
}

TEST_F(Runner, DragSpreadsItsMovesEvenlyAndEndsAtTheSecondPoint) {
    struct Case {
        std::string drag;
        std::vector<std::pair<double, std::string>> expect;
    };
    // A frame is 1/60 s. Three moves at one a frame fall on 1/60, 2/60 and 3/60, written 0.017,
    // 0.033 and 0.05. In the last case 0.0333 s is two frames, so the four moves share them two by
    // two. The end always comes at the time of the last move.
    const std::vector<Case> cases = {
        // 4 moves over 1 s: one every 15 frames.
        {"drag 100 100 200 300 4 1",
         {{0, "began 0 100.00 100.00"},
          {0.25, "moved 0 125.00 150.00"},
          {0.5, "moved 0 150.00 200.00"},
          {0.75, "moved 0 175.00 250.00"},
          {1, "moved 0 200.00 300.00"},
          {1, "ended 0 200.00 300.00"}}},
        // By default one move a frame.
        {"drag 0 0 30 0 3",
         {{0, "began 0 0.00 0.00"},
          {0.017, "moved 0 10.00 0.00"},
          {0.033, "moved 0 20.00 0.00"},
          {0.05, "moved 0 30.00 0.00"},
          {0.05, "ended 0 30.00 0.00"}}},
        // More moves than frames: several land on the same frame.
        {"drag 0 0 40 0 4 0.0333",
         {{0, "began 0 0.00 0.00"},
          {0.017, "moved 0 10.00 0.00"},
          {0.017, "moved 0 20.00 0.00"},
          {0.033, "moved 0 30.00 0.00"},
          {0.033, "moved 0 40.00 0.00"},
          {0.033, "ended 0 40.00 0.00"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.drag);
        const Result r = run(c.drag + "\n");
        ASSERT_EQ(r.status, 0) << r.err;
        std::vector<std::pair<double, std::string>> got;
        for (const auto& [t, text] : logs(r, ""))
            if (text.find("warning") == std::string::npos) got.emplace_back(t, text);
        // Times can be compared exactly: they are written with at most three decimals, so each
        // reads back as the same double as the literal in the table.
        EXPECT_EQ(got, c.expect);
    }
}

TEST_F(Runner, TimesAreFramesWrittenToTheMillisecondAndComeFirst) {
    // 0.1167 s is 7 frames: 7/60 = 0.11666… s.
    const Result r = run("wait 0.1167\ntap 1 1\nwait 0.0083\ntap 2 2\nwait 0.0084\ntap 3 3\n");
    ASSERT_EQ(r.status, 0) << r.err;
    const auto began = logs(r, "began");
    // Stops the test here if a tap is missing, before the three entries are indexed.
    ASSERT_EQ(began.size(), 3u);
    EXPECT_EQ(began[0].first, 0.117);
    EXPECT_EQ(began[1].first, 0.117) << "half a frame rounds down to none";
    EXPECT_EQ(began[2].first, 0.133) << "and just over half rounds up to one";
    // Looks at the text because parsed JSON would hide the order of the keys and the number of
    // digits.
    EXPECT_NE(r.traceText.find("{\"t\":0.117,\"ev\":\"log\",\"text\":\"began 0 1.00 1.00\"}"), std::string::npos)
        << r.traceText;
}

TEST_F(Runner, ShotsArePicturesOfTheWindowOrAClearFailure) {
    const Result withGl = run("wait 0.1\nshot first.png\n");
    ASSERT_EQ(withGl.status, 0) << withGl.err;
    // Filled in by readPng, so the file must be a readable picture and not merely exist.
    int w = 0, h = 0;
    std::vector<std::uint8_t> rgba;
    std::string error;
    ASSERT_TRUE(hdk::png::readPng((dir_ / "first.png").string(), w, h, rgba, error)) << error;
    // The size of the window is the design size that the probe's main sets, 1136 by 640.
    EXPECT_EQ(w, 1136);
    EXPECT_EQ(h, 640);

    // No EGL display: the shot fails on standard error and everything after it still runs.
    const Result noGl = run("shot second.png\nlose-context\ntap 5 5\n", "--no-gl");
    // A failed shot makes the final status 1 without ending the run, and losing a context that
    // does not exist changes nothing: the tap after both is still played.
    EXPECT_EQ(noGl.status, 1);
    EXPECT_NE(noGl.err.find("line 1: shot second.png failed: no GL context"), std::string::npos) << noGl.err;
    EXPECT_FALSE(fs::exists(dir_ / "second.png"));
    EXPECT_EQ(logs(noGl, "ended").size(), 1u);
}

// Two games on one data folder would each write back their own copy of the settings, losing
// what the other saved: while one holds the folder, another plays without saving and says so.
// A game that dies (a crash, a kill) lets the folder go.
TEST_F(Runner, ASecondGameOnTheDataFolderSavesNothingAndSaysSo) {
    // Creates the folder and a settings file with taps at 1, the state that the second game must
    // leave alone.
    ASSERT_EQ(run("tap 5 5\n", "--no-gl").status, 0);
    const fs::path settings = dir_ / "data" / "settings.json";
    const std::string saved = slurp(settings);
    ASSERT_NE(saved.find("\"taps\""), std::string::npos) << saved;

    // Another game holds the folder, until it is killed.
    int ready[2];
    // The child reports through the pipe once it has tried the lock, so the second game cannot
    // start before the folder is held.
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t other = ::fork();
    ASSERT_GE(other, 0);
    if (other == 0) {
        // The child takes the lock the way a game does, on settings.lock in the data folder.
        // LOCK_NB makes it fail at once, answering 'n', rather than wait for another holder.
        const int fd = ::open((dir_ / "data" / "settings.lock").c_str(), O_RDWR | O_CREAT, 0644);
        const char held = (fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0) ? 'y' : 'n';
        (void)!::write(ready[1], &held, 1);
        // The lock lasts as long as the descriptor stays open, so the child just sleeps until it
        // is killed; its death closes the descriptor and frees the folder.
        for (;;) ::pause();
    }
    char held = 0;
    // Waits until the child has answered; 'n' stops the test at the next check but one.
    ASSERT_EQ(::read(ready[0], &held, 1), 1);
    ::close(ready[0]);
    ::close(ready[1]);
    ASSERT_EQ(held, 'y');

    // Two taps, because the probe counts from 0 in each run: one tap would save taps at 1 again,
    // and a forbidden write would leave the same text. The holder is then killed and reaped before
    // the results are checked, so the folder is free when the third run starts.
    const Result second = run("tap 5 5\ntap 5 5\n", "--no-gl");
    ::kill(other, SIGKILL);
    ::waitpid(other, nullptr, 0);
    EXPECT_EQ(second.status, 0) << second.err;
    const json* message = find(second, "message");
    // Stops before the null pointer would be followed, and shows the trace.
    ASSERT_NE(message, nullptr) << second.traceText;
    EXPECT_NE((*message)["text"].get<std::string>().find("plays on without saving"), std::string::npos);
    EXPECT_EQ(slurp(settings), saved) << "the second game wrote to a folder it does not hold";
    EXPECT_NE(find(second, "setting"), nullptr) << "it still played";

    // The killed game let the folder go: the next one saves.
    const Result third = run("tap 5 5\ntap 5 5\n", "--no-gl");
    EXPECT_EQ(find(third, "message"), nullptr) << third.traceText;
    // The third game saved taps at 2, so the file differs from the one the first left.
    EXPECT_NE(slurp(settings), saved);
}

TEST_F(Runner, TheGameEndingItselfEndsTheRunWithStatusZero) {
    // The back key comes first because "last" needs an alert that has been shown. The probe ends
    // the game on index -1, so the tap and the wait after it must never play.
    const Result r = run("key back\nhost alertDidDismiss last -1\ntap 5 5\nwait 1\n");
    EXPECT_EQ(r.status, 0) << r.err;
    ASSERT_FALSE(r.trace.empty());
    // The end is the very last event: nothing is written to the trace after it.
    EXPECT_EQ(r.trace.back()["ev"], "engine");
    EXPECT_EQ(r.trace.back()["what"], "end");
    EXPECT_TRUE(logs(r, "began").empty()) << "nothing runs after the end";
}

TEST_F(Runner, DismissingTheLastAlertBeforeAnyIsShownIsReportedAndSkipped) {
    // The index is -1, which would end the game if the callback reached it.
    const Result r = run("host alertDidDismiss last -1\ntap 5 5\n");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("line 1: no alert has been shown yet"), std::string::npos) << r.err;
    EXPECT_TRUE(logs(r, "alertDidDismiss").empty());
    EXPECT_EQ(logs(r, "ended").size(), 1u);
    // No engine event at all shows that the probe's end() was not called, and the "ended" above
    // that the script went on.
    EXPECT_EQ(find(r, "engine"), nullptr);
}

TEST_F(Runner, ARecordedWindowSessionReplaysToTheSameTraceEveryTime) {
    // A session as the window writes it: times are real seconds between frames.
    std::ostringstream script;
    {
        // The recorder writes into the stream in its own scope, so it is destroyed before the
        // script is read. The calls stand for what a window would report, each at the time set
        // last.
        hdk::ScriptRecorder rec(script, hdk::writeRecordingHeader({"session.script", {}}));
        rec.setTime(0.2049);  // frame 12.29 -> 12
        rec.down({300.25f, 200.5f});
        rec.setTime(0.2301);  // frame 13.8 -> 14
        rec.move({310, 205});
        rec.move({320, 210});
        // 0.31 s is 18.6 frames, so the finger goes up on frame 19, written as 0.317.
        rec.setTime(0.31);
        rec.up({330, 215});
        rec.setTime(0.5);
        rec.keyBack();
        // The id is given outright, not as "last"; it matches because the first alert of the
        // replay is again alert-1.
        rec.alertDismissed("alert-1", -2);
        rec.background();
        rec.setTime(1.25);
        rec.foreground();
    }
    const Result first = run(script.str());
    // The second run starts from the settings saved by the first, and its trace must still be the
    // same to the byte.
    const Result second = run(script.str());
    ASSERT_EQ(first.status, 0) << first.err << script.str();
    EXPECT_EQ(first.traceText, second.traceText);

    // Frames 12, 14 and 19 are 0.2, 0.233 and 0.317 s. Both moves were recorded at one time and
    // stay two events on one frame, in their order.
    const std::vector<std::pair<double, std::string>> expected = {
        {0.2, "began 0 300.25 200.50"},
        {0.233, "moved 0 310.00 205.00"},
        {0.233, "moved 0 320.00 210.00"},
        {0.317, "ended 0 330.00 215.00"},
    };
    std::vector<std::pair<double, std::string>> touches;
    for (const auto& l : logs(first, "")) {
        if (l.second.rfind("began", 0) == 0 || l.second.rfind("moved", 0) == 0 || l.second.rfind("ended", 0) == 0)
            touches.push_back(l);
    }
    EXPECT_EQ(touches, expected) << script.str();
    EXPECT_EQ(logs(first, "alertDidDismiss"),
              (std::vector<std::pair<double, std::string>>{{0.5, "alertDidDismiss alert-1 -2"}}));
    // Going to the background pauses the engine at 0.5 and coming back resumes it at 1.25, so the
    // time spent away is kept in the replay.
    std::vector<std::pair<double, std::string>> engine;
    for (const json& e : first.trace)
        if (e["ev"] == "engine") engine.emplace_back(e["t"].get<double>(), e["what"].get<std::string>());
    EXPECT_EQ(engine, (std::vector<std::pair<double, std::string>>{{0.5, "pause"}, {1.25, "resume"}}));
}

}  // namespace
