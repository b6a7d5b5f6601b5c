// The window's simulated host: what it answers, which callbacks its ads and dialogs make,
// and when. Driven through HostCalls and the overlay's clicks and clock, as the window does.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <e2d/e2d.hpp>

#include "desktop_host.hpp"

namespace {

// Plays the window's part around a simulated host. A test calls a host method by name, then feeds
// the overlay clicks and seconds, and the overlay's callbacks append strings to one shared list
// that is compared in order. Each test runs between a director's start and shutdown. The overlay
// is built first because the host is made from it.
class DesktopHost : public ::testing::Test {
protected:
    void SetUp() override {
        e2d::Services s;
        s.assetDir = HDK_TEST_ASSETS;
        e2d::Director::start(std::move(s));
    }
    void TearDown() override { e2d::Director::shutdown(); }

    // The callbacks hold `this`, so an overlay must not outlive the fixture; the tests keep theirs
    // as locals.
    hdk::DesktopOverlay::Callbacks record() {
        return {[this] { calls_.push_back("VideoDone"); }, [this] { calls_.push_back("VideoFail"); },
                [this](const std::string& id, int index) {
                    calls_.push_back("alertDidDismiss " + id + " " + std::to_string(index));
                }};
    }
    // An empty optional means the host has no such method, while an empty string is an answer from
    // one it has. The signature is "()V" for each call, even for alerts, which answer with an
    // identifier.
    static std::optional<std::string> call(e2d::HostCalls& host, const std::string& method,
                                           std::vector<std::string> args = {}) {
        return host.callStatic("com/hotdogkitchen/game/AppActivity", method, "()V", args);
    }

    std::vector<std::string> calls_;
};

TEST_F(DesktopHost, AlertsAnswerWithTheButtonClicked) {
    // Two buttons span 190 + 30 + 190 = 410, so the row starts at 568 - 205 = 363 and the middles
    // are 363 + 95 = 458 and 458 + 220 = 678. With one or three buttons, one sits at 568. Negative
    // reports -2, positive -1 and neutral -3; an alert given no button texts also reports -3.
    struct Case {
        std::vector<std::string> texts;  // title, message, negative, positive, neutral
        e2d::Vec2 click;
        std::string expect;
    };
    // Buttons are 190 x 64 with 30 between, centred on x = 568, their middle at y = 237.
    const std::vector<Case> cases = {
        {{"Alert", "Leave?", "NO", "YES", ""}, {458, 237}, "alertDidDismiss alert-1 -2"},
        {{"Alert", "Leave?", "NO", "YES", ""}, {678, 237}, "alertDidDismiss alert-1 -1"},
        {{"Alert", "Leave?", "NO", "YES", "LATER"}, {568, 237}, "alertDidDismiss alert-1 -3"},
        {{"Alert", "Only one way out"}, {568, 237}, "alertDidDismiss alert-1 -3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expect + " at " + std::to_string(c.click.x));
        // The fixture lives through the whole loop, so the last case's calls must go. Overlay and
        // host are new each time, which is why the identifier is "alert-1" in every case.
        calls_.clear();
        hdk::DesktopOverlay overlay(record(), false);
        auto host = hdk::desktopHost(overlay);
        EXPECT_EQ(call(*host, "showNativeAlert", c.texts), "alert-1");
        EXPECT_TRUE(overlay.click({568, 600})) << "a click beside the buttons is taken";
        EXPECT_TRUE(overlay.active());
        overlay.update(60);
        EXPECT_TRUE(overlay.active()) << "an alert waits for its answer";
        EXPECT_TRUE(overlay.click(c.click));
        EXPECT_FALSE(overlay.active());
        EXPECT_EQ(calls_, std::vector<std::string>{c.expect});
        EXPECT_FALSE(overlay.click(c.click)) << "with nothing shown the game gets the mouse";
    }
}

// Both alerts are requested before any click. Opposite answers, positive then negative, would
// expose a swapped order or an identifier paired with the wrong alert.
TEST_F(DesktopHost, AlertsQueueAndKeepTheirOwnIdentifiers) {
    hdk::DesktopOverlay overlay(record(), false);
    auto host = hdk::desktopHost(overlay);
    EXPECT_EQ(call(*host, "showNativeAlert", {"A", "first", "NO", "YES", ""}), "alert-1");
    EXPECT_EQ(call(*host, "showNativeAlert", {"B", "second", "NO", "YES", ""}), "alert-2");
    overlay.click({678, 237});
    EXPECT_TRUE(overlay.active());
    overlay.click({458, 237});
    EXPECT_FALSE(overlay.active());
    EXPECT_EQ(calls_, (std::vector<std::string>{"alertDidDismiss alert-1 -1", "alertDidDismiss alert-2 -2"}));
}

TEST_F(DesktopHost, AdsRunTheirTimeAndTheVideoReportsItsEnd) {
    struct Case {
        std::string method;
        bool videoFails;
        double seconds;
        std::vector<std::string> expect;
    };
    // The interstitial expects an empty list: its end is not reported through any callback.
    const std::vector<Case> cases = {
        {"displayInterstitial", false, 2.0, {}},
        {"ShowRewardedVideo", false, 3.0, {"VideoDone"}},
        {"ShowRewardedVideo", true, 3.0, {"VideoFail"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.method + (c.videoFails ? " failing" : ""));
        calls_.clear();
        hdk::DesktopOverlay overlay(record(), c.videoFails);
        auto host = hdk::desktopHost(overlay);
        EXPECT_EQ(call(*host, c.method), "");
        EXPECT_TRUE(overlay.click({568, 320})) << "an ad cannot be clicked away";
        // Stops 0.1 s short of the end, then steps 0.2 s past it: for 2.0 s the clock reads 1.9,
        // then 2.1. Neither check depends on floating-point sums landing exactly on the limit.
        overlay.update(c.seconds - 0.1);
        EXPECT_TRUE(overlay.active());
        EXPECT_TRUE(calls_.empty());
        overlay.update(0.2);
        EXPECT_FALSE(overlay.active());
        EXPECT_EQ(calls_, c.expect);
    }
}

// An unknown method must give no answer at all, not an empty one, and must leave nothing on screen
// to take clicks.
TEST_F(DesktopHost, OtherMethodsAreNotThere) {
    hdk::DesktopOverlay overlay(record(), false);
    auto host = hdk::desktopHost(overlay);
    EXPECT_EQ(call(*host, "noSuchMethod"), std::nullopt);
    EXPECT_FALSE(overlay.active());
}

}  // namespace
