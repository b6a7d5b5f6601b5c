// The host of a window run: what the phone's host app does, simulated in the window.
// Ads and alerts are drawn over the game after its scene, so the game goes on animating
// underneath; while one is up it takes the mouse.
#pragma once

#include <sys/types.h>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <e2d/e2d.hpp>
#include <e2d/renderer.hpp>

struct SDL_Window;

namespace hdk {

class DesktopOverlay {
public:
    struct Callbacks {
        std::function<void()> videoDone, videoFail;
        std::function<void(const std::string& id, int index)> alertDidDismiss;
    };
    DesktopOverlay(Callbacks callbacks, bool videoFails);
    ~DesktopOverlay();

    void showInterstitial();
    void showRewardedVideo();
    // Returns the identifier the answer will carry.
    std::string showAlert(const std::vector<std::string>& texts);  // title, message, negative, positive, neutral

    bool active() const { return !items_.empty(); }
    // Real seconds; ends ads whose time is up (calling the game's callbacks).
    void update(double dt);
    // A click at a design point while active. Returns true when the overlay took it.
    bool click(e2d::Vec2 at);
    void draw(e2d::Renderer& r);

private:
    struct Button {
        e2d::Rect box;
        int index;  // as the host reports it: -1 positive, -2 negative, -3 neutral
    };
    struct Item {
        enum Kind { Interstitial, Video, Alert } kind;
        std::string id;
        double left = 0, total = 0;             // seconds, ads only
        std::vector<e2d::Ptr<e2d::Node>> look;  // its pictures and texts, back to front
        std::vector<Button> buttons;
        e2d::ProgressTimer* timeGone = nullptr;  // an ad's bar, in `look`
    };
    // An ad's card: its title on the awning, a picture of the game's, a line, the time bar.
    Item ad(Item::Kind kind, const std::string& title, const std::string& picture, float scale, const std::string& text,
            double seconds);
    void finish();

    Callbacks callbacks_;
    bool videoFails_;
    int alerts_ = 0;
    std::deque<Item> items_;  // the front one is shown
};

// HostCalls answered by the overlay: "displayInterstitial", "ShowRewardedVideo",
// "showNativeAlert"; any other method is not there.
std::unique_ptr<e2d::HostCalls> desktopHost(DesktopOverlay& overlay);

// The message box and the web browser of the desktop.
class DesktopPlatform final : public e2d::Platform {
public:
    explicit DesktopPlatform(SDL_Window* window) : window_(window) {}
    ~DesktopPlatform() override;
    void messageBox(const std::string& title, const std::string& text) override;
    void openUrl(const std::string& url) override;
    // Collects the launchers that have finished, without waiting for the others; one
    // that failed is reported in one line.
    void reap();

private:
    struct Launcher {
        pid_t pid;
        std::string url;
    };
    SDL_Window* window_;
    std::vector<Launcher> children_;
};

// Draws the overlay after the game's scene: forwards everything to the window's
// renderer and adds the overlay just before the frame is finished.
class OverlayRenderer final : public e2d::Renderer {
public:
    OverlayRenderer(e2d::Renderer& inner, DesktopOverlay& overlay) : inner_(inner), overlay_(overlay) {}
    void beginFrame(e2d::Color4F clear) override { inner_.beginFrame(clear); }
    void endFrame() override;
    void drawQuads(e2d::Texture* t, e2d::BlendFunc b, float z, const e2d::Quad* q, std::size_t n) override {
        inner_.drawQuads(t, b, z, q, n);
    }
    void drawPictureParts(e2d::Texture* t, e2d::BlendFunc b, float z, const e2d::Quad& picture, const e2d::Quad* q,
                          std::size_t n) override {
        inner_.drawPictureParts(t, b, z, picture, q, n);
    }
    void pushClip(float z, const e2d::Rect& world) override { inner_.pushClip(z, world); }
    void popClip(float z) override { inner_.popClip(z); }
    void renderToTexture(e2d::Texture& target, std::optional<e2d::Color4F> clear,
                         const std::function<void(e2d::Renderer&)>& draw) override {
        inner_.renderToTexture(target, clear, draw);
    }
    void prepare(e2d::Texture& t) override { inner_.prepare(t); }
    std::size_t drawCallsLastFrame() const override { return inner_.drawCallsLastFrame(); }

private:
    e2d::Renderer& inner_;
    DesktopOverlay& overlay_;
};

}  // namespace hdk
