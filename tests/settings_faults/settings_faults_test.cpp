// The settings store under faults. A flush replaces the old values by new ones; whatever
// happens to it (the process killed at any step, any write, fsync or rename failing), the
// next launch reads exactly the old values or exactly the new ones, never a mix and never
// a file it has to set aside as corrupt; and a flush that did not make the new values
// durable says so.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <e2d/director.hpp>
#include <e2d/services.hpp>

#include "core/settings_io.hpp"
#include "trace.hpp"

namespace {

namespace fs = std::filesystem;
using e2d::detail::SettingsIo;

// ---- the fault points ---------------------------------------------------------------------
// Plain function pointers make up the seam, so the faults live in globals.
enum class Op { Open, Write, Fsync, Close, Rename };
const char* opName(Op op) {
    static const char* names[] = {"open", "write", "fsync", "close", "rename"};
    return names[int(op)];
}

SettingsIo g_real;            // the operations the seam had before the test
std::vector<Op> g_seen;       // every operation of the flush so far, in order
int g_killAtStep = 0;         // 1-based step at which the process dies (0 = never)
bool g_killMidWrite = false;  // a dying write first puts half its bytes on disk
Op g_failOp = Op::Open;       // which operation fails ...
int g_failNth = 0;            // ... on its n-th call (0 = none)
int g_maxWrite = 0;           // > 0: every write takes at most this many bytes
std::string g_plantLinkTo;    // set: a link to this file takes the next new file's name first

constexpr int kKilledStatus = 77;
constexpr int kCompletedStatus = 0;

// Returns true when the operation must fail (errno set).
bool fault(Op op) {
    g_seen.push_back(op);
    if (int(g_seen.size()) == g_killAtStep && !(op == Op::Write && g_killMidWrite)) _exit(kKilledStatus);
    int nth = 0;
    for (Op o : g_seen) nth += o == op;
    if (g_failNth > 0 && op == g_failOp && nth == g_failNth) {
        errno = op == Op::Write ? ENOSPC : EIO;
        return true;
    }
    return false;
}

const SettingsIo kFaulty{
    [](const char* path, int flags, mode_t mode) {
        if (fault(Op::Open)) return -1;
        if ((flags & O_CREAT) && !g_plantLinkTo.empty()) {  // someone quicker, able to write in the folder
            (void)::symlink(g_plantLinkTo.c_str(), path);
            g_plantLinkTo.clear();
        }
        return g_real.open(path, flags, mode);
    },
    [](int fd, const void* data, size_t size) -> ssize_t {
        if (fault(Op::Write)) return -1;
        if (int(g_seen.size()) == g_killAtStep) {  // killed in the middle of this write
            (void)g_real.write(fd, data, size / 2);
            _exit(kKilledStatus);
        }
        if (g_maxWrite > 0 && size > size_t(g_maxWrite)) size = size_t(g_maxWrite);
        return g_real.write(fd, data, size);
    },
    [](int fd) { return fault(Op::Fsync) ? -1 : g_real.fsync(fd); },
    [](int fd) { return fault(Op::Close) ? -1 : g_real.close(fd); },
    [](const char* from, const char* to) { return fault(Op::Rename) ? -1 : g_real.rename(from, to); },
};

// ---- values -----------------------------------------------------------------------------
struct Values {
    bool fistLoad;
    int whichLevel;
    float adScale;
    int vedioAd2;  // absent from the old file
    bool operator==(const Values&) const = default;
};
constexpr Values kOld{true, 1, 0.5f, 0};
constexpr Values kNew{false, 3, 0.75f, 1};

void store(e2d::SettingsStore& s, const Values& v) {
    s.setBool("FistLoad", v.fistLoad);
    s.setInt("WhichLevel", v.whichLevel);
    s.setFloat("AdScaleRatio", v.adScale);
    if (v.vedioAd2) s.setInt("VedioAd2", v.vedioAd2);
}
Values load(const e2d::SettingsStore& s) {
    return {s.getBool("FistLoad"), s.getInt("WhichLevel"), s.getFloat("AdScaleRatio"), s.getInt("VedioAd2")};
}
std::string show(const Values& v) {
    return v == kOld   ? "old"
           : v == kNew ? "new"
                       : "a mix (" + std::to_string(v.whichLevel) + ", " + std::to_string(v.adScale) + ")";
}

class SettingsFaults : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("hdk-settings-faults-" + std::to_string(getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        file_ = (dir_ / "settings.json").string();
        e2d::Services s;
        s.trace = &log_;
        e2d::Director::start(std::move(s));
        g_real = e2d::detail::setSettingsIoForTest(kFaulty);
        writeOld();
        resetFaults();
    }
    void TearDown() override {
        e2d::detail::setSettingsIoForTest(g_real);
        e2d::Director::shutdown();
        fs::remove_all(dir_);
    }
    // The old file as a launch before the flush left it.
    void writeOld() {
        const SettingsIo faulty = e2d::detail::setSettingsIoForTest(g_real);
        fs::remove(file_);
        auto s = e2d::openSettingsFile(file_);
        store(*s, kOld);
        s->flush();
        e2d::detail::setSettingsIoForTest(faulty);
    }
    static void resetFaults() {
        g_seen.clear();
        g_killAtStep = g_failNth = g_maxWrite = 0;
        g_killMidWrite = false;
        g_plantLinkTo.clear();
    }
    // What the next launch reads; checks that nothing had to be set aside.
    Values relaunch() {
        const SettingsIo faulty = e2d::detail::setSettingsIoForTest(g_real);
        const Values v = load(*e2d::openSettingsFile(file_));
        e2d::detail::setSettingsIoForTest(faulty);
        for (const auto& e : fs::directory_iterator(dir_))
            EXPECT_EQ(e.path().filename(), "settings.json") << "left behind by the interrupted flush";
        return v;
    }
    bool failureReported() const {
        for (const std::string& l : log_.logs())
            if (l.rfind("settings:", 0) == 0) return true;
        return false;
    }
    // The operations one clean flush makes.
    std::vector<Op> cleanFlushSteps() {
        {
            auto s = e2d::openSettingsFile(file_);
            store(*s, kNew);
            g_seen.clear();
            s->flush();
        }
        std::vector<Op> steps = g_seen;
        writeOld();
        resetFaults();
        return steps;
    }

    fs::path dir_;
    std::string file_;
    CapturingTrace log_;  // where a flush reports what went wrong
};

// The child loads the old values, sets the new ones and flushes; the fault kills it.
int flushInChild(const std::string& file, int killAtStep, bool midWrite) {
    const pid_t pid = fork();
    if (pid == 0) {
        auto s = e2d::openSettingsFile(file);
        store(*s, kNew);
        g_seen.clear();
        g_killAtStep = killAtStep;
        g_killMidWrite = midWrite;
        s->flush();
        _exit(kCompletedStatus);  // no destructor: only the flush under test touches the file
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_F(SettingsFaults, KilledAtEveryStepOfAFlushLeavesOldOrNew) {
    const std::vector<Op> steps = cleanFlushSteps();
    ASSERT_GE(steps.size(), 3u) << "a flush should at least open, write and rename";
    std::size_t renameStep = 0;
    for (std::size_t i = 0; i < steps.size(); ++i)
        if (steps[i] == Op::Rename) renameStep = i + 1;
    ASSERT_GT(renameStep, 0u);

    for (int step = 1; step <= int(steps.size()); ++step) {
        for (bool midWrite : {false, true}) {
            if (midWrite && steps[std::size_t(step - 1)] != Op::Write) continue;
            SCOPED_TRACE("killed at step " + std::to_string(step) + " (" + opName(steps[std::size_t(step - 1)]) +
                         (midWrite ? ", half written)" : ")"));
            ASSERT_EQ(flushInChild(file_, step, midWrite), kKilledStatus);
            const Values v = relaunch();
            // Before the rename the old file stands; after it, the new one.
            EXPECT_EQ(show(v), std::size_t(step) <= renameStep ? "old" : "new");
            writeOld();
        }
    }
    ASSERT_EQ(flushInChild(file_, 0, false), kCompletedStatus);
    EXPECT_EQ(show(relaunch()), "new");
}

TEST_F(SettingsFaults, EveryFailingWriteFsyncOrRenameIsReportedAndRetried) {
    const std::vector<Op> steps = cleanFlushSteps();
    for (Op op : {Op::Write, Op::Fsync, Op::Rename}) {
        int calls = 0;
        for (Op o : steps) calls += o == op;
        ASSERT_GT(calls, 0) << "a flush makes no " << opName(op);
        for (int nth = 1; nth <= calls; ++nth) {
            SCOPED_TRACE(std::string(opName(op)) + " number " + std::to_string(nth) + " fails");
            log_.events.clear();
            auto s = e2d::openSettingsFile(file_);
            store(*s, kNew);
            g_seen.clear();
            g_failOp = op;
            g_failNth = nth;
            s->flush();
            g_failNth = 0;
            EXPECT_TRUE(failureReported()) << "the failure went unreported";
            const Values v = relaunch();
            EXPECT_TRUE(v == kOld || v == kNew) << show(v);
            // The values stay in memory and the next flush puts them on disk.
            EXPECT_EQ(show(load(*s)), "new");
            log_.events.clear();
            s->flush();
            EXPECT_FALSE(failureReported()) << log_.logs().front();
            EXPECT_EQ(show(relaunch()), "new");
            s.reset();
            writeOld();
        }
    }
}

TEST_F(SettingsFaults, ShortWritesStillWriteTheWholeFile) {
    g_maxWrite = 7;
    auto s = e2d::openSettingsFile(file_);
    store(*s, kNew);
    s->flush();
    EXPECT_FALSE(failureReported());
    EXPECT_EQ(show(relaunch()), "new");
}

TEST_F(SettingsFaults, TheTemporaryFileIsNeverOpenedThroughALinkPlantedInItsPlace) {
    const fs::path victim = dir_ / "victim.txt";
    std::ofstream(victim) << "not for the game to write";
    auto s = e2d::openSettingsFile(file_);
    store(*s, kNew);
    g_plantLinkTo = victim.string();
    s->flush();
    EXPECT_TRUE(g_plantLinkTo.empty()) << "the flush made no new file";
    EXPECT_FALSE(failureReported()) << log_.logs().front();
    std::ifstream in(victim);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "not for the game to write");
    for (const auto& e : fs::directory_iterator(dir_))
        if (fs::is_symlink(e.symlink_status())) fs::remove(e.path());
    fs::remove(victim);
    EXPECT_EQ(show(relaunch()), "new");
}

// Two processes on one data folder (a game and a host tool, say) flush at the same time.
TEST_F(SettingsFaults, TwoProcessesFlushingOneFileNeverFail) {
    constexpr int kFlushes = 300;
    pid_t children[2];
    for (pid_t& child : children) {
        child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            auto st = e2d::openSettingsFile(file_);
            for (int i = 1; i <= kFlushes; ++i) {
                st->setInt("WhichLevel", i);
                st->flush();
            }
            int failures = 0;
            for (const auto& l : log_.logs()) failures += l.rfind("settings:", 0) == 0;
            _exit(std::min(failures, 100));
        }
    }
    for (pid_t child : children) {
        int status = 0;
        waitpid(child, &status, 0);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0) << "flushes failed";
    }
    EXPECT_EQ(relaunch().whichLevel, kFlushes);
}

TEST_F(SettingsFaults, AStoreClosedAfterAFailedFlushTriesAgain) {
    {
        auto s = e2d::openSettingsFile(file_);
        store(*s, kNew);
        g_failOp = Op::Rename;
        g_failNth = 1;
        s->flush();
        EXPECT_TRUE(failureReported());
        resetFaults();
    }
    EXPECT_EQ(show(relaunch()), "new");
}

}  // namespace
