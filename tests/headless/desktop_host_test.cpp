// The window's simulated host: what it answers, which callbacks its ads and dialogs make,
// and when. Driven through HostCalls and the overlay's clicks and clock, as the window does.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include <e2d/e2d.hpp>
#include <e2d/gl_renderer.hpp>

#include "desktop_host.hpp"
#include "egl/headless_gl.hpp"

namespace {

// Sends alert and ad requests to a host by method name, then checks the answer, whether the
// overlay is still showing something, and the callbacks that came back. A test makes an overlay
// with record(), a host over it, asks through call(), and moves on with click() or update();
// calls_ holds the callbacks as text, in the order they came. The fixture starts a director before
// a test and shuts it down afterwards. DesktopHostDrawn adds a GL context, a renderer and a scene,
// and compares single pixels of a drawn frame with expected colours.
class DesktopHost : public ::testing::Test {
protected:
    void SetUp() override {
        e2d::Services s;
        s.assetDir = HDK_TEST_ASSETS;
        e2d::Director::start(std::move(s));
    }
    void TearDown() override { e2d::Director::shutdown(); }

    // The callbacks go by position: video done, video failed, alert answered. They hold this
    // fixture's address, so an overlay made with them must not outlive the test; the tests keep
    // theirs as locals.
    hdk::DesktopOverlay::Callbacks record() {
        return {[this] { calls_.push_back("VideoDone"); }, [this] { calls_.push_back("VideoFail"); },
                [this](const std::string& id, int index) {
                    calls_.push_back("alertDidDismiss " + id + " " + std::to_string(index));
                }};
    }
    static std::optional<std::string> call(e2d::HostCalls& host, const std::string& method,
                                           std::vector<std::string> args = {}) {
        // One signature goes with every method, even an alert with five texts, so the answers
        // expected here cannot depend on it.
        return host.callStatic("com/hotdogkitchen/game/AppActivity", method, "()V", args);
    }

