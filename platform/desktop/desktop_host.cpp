/*
 * Simulates ads and native alerts as a queue of items drawn over the game, and gives the desktop a
 * message box and a browser launcher. Host calls, told apart by method name, push items; only the
 * front one is drawn, timed and clickable, so later ones wait their turn. An ad leaves the queue
 * when its time has run out, an alert when one of its buttons is clicked. A finished video or an
 * answered alert is then reported through the callbacks.
 */
#include "desktop_host.hpp"

#include <SDL.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

// POSIX leaves this declaration to the program; openUrl() passes it on so that the launcher
// inherits the environment, display variables included.
extern char** environ;

namespace hdk {
namespace {

using e2d::Color4B;
using e2d::Rect;
using e2d::Vec2;

constexpr float kOverlayZ = 1e6f;  // above anything a game scene uses
constexpr double kInterstitialSeconds = 2.0;
constexpr double kVideoSeconds = 3.0;
const char* const kFont = "MyriadPro-Bold.otf";
constexpr Color4B kWhite{255, 255, 255, 255};
constexpr Color4B kInk{60, 40, 30, 255};

// Draws an untextured rectangle. The blend is premultiplied, so the colour is scaled by its alpha
// first: {22, 26, 36, 240} becomes {20, 24, 33, 240}, rounded down.
void solid(e2d::Renderer& r, const Rect& box, Color4B c) {
    const auto pm = [&](std::uint8_t v) { return std::uint8_t(v * c.a / 255); };
    const Color4B p{pm(c.r), pm(c.g), pm(c.b), c.a};
    e2d::Quad q;
    q.v[0] = {box.minX(), box.minY(), 0, 0, p};
    q.v[1] = {box.maxX(), box.minY(), 1, 0, p};
    q.v[2] = {box.minX(), box.maxY(), 0, 1, p};
    q.v[3] = {box.maxX(), box.maxY(), 1, 1, p};
    r.drawQuads(nullptr, e2d::BlendFunc::premultiplied(), kOverlayZ, &q, 1);
}

}  // namespace

DesktopOverlay::DesktopOverlay(Callbacks callbacks, bool videoFails)
    : callbacks_(std::move(callbacks)), videoFails_(videoFails) {}
DesktopOverlay::~DesktopOverlay() = default;

// With a width the text is centred in a box 1.3 times the font size high and shrinks to fit; with
// the default 0 it keeps its natural size.
e2d::Ptr<e2d::Label> DesktopOverlay::label(const std::string& text, float size, Vec2 at, Color4B color, float width) {
    auto l = e2d::Label::create(text, kFont, size);
    if (width > 0) {
        l->setDimensions(width, size * 1.3f);
        l->setAlignment(e2d::HAlign::Center, e2d::VAlign::Center);
        l->setOverflow(e2d::Overflow::Shrink);
    }
    l->setTextColor(color);
    l->setPosition(at);
    l->setGlobalZOrder(kOverlayZ);
    return l;
}

void DesktopOverlay::showInterstitial() {
    Item item{Item::Interstitial, "", kInterstitialSeconds, kInterstitialSeconds, {}, {}};
    item.labels.push_back(label("Advertisement", 64, {568, 360}, kWhite));
    item.labels.push_back(label("a simulated interstitial, gone in two seconds", 26, {568, 280}, kWhite, 900));
    items_.push_back(std::move(item));
}

void DesktopOverlay::showRewardedVideo() {
    Item item{Item::Video, "", kVideoSeconds, kVideoSeconds, {}, {}};
    item.labels.push_back(label("Rewarded video", 64, {568, 360}, kWhite));
    item.labels.push_back(label(videoFails_ ? "simulated: this one will fail" : "simulated: watch it to the end", 26,
                                {568, 280}, kWhite, 900));
    items_.push_back(std::move(item));
}

std::string DesktopOverlay::showAlert(const std::vector<std::string>& texts) {
    // A short list is allowed: a missing entry reads as empty, and an empty caption leaves its
    // button out.
    auto text = [&](std::size_t i) { return i < texts.size() ? texts[i] : std::string(); };
    Item item{Item::Alert, "alert-" + std::to_string(++alerts_), 0, 0, {}, {}};
    item.labels.push_back(label(text(0), 40, {568, 420}, kInk, 640));
    item.labels.push_back(label(text(1), 28, {568, 350}, kInk, 640));
    // Left to right: negative, neutral, positive, as a phone lays them out.
    std::vector<std::pair<std::string, int>> buttons;
    // The texts arrive as negative, positive, neutral, hence the order 2, 4, 3.
    if (!text(2).empty()) buttons.emplace_back(text(2), -2);
    if (!text(4).empty()) buttons.emplace_back(text(4), -3);
    if (!text(3).empty()) buttons.emplace_back(text(3), -1);
    if (buttons.empty()) buttons.emplace_back("OK", -3);  // an alert can always be closed
    const float w = 190, h = 64, gap = 30;
    // Centres the row on x = 568. Three buttons take 3 * 190 + 2 * 30 = 630, so the first starts
    // at 253; a single one starts at 473.
    float x = 568 - (float(buttons.size()) * w + float(buttons.size() - 1) * gap) / 2;
    for (const auto& [caption, index] : buttons) {
        const Rect box(x, 205, w, h);
        item.buttons.push_back({box, index, label(caption, 30, {box.midX(), box.midY()}, kWhite, w - 16)});
        x += w + gap;
    }
    // Copied first, because the item is moved into the queue on the next line.
    const std::string id = item.id;
    items_.push_back(std::move(item));
    return id;
}

// Only the front ad loses time, so one queued behind it still runs its full length. An alert has
// no time limit and holds back everything after it.
void DesktopOverlay::update(double dt) {
    if (items_.empty() || items_.front().kind == Item::Alert) return;
    items_.front().left -= dt;
    if (items_.front().left <= 0) finish();
}

void DesktopOverlay::finish() {
    const Item::Kind kind = items_.front().kind;
    // Removed before the callback runs, so a callback that shows something new or asks active() no
    // longer meets the finished ad.
    items_.pop_front();
    if (kind == Item::Video) {
        const auto& done = videoFails_ ? callbacks_.videoFail : callbacks_.videoDone;
        if (done) done();
    }
}

// While anything is shown the click is taken, even beside the buttons, so it does not reach the
// game underneath.
bool DesktopOverlay::click(Vec2 at) {
    if (items_.empty()) return false;
    const Item& front = items_.front();
    if (front.kind != Item::Alert) return true;  // an ad cannot be skipped
    for (const Button& b : front.buttons) {
        if (!b.box.contains(at)) continue;
        // Copies, because pop_front() destroys the item that front and b refer to; for the same
        // reason the loop must end right after it.
        const std::string id = front.id;
        const int index = b.index;
        items_.pop_front();
        if (callbacks_.alertDidDismiss) callbacks_.alertDidDismiss(id, index);
        break;
    }
    return true;
}

void DesktopOverlay::draw(e2d::Renderer& r) {
    if (items_.empty()) return;
    const Item& item = items_.front();
    const e2d::Size design = e2d::director().winSize();
    const Rect screen(0, 0, design.width, design.height);
    if (item.kind == Item::Alert) {
        solid(r, screen, {0, 0, 0, 140});
        solid(r, Rect(218, 170, 700, 310), {250, 242, 225, 255});
        for (const Button& b : item.buttons) solid(r, b.box, {226, 112, 38, 255});
    } else {
        solid(r, screen, {22, 26, 36, 240});
        // The share of the ad already played: with 0.5 of 2 seconds left it is 0.75, and the bar
        // is 450 of 600 wide.
        const float done = float(1 - std::max(0.0, item.left) / item.total);
        solid(r, Rect(268, 200, 600, 16), {80, 86, 100, 255});
        solid(r, Rect(268, 200, 600 * done, 16), {240, 180, 60, 255});
    }
    // The labels belong to no scene, so they are visited by hand, with the identity transform
    // since their positions are design points. They share the rectangles' z and therefore come
    // after them.
    for (const auto& l : item.labels) l->visit(r, e2d::Affine::identity());
    for (const Button& b : item.buttons) b.label->visit(r, e2d::Affine::identity());
}

namespace {

// Holds only a reference, so the overlay must outlive it. An empty string means the call was
// handled without a result, nullopt that there is no such method.
class DesktopHost final : public e2d::HostCalls {
public:
    explicit DesktopHost(DesktopOverlay& overlay) : overlay_(overlay) {}
    // The class path does not matter here: the window plays both host classes.
    std::optional<std::string> callStatic(const std::string&, const std::string& method, const std::string&,
                                          const std::vector<std::string>& args) override {
        if (method == "displayInterstitial") {
            overlay_.showInterstitial();
            return std::string();
        }
        if (method == "ShowRewardedVideo") {
            overlay_.showRewardedVideo();
            return std::string();
        }
        if (method == "showNativeAlert") return overlay_.showAlert(args);
        return std::nullopt;
    }

private:
    DesktopOverlay& overlay_;
};

}  // namespace

std::unique_ptr<e2d::HostCalls> desktopHost(DesktopOverlay& overlay) { return std::make_unique<DesktopHost>(overlay); }

DesktopPlatform::~DesktopPlatform() { reap(); }

// SDL blocks here until the box is closed, so the calling thread does nothing else meanwhile. If
// it cannot be shown, the text goes to the log instead.
void DesktopPlatform::messageBox(const std::string& title, const std::string& text) {
    if (SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_INFORMATION, title.c_str(), text.c_str(), window_) != 0)
        e2d::logf("message box \"%s\" not shown: %s", text.c_str(), SDL_GetError());
}

void DesktopPlatform::openUrl(const std::string& url) {
    reap();
    if (url.rfind("http://", 0) != 0 && url.rfind("https://", 0) != 0) {
        e2d::logf("not opening \"%s\": only http and https addresses are opened", url.c_str());
        return;
    }
    // Started directly, the address as one argument: nothing in it reaches a shell.
    std::string program = "xdg-open";
    char* argv[] = {program.data(), const_cast<char*>(url.c_str()), nullptr};
    pid_t pid = 0;
    // posix_spawnp returns the error number itself instead of setting errno. Zero means only that
    // the launcher was started, not that a page opened.
    if (int err = posix_spawnp(&pid, "xdg-open", nullptr, nullptr, argv, environ); err != 0) {
        e2d::logf("cannot open \"%s\": xdg-open: %s", url.c_str(), std::strerror(err));
        return;
    }
    children_.push_back(pid);
}

void DesktopPlatform::reap() {
    std::erase_if(children_, [](pid_t pid) { return waitpid(pid, nullptr, WNOHANG) != 0; });
}

// The order matters: the overlay has to reach inner_ while its frame is still open.
void OverlayRenderer::endFrame() {
    overlay_.draw(inner_);
    inner_.endFrame();
}

}  // namespace hdk
