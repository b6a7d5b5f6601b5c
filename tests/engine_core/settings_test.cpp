// The settings store on real files: round trip, corrupt files, and kills during flushes.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cfloat>
#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <thread>

#include <e2d/services.hpp>

#include "engine_test.hpp"

using namespace e2d;
namespace fs = std::filesystem;

namespace {

// Gives each test a folder of its own, named after the process id and the test, so runs side by
// side don't share a settings file.
class SettingsFile : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("hdk-settings-" + std::to_string(::getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        path_ = (dir_ / "settings.json").string();
    }
    void TearDown() override { fs::remove_all(dir_); }
    // The temporary stream closes at the end of the statement, so the text is in the file before a
    // store opens it.
    void writeRaw(const std::string& text) { std::ofstream(path_, std::ios::binary) << text; }
    std::string readRaw(const std::string& p) const {
        std::ifstream in(p, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    fs::path dir_;
    std::string path_;
};

TEST_F(SettingsFile, RoundTripKeepsEveryTypeAndMissingKeysReadAsZero) {
    {
        auto s = openSettingsFile(path_);
        EXPECT_FALSE(s->getBool("Fisttime"));
        EXPECT_EQ(s->getInt("VedioAd1"), 0);
        EXPECT_EQ(s->getFloat("AdScaleRatio"), 0.0f);
        s->setBool("Fisttime", true);
        s->setInt("VedioAd1", -42);
        s->setFloat("AdScaleRatio", 0.3f);
        s->setInt("a key with \"quotes\" and spaces", 7);
        s->setInt("Max", 2147483647);
        s->flush();
    }
    // The first store has closed, so these values can have come from the file alone.
    auto s = openSettingsFile(path_);
    EXPECT_TRUE(s->getBool("Fisttime"));
    EXPECT_EQ(s->getInt("VedioAd1"), -42);
    EXPECT_EQ(s->getFloat("AdScaleRatio"), 0.3f);
    EXPECT_EQ(s->getInt("a key with \"quotes\" and spaces"), 7);
    EXPECT_EQ(s->getInt("Max"), 2147483647);
    EXPECT_EQ(s->getInt("Fisttime"), 0);  // another type reads as missing
    const std::string text = readRaw(path_);
    // 0.3 is the shortest decimal that gives the same float back; widened to double it would print
    // as 0.30000001192092896.
    EXPECT_NE(text.find("\"AdScaleRatio\": {\"type\": \"float\", \"value\": 0.3}"), std::string::npos) << text;
    EXPECT_FALSE(fs::exists(path_ + ".tmp"));
}

// Every float the store can hold, the top of the range included, reads back to the same
// bits; a file that failed this would be set aside whole at the next start.
TEST_F(SettingsFile, EveryFloatReadsBackExactly) {
    std::vector<float> values = {FLT_MAX, -FLT_MAX, std::nextafter(FLT_MAX, 0.0f), FLT_MIN, -FLT_MIN, FLT_TRUE_MIN};
    // 16777216 is 2^24, past which a float can't hold every integer; 1e-38 is below FLT_MIN and so
    // is stored as a subnormal.
    values.insert(values.end(), {-0.0f, 0.1f, 1.0f / 3, 16777216.0f, 1e-38f, 123456.789f});
    std::mt19937 rng(7);
    while (values.size() < 3000) {
        // Random bit patterns reach every exponent, where random values would crowd into a few;
        // the infinities and NaNs among them are dropped below.
        const std::uint32_t bits = rng();
        float f;
        std::memcpy(&f, &bits, sizeof f);
        if (std::isfinite(f)) values.push_back(f);
    }
    {
        auto s = openSettingsFile(path_);
        for (std::size_t i = 0; i < values.size(); ++i) s->setFloat("f" + std::to_string(i), values[i]);
    }
    testing::internal::CaptureStderr();
    auto s = openSettingsFile(path_);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    for (std::size_t i = 0; i < values.size(); ++i) {
        const float back = s->getFloat("f" + std::to_string(i));
        // Compared as bits because == takes -0.0 and 0.0 for equal.
        ASSERT_EQ(std::memcmp(&back, &values[i], sizeof back), 0) << values[i] << " read back as " << back;
    }
}

TEST_F(SettingsFile, UnflushedValuesAreWrittenWhenTheStoreCloses) {
    // The store is a temporary and closes at the end of this statement, before the next one opens
    // the file again.
    openSettingsFile(path_)->setInt("PosterNo", 3);
    EXPECT_EQ(openSettingsFile(path_)->getInt("PosterNo"), 3);
}

TEST_F(SettingsFile, CorruptFilesAreKeptAsideAndReadAsEmpty) {
    const std::string bad[] = {
        "{\"Fisttime\": {\"type\": \"bool\", \"value\": tr",                     // cut short
        "[1, 2, 3]",                                                             // not an object
        "{\"Fisttime\": true}",                                                  // no type
        "{\"VedioAd1\": {\"type\": \"int\", \"value\": \"one\"}}",               // wrong kind
        "{\"VedioAd1\": {\"type\": \"int\", \"value\": 99999999999}}",           // out of range
        "{\"VedioAd1\": {\"type\": \"int\", \"value\": 2147483648}}",            // one past the largest
        "{\"VedioAd1\": {\"type\": \"int\", \"value\": 18446744073709551615}}",  // would wrap to -1
        "{\"VedioAd1\": {\"type\": \"int\", \"value\": 18446744071562067968}}",  // would wrap to INT_MIN
        "{\"AdScaleRatio\": {\"type\": \"float\", \"value\": 3.4028236e38}}",    // rounds to infinity
        "",                                                                      // empty
        std::string("\x89PNG\r\n\x1a\n\0\0", 10),                                // not text at all
    };
    int n = 0;
    for (const std::string& text : bad) {
        writeRaw(text);
        testing::internal::CaptureStderr();
        auto s = openSettingsFile(path_);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(s->getInt("VedioAd1"), 0) << text;
        EXPECT_NE(err.find(path_), std::string::npos) << err;
        // The first bad file goes to settings.json.corrupt, the second to .corrupt.1, the third to
        // .corrupt.2; an earlier one must not be replaced.
        const std::string aside = n == 0 ? path_ + ".corrupt" : path_ + ".corrupt." + std::to_string(n);
        EXPECT_EQ(readRaw(aside), text) << "kept, never overwritten";
        EXPECT_FALSE(fs::exists(path_));
        ++n;
        // The store works normally afterwards.
        s->setInt("VedioAd1", n);
        s->flush();
        EXPECT_EQ(openSettingsFile(path_)->getInt("VedioAd1"), n);
        // Clears the way for the next bad text; the files set aside stay, which makes the numbers
        // count up.
        fs::remove(path_);
    }
}

TEST_F(SettingsFile, LeftoverTemporaryFileIsIgnored) {
    {
        auto s = openSettingsFile(path_);
        s->setInt("VedioAd2", 5);
        s->flush();
    }
    // Imitates a flush killed halfway through writing its temporary file: the flushed 5 must win
    // and the remnant must be gone afterwards.
    std::ofstream(path_ + ".tmp") << "{\"VedioAd2\": {\"type\": \"int\", \"va";
    EXPECT_EQ(openSettingsFile(path_)->getInt("VedioAd2"), 5);
    EXPECT_FALSE(fs::exists(path_ + ".tmp"));
}

// Whatever stands at the settings path and is no regular file of a sane size is reported
// as what it is, left in place and never written over; the store works on in memory.
TEST_F(SettingsFile, OddEntriesAreReportedAndLeftAlone) {
    ::alarm(60);  // a store that blocks on the FIFO would hang the test
    // One odd entry: what names it in failure messages, make puts it at path_, and words must
    // appear in the store's report.
    struct Case {
        const char* what;
        std::function<void()> make;
        const char* words;
    };
    const Case cases[] = {
        {"FIFO", [&] { ASSERT_EQ(::mkfifo(path_.c_str(), 0644), 0); }, "is a FIFO"},
        {"link to a device", [&] { fs::create_symlink("/dev/zero", path_); }, "is a link to a device"},
        {"folder", [&] { fs::create_directory(path_); }, "is a folder"},
        {"dangling link", [&] { fs::create_symlink(dir_ / "nowhere", path_); }, "is a link to nothing"},
        {"loop of links", [&] { fs::create_symlink(path_, path_); }, "is a loop of links"},
        {"too large", [&] { writeRaw(std::string(std::size_t(2) << 20, ' ')); }, "is larger than"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(path_);
        c.make();
        // symlink_status doesn't follow links, so a link replaced by a regular file shows up as a
        // changed type.
        const fs::file_type type = fs::symlink_status(path_).type();
        {
            testing::internal::CaptureStderr();
            // The store must close inside this block, since closing writes unflushed values too
            // and must also leave the entry alone.
            auto s = openSettingsFile(path_);
            const std::string err = testing::internal::GetCapturedStderr();
            EXPECT_NE(err.find(path_), std::string::npos) << err;
            EXPECT_NE(err.find(c.words), std::string::npos) << err;
            EXPECT_EQ(s->getInt("VedioAd1"), 0);
            s->setInt("VedioAd1", 3);
            s->flush();
            EXPECT_EQ(s->getInt("VedioAd1"), 3) << "kept in memory";
        }
        EXPECT_EQ(fs::symlink_status(path_).type(), type) << "left in place";
        for (const auto& e : fs::directory_iterator(dir_))
            EXPECT_EQ(e.path(), fs::path(path_)) << "nothing set aside or left behind";
    }
    fs::remove_all(path_);
    ::alarm(0);
}

// A file the process may not read (as a user other than its owner) may still hold good
// values: it is reported and left exactly as it is, and the values stay in memory.
TEST_F(SettingsFile, AFileThatCannotBeOpenedIsLeftAsItIs) {
    const std::string text = "{\n  \"VedioAd1\": {\"type\": \"int\", \"value\": 7}\n}\n";
    writeRaw(text);
    fs::permissions(path_, fs::perms::none);
    fs::permissions(dir_, fs::perms::all);  // a store that meant to could replace it
    // Kept outside dir_, so that the listing at the end finds the settings file and nothing else.
    const std::string errFile =
        (fs::temp_directory_path() / ("hdk-settings-err-" + std::to_string(::getpid()))).string();
    // The store runs in a child because giving up root can't be undone in the test process.
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    // The child must leave through _exit, which skips destructors and exit handlers; otherwise it
    // would go on into the parent's checks and TearDown.
    if (pid == 0) {
        // Opened before the change of user; the parent reads the child's messages from this file
        // afterwards.
        const int err = ::open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ::dup2(err, 2);
        // The group goes first, since a process that is no longer root may not change it. Exit
        // code 3 means the switch failed, 4 that the store gave wrong values.
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(3);  // root reads anything
        auto s = openSettingsFile(path_);
        const int before = s->getInt("VedioAd1");
        s->setInt("VedioAd1", 9);
        s->flush();
        ::_exit(before == 0 && s->getInt("VedioAd1") == 9 ? 0 : 4);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    const std::string err = readRaw(errFile);
    fs::remove(errFile);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "read as empty, the new value kept in memory";
    EXPECT_NE(err.find(path_), std::string::npos) << err;
    EXPECT_NE(err.find("cannot be opened"), std::string::npos) << err;
    fs::permissions(path_, fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(readRaw(path_), text) << "neither moved nor overwritten";
    for (const auto& e : fs::directory_iterator(dir_)) EXPECT_EQ(e.path(), fs::path(path_));
}

// A settings file kept elsewhere behind a link: flushes write where the link leads (the
// new file beside the target, renamed onto it), and the link stays a link.
TEST_F(SettingsFile, ALinkedFileIsWrittenWhereItLeads) {
    fs::create_directories(dir_ / "kept");
    const fs::path real = dir_ / "kept" / "real.json";
    std::ofstream(real) << "{\n  \"PosterNo\": {\"type\": \"int\", \"value\": 7}\n}\n";
    fs::create_symlink("kept/real.json", path_);
    for (int round = 1; round <= 2; ++round) {
        auto s = openSettingsFile(path_);
        EXPECT_EQ(s->getInt("PosterNo"), round == 1 ? 7 : 8);
        s->setInt("PosterNo", 7 + round);
        s->flush();
        EXPECT_TRUE(fs::is_symlink(path_));
        EXPECT_EQ(openSettingsFile(real.string())->getInt("PosterNo"), 7 + round);
    }
    for (const fs::path& folder : {dir_, dir_ / "kept"})
        for (const auto& e : fs::directory_iterator(folder))
            EXPECT_EQ(e.path().string().find(".tmp"), std::string::npos) << e.path();
}

// A data folder that cannot be written fails every flush alike: that is said once, and
// again only when the cause changes or after a flush that worked. Each line carries the
// system's reason.
TEST_F(SettingsFile, AFolderThatCannotBeWrittenIsSaidOncePerCause) {
    const fs::path data = dir_ / "data";
    fs::create_directories(data);
    auto s = openSettingsFile((data / "settings.json").string());
    int value = 0;
    const auto flushes = [&](int n) {
        ::testing::internal::CaptureStderr();
        for (int i = 0; i < n; ++i) {
            s->setInt("PosterNo", ++value);
            s->flush();
        }
        return ::testing::internal::GetCapturedStderr();
    };
    const auto lines = [](const std::string& err, const char* reason) {
        int n = 0;
        for (std::size_t at = 0; (at = err.find("the values stay in memory", at)) != std::string::npos; ++at) ++n;
        EXPECT_NE(err.find(reason), std::string::npos) << err;
        return n;
    };
    fs::remove_all(data);
    std::ofstream(data.string()) << "in the way";
    EXPECT_EQ(lines(flushes(3), "(Not a directory)"), 1);
    fs::remove(data);
    fs::create_symlink("nowhere", data);
    EXPECT_EQ(lines(flushes(2), "(No such file or directory)"), 1);
    fs::remove(data);
    fs::create_directories(data);
    EXPECT_EQ(flushes(1), "");
    EXPECT_EQ(openSettingsFile((data / "settings.json").string())->getInt("PosterNo"), value);
    fs::remove_all(data);
    std::ofstream(data.string()) << "in the way";
    EXPECT_EQ(lines(flushes(2), "(Not a directory)"), 1);
    fs::remove(data);
}

// A child flushes in a loop, every key holding the same round number; the parent kills it
// at random moments. After each kill the file must read back whole: one round, never
// older than what an earlier reload saw, and never reported corrupt.
TEST_F(SettingsFile, KilledDuringFlushLeavesTheOldOrTheNewValues) {
    constexpr int kKeys = 24;
    std::mt19937 rng(20240611);
    std::uniform_int_distribution<int> wait(0, 4000);  // microseconds
    int seen = 0;
    // Set once the file has been seen; from then on it may not be missing even for a moment, so
    // replacing it must not delete it first.
    bool everWritten = false;
    for (int round = 0; round < 40; ++round) {
        // The pipe tells the parent that the child has opened the store and read k0, so the random
        // wait falls into the flush loop and not into start-up.
        int ready[2];
        ASSERT_EQ(::pipe(ready), 0);
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            ::close(ready[0]);
            auto s = openSettingsFile(path_);
            // Carries on from the value on disk, which makes v grow from one round to the next.
            int v = s->getInt("k0");
            (void)!::write(ready[1], "r", 1);
            // Left by SIGKILL alone, so the child can't fall through into the parent's checks.
            for (;;) {
                ++v;
                for (int k = 0; k < kKeys; ++k) s->setInt("k" + std::to_string(k), v);
                // v 7 gives 1.75 and true. A quarter of an integer below 2^24 is exact in a float,
                // so the parent can compare with ==.
                s->setFloat("f", float(v) / 4);
                s->setBool("odd", v % 2 == 1);
                s->flush();
            }
        }
        ::close(ready[1]);
        char c;
        // Blocks until the child's byte arrives. The parent has closed its own write end, so a
        // child that died early gives end of file and 0 instead of a hang.
        ASSERT_EQ(::read(ready[0], &c, 1), 1);
        ::close(ready[0]);
        std::this_thread::sleep_for(std::chrono::microseconds(wait(rng)));
        ::kill(pid, SIGKILL);
        int status = 0;
        ::waitpid(pid, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status));

        testing::internal::CaptureStderr();
        auto s = openSettingsFile(path_);
        const std::string err = testing::internal::GetCapturedStderr();
        ASSERT_EQ(err, "") << "round " << round;
        ASSERT_FALSE(fs::exists(path_ + ".corrupt"));
        if (everWritten) { ASSERT_TRUE(fs::exists(path_)) << "round " << round; }
        // A kill before the first flush leaves no file: then v is 0, and so are the other keys, f
        // is 0 and odd is false, which the checks below accept.
        const int v = s->getInt("k0");
        for (int k = 1; k < kKeys; ++k) ASSERT_EQ(s->getInt("k" + std::to_string(k)), v) << "round " << round;
        ASSERT_EQ(s->getFloat("f"), float(v) / 4);
        ASSERT_EQ(s->getBool("odd"), v % 2 == 1);
        ASSERT_GE(v, seen);
        seen = v;
        everWritten = everWritten || fs::exists(path_);
    }
    // Without this the test would also pass if all 40 rounds were killed before anything was
    // written.
    EXPECT_GT(seen, 0) << "the child never got a flush done";
}

TEST(MemorySettings, TypedValues) {
    auto s = memorySettings();
    s->setFloat("AdScaleRatio", 1.5f);
    s->setBool("isAdLoaded", true);
    EXPECT_EQ(s->getFloat("AdScaleRatio"), 1.5f);
    EXPECT_TRUE(s->getBool("isAdLoaded"));
    // A float read as a bool counts as missing, as in the file store.
    EXPECT_FALSE(s->getBool("AdScaleRatio"));
}

TEST(RecordingSettings, TracesWritesAndFlushes) {
    CapturingTrace t;
    auto s = recordingSettings(memorySettings(), t);
    s->setInt("VedioAd1", 1);
    s->setBool("FistTimego", false);
    s->setFloat("AdScaleRatio", 0.25f);
    s->flush();
    EXPECT_EQ(s->getInt("VedioAd1"), 1);
    // Three writes and one flush; the getInt above adds no event.
    ASSERT_EQ(t.events.size(), 4u);
    EXPECT_EQ(t.events[0].ev, "setting");
    EXPECT_EQ(t.events[0].fields, (nlohmann::json{{"key", "VedioAd1"}, {"type", "int"}, {"value", 1}}));
    EXPECT_EQ(t.events[1].fields, (nlohmann::json{{"key", "FistTimego"}, {"type", "bool"}, {"value", false}}));
    // 0.25 is exact in binary, so the float and the double in the expected JSON are equal.
    EXPECT_EQ(t.events[2].fields, (nlohmann::json{{"key", "AdScaleRatio"}, {"type", "float"}, {"value", 0.25}}));
    EXPECT_EQ(t.events[3].ev, "flush");
}

}  // namespace