    std::vector<std::string> calls_;
};

TEST_F(DesktopHost, AlertsAnswerWithTheButtonClicked) {
    struct Case {
        std::vector<std::string> texts;  // title, message, negative, positive, neutral
        e2d::Vec2 click;
        // The identifier, then the button's code: -1 positive, -2 negative, -3 neutral, the same
        // numbers as Android's DialogInterface. With three buttons the neutral one is in the
        // middle; an alert given no button texts still has one button there, which answers -3.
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
        calls_.clear();
        // A new overlay and host for each case, so that numbering starts at alert-1 again and
        // nothing is left queued from the case before.
        hdk::DesktopOverlay overlay(record(), false);
        auto host = hdk::desktopHost(overlay);
        EXPECT_EQ(call(*host, "showNativeAlert", c.texts), "alert-1");
        // The buttons reach from y 205 to 269, so y 600 misses them: the click is swallowed but
        // answers nothing.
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

TEST_F(DesktopHost, AlertsQueueAndKeepTheirOwnIdentifiers) {
    hdk::DesktopOverlay overlay(record(), false);
    auto host = hdk::desktopHost(overlay);
    EXPECT_EQ(call(*host, "showNativeAlert", {"A", "first", "NO", "YES", ""}), "alert-1");
    // Asked for while the first is still up: it gets its identifier at once and is shown only when
    // the first is answered.
    EXPECT_EQ(call(*host, "showNativeAlert", {"B", "second", "NO", "YES", ""}), "alert-2");
    // The two alerts get different buttons, positive then negative, so a mixed-up identifier or
    // order would show in the log.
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
        // Empty for the interstitial, which ends without any callback.
        std::vector<std::string> expect;
    };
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
        // Stops 0.1 s short of the end, and the next update goes 0.1 s past it (2.9 then 3.1 for a
        // video), so rounding in the summed time cannot decide the result.
        overlay.update(c.seconds - 0.1);
        EXPECT_TRUE(overlay.active());
        EXPECT_TRUE(calls_.empty());
        overlay.update(0.2);
        EXPECT_FALSE(overlay.active());
        EXPECT_EQ(calls_, c.expect);
    }
}

TEST_F(DesktopHost, OtherMethodsAreNotThere) {
    hdk::DesktopOverlay overlay(record(), false);
    auto host = hdk::desktopHost(overlay);
    // No value means the method is unknown; a known one with nothing to return answers an empty
    // string, as the ads do.
    EXPECT_EQ(call(*host, "noSuchMethod"), std::nullopt);
    EXPECT_FALSE(overlay.active());
}

// What the window shows of each: drawn with real GL over a screen of the game, in the
// game's pictures, and the buttons' pictures where their clicks are answered. The shots
// are for people to look at.
class DesktopHostDrawn : public DesktopHost {
protected:
    // View, design and frame share this size, so one design point is one pixel and click positions
    // serve as pixel positions too.
    static constexpr int kW = 1136, kH = 640;
    void SetUp() override {
        std::string error;
        gl_ = hdk::egl::HeadlessGl::create(kW, kH, error);
        // Leaves before the director is started. GoogleTest still calls TearDown after a skip,
        // hence the check of gl_ there.
        if (!gl_) GTEST_SKIP() << "no headless GL: " << error;
        renderer_ = e2d::makeGlRenderer(e2d::Size(kW, kH), e2d::Size(kW, kH));
        DesktopHost::SetUp();
        e2d::Director& d = e2d::director();
        auto view = std::make_unique<e2d::View>(e2d::Size(kW, kH));
        view->setDesignResolution(e2d::Size(kW, kH));
        d.setView(std::move(view));
        auto scene = e2d::Scene::create();
        auto bg = e2d::Sprite::create("LV_BG.png");
        bg->setPosition(568, 320);
        scene->addChild(bg);
        d.runWithScene(scene);
    }
    void TearDown() override {
        if (!gl_) return;
        // The director goes first, then the renderer, both while the GL context in gl_ is still
        // alive.
        DesktopHost::TearDown();
        renderer_.reset();
    }
    // Draws a frame of the scene with the overlay over it.
    std::vector<std::uint8_t> draw(hdk::DesktopOverlay& overlay, const std::string& shot) {
        hdk::OverlayRenderer withOverlay(*renderer_, overlay);
        e2d::director().setRenderer(&withOverlay);
        e2d::director().drawFrame();
        auto pixels = renderer_->readPixels();
        // withOverlay is a local, so the director must let go of it before this function returns.
        e2d::director().setRenderer(nullptr);
        std::filesystem::create_directories(HDK_SHOTS_DIR);
        std::string error;
        EXPECT_TRUE(gl_->writePng(std::string(HDK_SHOTS_DIR) + "/" + shot, error)) << error;
        return pixels;
    }
    static void expectColour(const std::vector<std::uint8_t>& p, e2d::Vec2 at, int r, int g, int b, const char* what) {
        // Points count y from the bottom, the pixels are stored from the top row, four bytes each:
        // y 200 is row 640 - 1 - 200 = 439.
        const std::uint8_t* c = &p[(std::size_t(kH - 1 - int(at.y)) * kW + std::size_t(at.x)) * 4];
        // Each channel may be off by up to 11; alpha is not compared.
        EXPECT_TRUE(std::abs(c[0] - r) < 12 && std::abs(c[1] - g) < 12 && std::abs(c[2] - b) < 12)
            << what << " at " << at.x << " " << at.y << ": " << int(c[0]) << " " << int(c[1]) << " " << int(c[2]);
    }
    std::unique_ptr<hdk::egl::HeadlessGl> gl_;
    std::unique_ptr<e2d::GlRenderer> renderer_;
};

TEST_F(DesktopHostDrawn, AlertsShowTheirCardAndButtonsWhereTheyAnswer) {
    hdk::DesktopOverlay overlay(record(), false);
    auto host = hdk::desktopHost(overlay);
    call(*host, "showNativeAlert", {"Exit", "Do you want to exit the game?", "NO", "YES", ""});
    const auto p = draw(overlay, "host-alert.png");
    expectColour(p, {250, 200}, 255, 243, 224, "the card");  // bottom left, clear of the texts
    expectColour(p, {470, 450}, 255, 195, 107, "the card's title band");
    // NO at x 353..543 and YES at 573..763, y 205..269: each picture where its click answers.
    expectColour(p, {372, 237}, 108, 191, 60, "the negative button");
    expectColour(p, {592, 237}, 255, 154, 46, "the positive button");
    // The same point whose colour was checked above must also give the negative answer, which ties
    // the picture to its click area.
    overlay.click({372, 237});
    EXPECT_EQ(calls_, std::vector<std::string>{"alertDidDismiss alert-1 -2"});
}

TEST_F(DesktopHostDrawn, AdsShowTheirCardAndTheTimeGone) {
    for (const char* method : {"displayInterstitial", "ShowRewardedVideo"}) {
        SCOPED_TRACE(method);
        hdk::DesktopOverlay overlay(record(), false);
        auto host = hdk::desktopHost(overlay);
        call(*host, method);
        const double seconds = std::string(method) == "displayInterstitial" ? 2.0 : 3.0;
        // Half the ad's time, 1 s or 1.5 s, fills the groove to x 568: 400 lies in the filled part
        // and 740 in the rest.
        overlay.update(seconds / 2);
        const auto p = draw(overlay, std::string("host-") + method + ".png");
        expectColour(p, {230, 150}, 255, 243, 224, "the card");
        // The bar's groove runs 268..868 at y 180: half of it gone.
        expectColour(p, {400, 180}, 255, 181, 46, "the time gone");
        expectColour(p, {740, 180}, 232, 212, 184, "the time left");
    }
}

}  // namespace
