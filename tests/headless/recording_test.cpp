// --record as a user meets it: the game executable refusing what would lose settings, the
// folder it keeps beside its script, and the script's header on its way back through a replay.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "recording_folder.hpp"
#include "recording_header.hpp"
#include "script.hpp"
#include "script_recorder.hpp"

namespace fs = std::filesystem;

namespace {

// Already-played settings. The kept copy is compared with this text byte for byte, line break
// included.
constexpr const char* kPlayed = "{\"PosterNo\": {\"type\": \"int\", \"value\": 7}}\n";

// Reads in binary, so line breaks reach the comparisons unchanged. A file that cannot be opened
// reads as an empty string, not as an error.
std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Makes the parent folders first, so a case can name a deep path in one call. An existing file is
// replaced, and the stream closes at the end of the statement, before anything reads the file.
void write(const fs::path& p, const std::string& text) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
}

// Every path below `root` with its contents ("/" for a folder, "-> target" for a link).
std::map<std::string, std::string> tree(const fs::path& root) {
    std::map<std::string, std::string> out;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
        const fs::path& p = it->path();
        const std::string name = fs::relative(p, root).string();
        // Links are tested first because is_directory follows them: a link to a folder would
        // otherwise show as "/", and a link swapped for a real folder would pass unnoticed.
        if (fs::is_symlink(fs::symlink_status(p))) out[name] = "-> " + fs::read_symlink(p).string();
        else if (fs::is_directory(p)) out[name] = "/";
        else out[name] = slurp(p);
    }
    return out;
}

// How a program run by the fixture ended: its exit status, or the negated signal number if a
// signal stopped it, and what it wrote to standard error.
struct Ran {
    int status = -1;
    std::string err;
};

