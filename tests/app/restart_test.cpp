// The game started again in a process that lives on, as a phone's activity is made anew
// or a page plays again: each start is the launch a new process would make, decided by the
// settings alone, through the one start-up every host uses.
#include <gtest/gtest.h>

#include <unistd.h>
#include <filesystem>
#include <sstream>

#include "hotdog_game.hpp"
#include "scenario.hpp"

namespace apptest {
namespace {

namespace fs = std::filesystem;

class Restart : public ::testing::Test {
protected:
    void SetUp() override {
        root_ = fs::temp_directory_path() / ("hdk-restart-" + std::to_string(::getpid()));
        fs::remove_all(root_);
    }
    void TearDown() override { fs::remove_all(root_); }

    // Plays `script` from the game's start on the data folder `data`, as the headless
    // runner does, and gives its trace.
    std::string play(const std::string& script, const std::string& data) {
        hdk::ScenarioParts parts;
        parts.setup.assetDir = HDK_TEST_ASSETS;
        parts.setup.dataDir = (root_ / data).string();
        std::ostringstream trace;
        EXPECT_EQ(hdk::playScenario(hdk::script::parse(script), hdk::hotdogGame(), std::move(parts), trace), 0);
        return trace.str();
    }

    fs::path root_;
};

// The title a start leads to, its sound switch and the level selection's demonstration.
constexpr const char* kOpening = "wait 11\ntap 514 213\nwait 9\n";

TEST_F(Restart, EachStartIsAFirstOrLaterLaunchByItsSettingsAlone) {
    const std::string first = play(kOpening, "fresh");
    const std::string later = play(kOpening, "fresh");
    ASSERT_NE(first, later) << "a later launch writes no first-launch keys and skips the demonstration";

    // A game played on and left in every way a start could inherit: the sound switch off,
    // a level chosen and its station left by the back key, the exit dialog left open.
    play(
        "wait 11\ntap 841 224\nwait 1\ntap 514 213\nwait 9\ntap 582 382\nwait 5\nkey back\nwait 5\nkey back\n"
        "wait 5\nkey back\nwait 1\n",
        "played");
    EXPECT_EQ(play(kOpening, "other"), first);
    EXPECT_EQ(play(kOpening, "fresh"), later);
    // The dialog of the game before is no dialog of this one: answering it ends nothing.
    const std::string answered = play("wait 4\nhost alertDidDismiss alert-1 -1\nwait 1\n", "played");
    EXPECT_EQ(answered.find("\"end\""), std::string::npos) << answered;
}

}  // namespace
}  // namespace apptest
