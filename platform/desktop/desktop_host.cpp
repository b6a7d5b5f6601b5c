/*
 * Turns the game's host calls into queued ads and alerts drawn over its picture, and hands message
 * boxes and web addresses to the desktop. A call arrives at DesktopHost, which adds an item to the
 * overlay's queue. Only the front item is live: update() runs down an ad's time, click() answers
 * an alert, and either one removes the item before calling back into the game. OverlayRenderer
 * draws that front item at the end of the frame. DesktopPlatform works apart from the queue and
 * keeps a list of launched processes to collect later.
 */
#include "desktop_host.hpp"

#include <SDL.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

// POSIX leaves this declaration to the program; openUrl() hands it on so that the launcher runs in
// the same environment as the game.
extern char** environ;

namespace hdk {
namespace {

using e2d::Color4B;
using e2d::Rect;
using e2d::Vec2;

constexpr float kOverlayZ = 1e6f;  // above anything a game scene uses
// showInterstitial() spells this length out in its text, so the two must change together.
constexpr double kInterstitialSeconds = 2.0;
constexpr double kVideoSeconds = 3.0;
const char* const kFont = "MyriadPro-Bold.otf";
constexpr Color4B kWhite{255, 255, 255, 255};
constexpr Color4B kInk{58, 36, 24, 255};  // the dark brown of every outline in the game
// The alert's card and its buttons, 190 x 64 with 30 between, their middle at y = 237.
constexpr Rect kDialog{218, 170, 700, 310};
constexpr float kButtonW = 190, kButtonH = 64, kButtonGap = 30, kButtonY = 205;

// The blend expects premultiplied colour, so each channel is scaled by alpha first: the ad's
// dimming {40, 24, 16, 225} becomes {35, 21, 14, 225}. The product is computed as int, so 255 *
// 255 does not overflow before the division.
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

e2d::Ptr<e2d::Node> picture(const std::string& file, Vec2 at, float scale = 1) {
    auto s = e2d::Sprite::create(file);
    s->setPosition(at);
    s->setScale(scale);
    s->setGlobalZOrder(kOverlayZ);
    return s;
}

// A line of text centred in `width`, shrunk to fit; white ones carry the game's shadow.
e2d::Ptr<e2d::Node> text(const std::string& line, float size, Vec2 at, Color4B color, float width) {
    auto l = e2d::Label::create(line, kFont, size);
    l->setDimensions(width, size * 1.3f);
    l->setAlignment(e2d::HAlign::Center, e2d::VAlign::Center);
    l->setOverflow(e2d::Overflow::Shrink);
    l->setTextColor(color);
    // The shadow hangs on the exact colour kWhite; a slightly different white would get none.
    if (color == kWhite) l->enableShadow(kInk, e2d::Size(2, -3));
    l->setPosition(at);
    l->setGlobalZOrder(kOverlayZ);
    return l;
}

}  // namespace

DesktopOverlay::DesktopOverlay(Callbacks callbacks, bool videoFails)
    : callbacks_(std::move(callbacks)), videoFails_(videoFails) {}
DesktopOverlay::~DesktopOverlay() = default;

// Only builds the item; the caller queues it. `left` starts equal to `total`, so the bar starts
// empty.
DesktopOverlay::Item DesktopOverlay::ad(Item::Kind kind, const std::string& title, const std::string& pictureFile,
                                        float scale, const std::string& line, double seconds) {
    Item item{kind, "", seconds, seconds, {}, {}, nullptr};
    item.look.push_back(picture("host_card.png", {568, 320}));
    item.look.push_back(text(title, 54, {568, 474}, kWhite, 640));
    item.look.push_back(picture(pictureFile, {568, 336}, scale));
    item.look.push_back(text(line, 28, {568, 238}, kInk, 660));
    item.look.push_back(picture("host_bar.png", {568, 180}));
    auto bar = e2d::ProgressTimer::create(e2d::Sprite::create("host_bar_fill.png"));
    bar->setMidpoint({0, 0});
    bar->setBarChangeRate({1, 0});
    bar->setPosition(568, 180);
    bar->setGlobalZOrder(kOverlayZ);
    // A plain pointer beside the owning one in `look`: it stays good as long as the item keeps
    // that node, also when the item is moved into the queue.
    item.timeGone = bar.get();
    item.look.push_back(bar);
    return item;
}

void DesktopOverlay::showInterstitial() {
    items_.push_back(ad(Item::Interstitial, "Advertisement", "Main_Hot Dog.png", 1,
                        "a simulated interstitial, gone in two seconds", kInterstitialSeconds));
}

void DesktopOverlay::showRewardedVideo() {
    items_.push_back(ad(Item::Video, "Rewarded video", "VideoAdBtn.png", 1.2f,
                        videoFails_ ? "simulated: this one will fail" : "simulated: watch it to the end",
                        kVideoSeconds));
}

std::string DesktopOverlay::showAlert(const std::vector<std::string>& texts) {
    // A short list is allowed: a missing text reads as empty, and an empty caption gives no
    // button.
    auto line = [&](std::size_t i) { return i < texts.size() ? texts[i] : std::string(); };
    Item item{Item::Alert, "alert-" + std::to_string(++alerts_), 0, 0, {}, {}, nullptr};
    item.look.push_back(picture("host_dialog.png", {kDialog.midX(), kDialog.midY()}));
    item.look.push_back(text(line(0), 40, {568, 436}, kInk, 620));
    item.look.push_back(text(line(1), 30, {568, 330}, kInk, 640));
    // Left to right: negative, neutral, positive, as a phone lays them out.
    std::vector<std::pair<std::string, int>> buttons;
    // The texts come as negative, positive, neutral, so 4 is read before 3 to put the positive
    // button last.
    if (!line(2).empty()) buttons.emplace_back(line(2), -2);
    if (!line(4).empty()) buttons.emplace_back(line(4), -3);
    if (!line(3).empty()) buttons.emplace_back(line(3), -1);
    if (buttons.empty()) buttons.emplace_back("OK", -3);  // an alert can always be closed
    // Centres the row on x = 568. Two buttons take 2 * 190 + 30 = 410, so they start at 363 and
    // 583; three take 630 and start at 253, still inside the card.
    float x = 568 - (float(buttons.size()) * kButtonW + float(buttons.size() - 1) * kButtonGap) / 2;
    for (const auto& [caption, index] : buttons) {
        const Rect box(x, kButtonY, kButtonW, kButtonH);
        const Vec2 mid{box.midX(), box.midY()};
        item.look.push_back(picture(index == -1 ? "host_button.png" : "host_button_other.png", mid));
        item.look.push_back(text(caption, 30, mid + Vec2(0, 2), kWhite, kButtonW - 24));
        item.buttons.push_back({box, index});
        x += kButtonW + kButtonGap;
    }
    // Copied before the move below, which leaves item.id unspecified.
    const std::string id = item.id;
    items_.push_back(std::move(item));
    return id;
}

void DesktopOverlay::update(double dt) {
    // Ads waiting behind the front item keep their full time, and an alert stays until it is
    // clicked.
    if (items_.empty() || items_.front().kind == Item::Alert) return;
    items_.front().left -= dt;
    if (items_.front().left <= 0) finish();
}

void DesktopOverlay::finish() {
    const Item::Kind kind = items_.front().kind;
    // Removed before the callback runs, so the game finds this video gone and may queue something
    // new from inside the call. An interstitial ends without telling the game.
    items_.pop_front();
    if (kind == Item::Video) {
        const auto& done = videoFails_ ? callbacks_.videoFail : callbacks_.videoDone;
        if (done) done();
    }
}

bool DesktopOverlay::click(Vec2 at) {
    if (items_.empty()) return false;
    const Item& front = items_.front();
    if (front.kind != Item::Alert) return true;  // an ad cannot be skipped
    for (const Button& b : front.buttons) {
        if (!b.box.contains(at)) continue;
        // `front` and `b` refer into the item that pop_front() destroys, so the answer is copied
        // first, and the loop must be left right after the callback.
        const std::string id = front.id;
        const int index = b.index;
        items_.pop_front();
        if (callbacks_.alertDidDismiss) callbacks_.alertDidDismiss(id, index);
        break;
    }
    // A click beside the buttons is taken too, so it does not reach the game under the alert.
    return true;
}

void DesktopOverlay::draw(e2d::Renderer& r) {
    if (items_.empty()) return;
    const Item& item = items_.front();
    const e2d::Size design = e2d::director().designSize();
    // The game dimmed behind: a little for an alert, nearly all for an ad.
    solid(r, Rect(0, 0, design.width, design.height),
          item.kind == Item::Alert ? Color4B{0, 0, 0, 140} : Color4B{40, 24, 16, 225});
    // With 0.5 of 2 seconds left the bar stands at 75. Alerts have no bar, so their total of 0 is
    // never divided by.
    if (item.timeGone) item.timeGone->setPercentage(float(100 * (1 - std::max(0.0, item.left) / item.total)));
    for (const auto& n : item.look) n->visit(r, e2d::Affine::identity());
}

namespace {

// Holds only a reference, so the overlay must outlive it. The ad calls answer with an empty
// string, which the caller can tell from the nullopt of an unknown method.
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

// reap() does not wait, so a launcher still running does not hold up the exit.
DesktopPlatform::~DesktopPlatform() { reap(); }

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
    // Started directly, the address as one argument: nothing in it reaches a shell. Its
    // chatter (a screenful where no browser is found) is not ours to print: reap() says
    // in one line when it failed.
    std::string program = "xdg-open";
    char* argv[] = {program.data(), const_cast<char*>(url.c_str()), nullptr};
    posix_spawn_file_actions_t quiet;
    posix_spawn_file_actions_init(&quiet);
    // The actions run in the order they are added: output goes to /dev/null first, then errors are
    // pointed at the same place. Swapped, errors would still go to the old output.
    posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&quiet, 1, 2);
    pid_t pid = 0;
    // Returns the error number itself rather than setting errno. Success means only that the
    // launcher started; its exit status is read in reap().
    const int err = posix_spawnp(&pid, "xdg-open", &quiet, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&quiet);
    if (err != 0) {
        e2d::logf("cannot open \"%s\": xdg-open: %s", url.c_str(), std::strerror(err));
        return;
    }
    // Until reap() waits for it, a finished child remains as a zombie.
    children_.push_back({pid, url});
}

void DesktopPlatform::reap() {
    std::erase_if(children_, [](const Launcher& l) {
        int status = 0;
        // 0 means still running, so the entry stays. If waitpid itself fails, status is still 0
        // and the entry is dropped without a message.
        if (waitpid(l.pid, &status, WNOHANG) == 0) return false;
        // The first test also catches a launcher ended by a signal, which has no exit status to
        // read.
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
            e2d::logf("cannot open \"%s\": no web browser took it (xdg-open failed)", l.url.c_str());
        return true;
    });
}

// The overlay draws straight into the inner renderer while its frame is still open; after
// inner_.endFrame() it would be too late for this frame.
void OverlayRenderer::endFrame() {
    overlay_.draw(inner_);
    inner_.endFrame();
}

}  // namespace hdk