class Recording : public ::testing::Test {
protected:
    void SetUp() override {
        // A parameterized test's name holds a slash, as in
        // "SaysWhyAndTouchesNothing/FileDataIsALink", so this path can be two levels deep;
        // create_directories makes both.
        dir_ = fs::path(::testing::TempDir()) /
               ("hdk-recording-" + std::to_string(::getpid()) + "-" +
                std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    // `program` with `args`, in the test's folder, standard error kept. A window that does
    // open (a refusal that did not come) is stopped by an alarm rather than hanging the test.
    Ran run(const char* program, const std::vector<std::string>& args) const {
        // The file lies in the very folder whose contents the tests compare. It is removed before
        // run() returns, so a tree() taken before the run can equal one taken after it.
        const fs::path errFile = dir_ / "stderr.txt";
        const pid_t pid = ::fork();
        if (pid == 0) {
            const int fd = ::open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            // The child leaves with _exit, so it neither runs the test program's exit handlers nor
            // flushes its copied buffers a second time. 126 means the setup failed, 127 that the
            // program could not be started.
            if (fd < 0 || ::dup2(fd, 2) < 0 || ::chdir(dir_.c_str()) != 0) ::_exit(126);
            std::vector<char*> argv{const_cast<char*>(program)};
            for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
            // execv reads the arguments up to this null pointer. The alarm set next outlives the
            // exec, so a program still running after ten seconds dies of SIGALRM.
            argv.push_back(nullptr);
            ::alarm(10);
            ::execv(program, argv.data());
            ::_exit(127);
        }
        int raw = 0;
        ::waitpid(pid, &raw, 0);
        Ran r;
        // An exit with 2 gives 2; a death by SIGALRM, signal 14, gives -14, which no expected
        // status matches.
        r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -WTERMSIG(raw);
        r.err = slurp(errFile);
        fs::remove(errFile);
        return r;
    }

    fs::path dir_;
};

// ---- what --record must not replace -----------------------------------------------------

struct Refusal {
    // Also the last part of the test's name, so it must be unique and hold just letters, digits
    // and underscores.
    const char* name;
    std::function<void(const fs::path& dir)> setUp;
    std::string record, data;  // as given, relative to the test's folder
    // A part of the message that tells this reason from the others; the common beginning is
    // checked apart.
    const char* says;
};

// GoogleTest finds this by argument lookup and prints the case's name where it would otherwise
// dump the bytes of the struct.
void PrintTo(const Refusal& r, std::ostream* os) { *os << r.name; }

void playedIn(const fs::path& data) { write(data / "settings.json", kPlayed); }
// Builds what the recorder accepts as its own: the mark file and a settings file, nothing else.
// Cases start from it when the refusal must come from something other than a missing mark.
void recordersFolder(const fs::path& keep) {
    write(keep / hdk::kRecordingMark, "kept\n");
    write(keep / "settings.json", "{}\n");
}

// The recorder keeps the settings for a script "s" in "s.data" beside it. The first five cases
// lead from one folder to the other by name, nesting or link; the next four put something in the
// place of "s.data" that is not the recorder's to replace.
const Refusal kRefusals[] = {
    {"TheDataFolderIsFileData", [](const fs::path& d) { playedIn(d / "s.data"); }, "s", "s.data",
     "which --record replaces"},
    {"TheSameSpelledOtherwise",
     [](const fs::path& d) {
         playedIn(d / "s.data");
         // "x" has to exist, or the system could not resolve "x/../s.data/" to the data folder.
         fs::create_directories(d / "x");
     },
     "./s", "x/../s.data/", "which --record replaces"},
    {"TheDataFolderLiesInFileData", [](const fs::path& d) { playedIn(d / "s.data" / "deeper"); }, "s", "s.data/deeper",
     "which --record replaces"},
    {"FileDataLinksToTheDataFolder",
     [](const fs::path& d) {
         playedIn(d / "play");
         // The target is read relative to the link's own folder, so "s.data" leads to the "play"
         // beside it.
         fs::create_directory_symlink("play", d / "s.data");
     },
     "s", "play", "which --record replaces"},
    {"TheDataFolderLinksIntoFileData",
     [](const fs::path& d) {
         // The outer folder is a proper recorder's folder, so the mark alone would allow replacing
         // it; the played settings inside it are what must stop the run.
         recordersFolder(d / "s.data");
         playedIn(d / "s.data" / "in");
         fs::create_directory_symlink("s.data/in", d / "play");
     },
     "s", "play", "which --record replaces"},
    {"FileDataIsTheUsersFolder",
     [](const fs::path& d) {
         playedIn(d / "play");
         write(d / "s.data" / "photo.png", "mine");
     },
     "s", "play", "has no recording.txt"},
    {"FileDataIsAFile",
     [](const fs::path& d) {
         playedIn(d / "play");
         write(d / "s.data", "mine");
     },
     "s", "play", "not a folder"},
    {"FileDataIsALink",
     [](const fs::path& d) {
         playedIn(d / "play");
         // The link leads to a folder that would be accepted in its own right, so the refusal can
         // come only from the link.
         recordersFolder(d / "elsewhere");
         fs::create_directory_symlink("elsewhere", d / "s.data");
     },
     "s", "play", "it is a link"},
    {"TheRecordersFolderWithAFileAdded",
     [](const fs::path& d) {
         playedIn(d / "play");
         recordersFolder(d / "s.data");
         write(d / "s.data" / "notes.txt", "mine");
     },
     "s", "play", "holds \"notes.txt\""},
    {"TheRecordingIsTheSettingsFile", [](const fs::path& d) { playedIn(d / "play"); }, "play/settings.json", "play",
     "is the settings file being played"},
    {"AReplayCommandLongerThanAScriptLine", [](const fs::path& d) { playedIn(d / "play"); }, std::string(2100, 'n'),
     "play", "longer than a script line"},
};

class RecordRefusal : public Recording, public ::testing::WithParamInterface<Refusal> {};

TEST_P(RecordRefusal, SaysWhyAndTouchesNothing) {
    const Refusal& c = GetParam();
    // The layout is built before the first tree() is taken, so any difference found later was made
    // by the program.
    c.setUp(dir_);
    const auto before = tree(dir_);
    const Ran r = run(HDK_HOTDOG, {"--record", c.record, "--data", c.data, "--assets", HDK_TEST_ASSETS});
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_NE(r.err.find("hotdog: --record: "), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    // Comparing the whole tree catches a new script, a removed folder and a changed settings file
    // alike.
    EXPECT_EQ(tree(dir_), before) << r.err;
}

INSTANTIATE_TEST_SUITE_P(Cases, RecordRefusal, ::testing::ValuesIn(kRefusals),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Recording, ItsOwnFolderIsReplacedWithTheSettingsTheRunStartsFrom) {
    playedIn(dir_ / "play");
    recordersFolder(dir_ / "s.data");
    const std::string script = (dir_ / "s").string(), data = (dir_ / "play").string();
    // An empty answer means there is no reason to refuse. Both functions are called directly here,
    // so no window has to open.
    ASSERT_EQ(hdk::whyNotRecord(script, data), "");
    std::string error;
    ASSERT_TRUE(hdk::keepStartingSettings(script, data, error)) << error;
    const auto kept = tree(dir_ / "s.data");
    // The mark and the settings. Their contents show that both were written anew: "{}" gave way to
    // the played settings and "kept" to a text naming the command.
    EXPECT_EQ(kept.size(), 2u);
    EXPECT_EQ(kept.at("settings.json"), kPlayed);
    EXPECT_NE(kept.at(hdk::kRecordingMark).find("hotdog --record"), std::string::npos);

    // A first launch keeps no settings file; the folder is still the recorder's.
    fs::remove(dir_ / "play" / "settings.json");
    ASSERT_EQ(hdk::whyNotRecord(script, data), "");
    ASSERT_TRUE(hdk::keepStartingSettings(script, data, error)) << error;
    // Just the mark is left: the settings copied by the earlier call must go, or a replay would
    // start from them instead of from a first launch.
    EXPECT_EQ(tree(dir_ / "s.data").size(), 1u);
    EXPECT_EQ(hdk::whyNotRecord(script, data), "");
}

// ---- the header -------------------------------------------------------------------------

TEST_F(Recording, AControlCharacterInThePrivacyAddressIsRefusedBeforeAnythingIsWritten) {
    playedIn(dir_ / "play");
    const auto before = tree(dir_);
    // Written as it stands, the address would end the header's comment at its line break and leave
    // "host VideoFail" behind as a command.
    const Ran r = run(HDK_HOTDOG, {"--record", "s", "--data", "play", "--assets", HDK_TEST_ASSETS, "--privacy-url",
                                   "https://a.example/\nhost VideoFail"});
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_NE(r.err.find("privacy-url must not hold control characters"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("https://a.example/\\x0ahost VideoFail"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("/\nhost"), std::string::npos) << "the line break reached the terminal";
    EXPECT_EQ(tree(dir_), before);
}

TEST_F(Recording, WhatTheHeaderHoldsReadsBackAndNeverBecomesACommand) {
    // The cases mix quotes, backslashes, a dollar sign, line breaks, a tab, other control bytes
    // and an empty value, each of which a careless quoting would lose or change.
    const hdk::RecordingHeader cases[] = {
        {"session.script", {}},
        {"/tmp/it's \"here\"\\now $HOME `x`", {"--privacy-url", "https://a.example/?q='x'&r=\"y\"\\z"}},
        {"dir/s\nhost VideoFail\n", {"--alert-class", "a\tb\r\nwait 5", "--privacy-url", ""}},
        {"'", {"$'\\x0a'", "\\'", "\x7f\x01"}},
    };
    for (const hdk::RecordingHeader& h : cases) {
        const std::string header = hdk::writeRecordingHeader(h);
        ASSERT_FALSE(header.empty()) << h.script;
        EXPECT_EQ(hdk::readRecordingHeader(header + "wait 1\n"), h) << header;
        // One command at number 3 proves that the header is exactly two lines and that the parser
        // takes both as comments. An unescaped break in the second case would add a "host
        // VideoFail" to the list.
        const hdk::script::Script s = hdk::script::parse(header + "dump\n");
        ASSERT_EQ(s.lines.size(), 1u) << header;
        EXPECT_EQ(s.lines[0].number, 3) << header;
    }
    // An ordinary comment at the top of a script is not taken for a header; the answer is nullopt,
    // not an empty header.
    EXPECT_EQ(hdk::readRecordingHeader("# a script of my own\nwait 1\n"), std::nullopt);
}

TEST_F(Recording, AReplayOfAPathWithALineBreakPlaysOnlyTheSession) {
    // A path may hold anything; a line break in it once ended the header's comment, and
    // the rest was played as a command (the simulated video failing: a message at t = 0).
    std::ostringstream script;
    {
        // The closing "#" in the path would hide the rest of the header line, so an unescaped path
        // would still parse and play the command instead of failing loudly. The recorder is
        // destroyed before the text is read.
        hdk::ScriptRecorder rec(script, hdk::writeRecordingHeader({"s\nhost VideoFail\n#", {}}));
        rec.setTime(0.5);
        rec.keyBack();
        rec.closed();
    }
    write(dir_ / "s.script", script.str());
    const Ran r = run(HDK_PROBE_RUNNER,
                      {"--headless", "--no-gl", "--script", "s.script", "--data", "data", "--trace", "trace.jsonl"});
    ASSERT_EQ(r.status, 0) << r.err << script.str();
    const std::string trace = slurp(dir_ / "trace.jsonl");
    EXPECT_EQ(trace.find("\"ev\":\"message\""), std::string::npos) << trace;
    // The back key makes the probe show an alert, so this line proves that the session itself was
    // played and that the missing message is not due to an empty run.
    EXPECT_NE(trace.find("alert alert-1"), std::string::npos) << trace;
}

TEST_F(Recording, AReplayWithOtherAppSettingsThanTheRecordingsSaysSo) {
    // The apostrophe makes the address pass through the header's quoting, and the warning must
    // show it as it was given.
    const std::string url = "https://a.example/it's";
    write(dir_ / "s.script", hdk::writeRecordingHeader({"s.script", {"--privacy-url", url}}) + "wait 0.1\n");
    const std::vector<std::string> replay = {"--headless", "--no-gl",  "--script",      "s.script", "--data",
                                             "data",       "--assets", HDK_TEST_ASSETS, "--trace",  "trace.jsonl"};
    // The difference is only reported: the replay still runs to its end with status 0.
    const Ran without = run(HDK_HOTDOG, replay);
    EXPECT_EQ(without.status, 0) << without.err;
    EXPECT_NE(without.err.find("warning: s.script was recorded with other app settings than this replay's "
                               "(recorded: \"--privacy-url\" \"" +
                               url + "\")"),
              std::string::npos)
        << without.err;

    std::vector<std::string> same = replay;
    same.insert(same.end(), {"--privacy-url", url});
    const Ran with = run(HDK_HOTDOG, same);
    EXPECT_EQ(with.status, 0) << with.err;
    // With the same settings even standard error stays empty, so the warning came from the
    // difference alone.
    EXPECT_EQ(with.err, "");
}

}  // namespace
