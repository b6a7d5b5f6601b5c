// A runner with a small application of its own, so that the runner's tests do not depend
// on the game: one scene whose listeners write what reaches them to the debug log, and a
// few services used the way the game uses them.
#include <e2d/e2d.hpp>

#include "runner.hpp"

namespace {

using namespace e2d;

void logTouch(const char* what, const Touch& t) { logf("%s %d %.2f %.2f", what, t.id, t.location.x, t.location.y); }

class ProbeApp final : public Application {
public:
    bool onLaunch() override {
        Director& d = director();
        d.setView(d.makeDefaultView());
        auto scene = Scene::create();
        auto layer = Layer::create();
        scene->addChild(layer);

        auto touches = TouchListener::create();
        touches->onBegan = [](const Touch& t) {
            logTouch("began", t);
            return true;
        };
        touches->onMoved = [](const Touch& t) { logTouch("moved", t); };
        touches->onCancelled = [](const Touch& t) { logTouch("cancelled", t); };
        touches->onEnded = [this](const Touch& t) {
            logTouch("ended", t);
            director().audio().playEffect("tap.mp3");
            director().settings().setInt("taps", ++taps_);
            director().settings().flush();
        };
        layer->addTouchListener(touches);

        // The back key asks the host whether to leave, as a title screen would.
        auto keys = KeyListener::create();
        keys->onReleased = [](KeyCode k) {
            if (k != KeyCode::Back) return;
            auto id = director().host().callStatic("org/example/Alert", "showNativeAlert",
                                                   "(Ljava/lang/String;)Ljava/lang/String;",
                                                   {"Exit", "Leave the kitchen?", "NO", "YES", ""});
            logf("alert %s", id ? id->c_str() : "not found");
        };
        layer->addKeyListener(keys);

        d.runWithScene(scene);
        d.audio().playMusic("music1.mp3");
        return true;
    }
    void onBackground() override {
        director().pause();
        director().audio().pauseMusic();
    }
    void onForeground() override {
        director().resume();
        director().audio().resumeMusic();
    }

private:
    int taps_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
    hdk::GameEntry game;
    game.designSize = {1136, 640};
    game.makeApplication = [] { return std::make_unique<ProbeApp>(); };
    game.videoDone = [] { log("VideoDone"); };
    game.videoFail = [] { director().messageBox("", "Video Ads not available!"); };
    game.pause = [] { director().pause(); };
    game.resume = [] { director().resume(); };
    game.scaleMyView = [](bool loaded) { logf("ScaleMyView %s", loaded ? "true" : "false"); };
    // The positive answer ends the game, as the exit dialog does.
    game.alertDidDismiss = [](const std::string& id, int index) {
        logf("alertDidDismiss %s %d", id.c_str(), index);
        if (index == -1) director().end();
    };
    game.defaultAssetDir = HDK_TEST_ASSETS;
    return hdk::runHeadless(argc, argv, game);
}
