/*
 * Throws random input at the game at a chosen moment of a scripted playthrough, then plays on as a
 * patient player would and checks that the level can still be carried on. Player::path replays a
 * target's script once and keeps the frames at which the target is up; Player::run picks one by
 * the seed, replays the script to that frame, lets Run play its burst and then its finishing
 * player. Monitor hears the game's trace throughout and judges scene changes, looping sounds and
 * alerts; its first failure stops the play. The game's state lies in globals and one director, so
 * path is done with its Run before run makes another.
 */
#include "chaos.hpp"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <sstream>

#include <nlohmann/json.hpp>

#include <e2d/debug.hpp>
#include <e2d/e2d.hpp>

#include "app/GameState.hpp"
#include "app/HostBridge.hpp"
#include "game_driver.hpp"
#include "screens/LevelScreen.hpp"
#include "screens/LoadingScreen.hpp"
#include "script.hpp"
#include "stations.hpp"
#include "stations/StationScreen.hpp"

namespace hdk::chaos {

namespace {

using e2d::TouchPhase;
using e2d::Vec2;
using nlohmann::json;

constexpr int kFps = 60;
constexpr e2d::Rect kScreen{0, 0, 1136, 640};

// The levels' stations in order, from the game's own routes.
const std::map<int, std::vector<std::string>>& chains() {
    // Built on the first call and kept, so the iterators and references the helpers below take
    // from it stay good.
    static const std::map<int, std::vector<std::string>> c = [] {
        std::map<int, std::vector<std::string>> m;
        for (int level = 1; level <= LevelScreen::kLevels; ++level) {
            m[level].push_back(LevelScreen::firstStation(level));
            // Index 0 gives the station after the first one, and a null ends the chain.
            for (int s = 0; const char* next = LoadingScreen::nextStation(level, s); ++s) m[level].push_back(next);
        }
        return m;
    }();
    return c;
}

bool isStation(const std::string& name) {
    for (const auto& [level, chain] : chains())
        if (std::find(chain.begin(), chain.end(), name) != chain.end()) return true;
    return false;
}

// The station after `station` in `level`, or "" after the last.
std::string nextStation(int level, const std::string& station) {
    // An unknown level, a station that is not in this level and the last station all give "", so a
    // caller that must tell them apart has to check beforehand.
    auto it = chains().find(level);
    if (it == chains().end()) return "";
    const auto& c = it->second;
    auto at = std::find(c.begin(), c.end(), station);
    return at == c.end() || at + 1 == c.end() ? "" : *(at + 1);
}

bool isFirstStation(const std::string& name) {
    for (const auto& [level, chain] : chains())
        if (chain.front() == name) return true;
    return false;
}

// The screen is looked for as the first child of the running scene. The result is null when there
// is no scene, when it is still empty, and when its screen is no station.
const StationScreen* runningStation() {
    const e2d::Scene* s = e2d::director().runningScene();
    if (!s || s->children().empty()) return nullptr;
    return dynamic_cast<const StationScreen*>(s->children().front().get());
}

// The arguments are doubles, so a whole number has to be printed with %.0f; a %d in the format
// would read the wrong thing. Text beyond 159 characters is cut off.
std::string fmt(const char* f, double a = 0, double b = 0, double c = 0, double d = 0) {
    char buf[160];
    std::snprintf(buf, sizeof buf, f, a, b, c, d);
    return buf;
}

// ---- what the run watches: scene changes and looping sounds ---------------------------

class Monitor final : public e2d::TraceSink {
public:
    // Empty while all is well. The play loops test it to know when to stop.
    std::string failure;
    // The first counts the scene changes asked for, the second those seen to have arrived. They
    // differ while a change is under way: after the title's play button, 3 asked for against 2
    // completed.
    int requests = 0, completed = 0;
    std::string lastRequest;
    std::vector<std::pair<long, std::string>> scenes;  // frame, name
    long frame = 0;

    // The goal: `goal` done and the screen after it reached.
    std::string goal, goalNext;
    int goalStage = 0;  // 1: left done for the screen after it, 2: that screen asked for
    // The value of `requests` once the screen after the goal has been asked for. If the game asks
    // for yet another scene, the two differ and the goal no longer counts as reached.
    int goalRequest = 0;

    // Sounds, alerts and counts belong to one process and start anew. The failure, the scene list
    // and the goal's names carry over, but a goal at stage 1 falls back to 0, because the game
    // stopped before the screen after it was asked for.
    void newProcess() {
        requests = completed = 0;
        lastRequest.clear();
        loops_.clear();
        alerts_.clear();
        running_ = nullptr;
        expected_.clear();
        if (goalStage < 2) goalStage = 0;
    }

    // Looping sounds and alerts are stored with the request count and the screen at that time, so
    // that a later check can tell whether they belong to the screen now up. Effects that do not
    // loop are passed over.
    void event(std::string_view ev, const json& f) override {
        if (ev == "scene") return scene(f.value("name", ""));
        // The recording host names its alerts "alert-1", "alert-2", ... in order.
        if (ev == "host" && f.value("method", "") == "showNativeAlert")
            alerts_["alert-" + std::to_string(alerts_.size() + 1)] = {requests, lastRequest};
        if (ev == "effect" && f.value("loop", false))
            loops_[f.value("id", 0u)] = {f.value("file", ""), requests, lastRequest};
        else if (ev == "effect-stop") loops_.erase(f.value("id", 0u));
        else if (ev == "effects-stop-all") loops_.clear();
    }

    // After every frame.
    void afterFrame() {
        e2d::Director& d = e2d::director();
        // Scenes are told apart by address alone and running_ is not dereferenced, so it does not
        // matter that the scene it points to may be gone.
        if (d.runningScene() != running_) {
            running_ = d.runningScene();
            ++completed;
        }
        // Sounds are judged only once a change is complete, which gives the screen being left the
        // whole transition to stop its own.
        if (!settled()) return;
        for (const auto& [id, loop] : loops_) {
            // A loop is a leftover when a station started it under an earlier request: begun under
            // request 5 and still playing with request 6 settled, it fails. Loops begun on other
            // screens may play on.
            if (loop.request >= requests || !isStation(loop.owner)) continue;
            fail("the looping sound \"" + loop.file + "\" of " + loop.owner + " still plays on " + lastRequest);
            break;
        }
    }

    bool settled() const { return requests == completed && !e2d::director().isInTransition(); }
    bool goalReached() const { return goalStage == 2 && requests == goalRequest && settled(); }

    // The first reason is kept, since later ones may just follow from it. An empty reason changes
    // nothing, which lets Player::run pass in the result of finish whether or not it went well.
    void fail(const std::string& why) {
        if (failure.empty()) failure = why;
    }

    // Only a yes to the exit dialog of the title on screen may end the game.
    void ended(const std::string& id, int index) {
        // The dialog is live only if no scene was asked for since it came up. Shown on the title
        // under request 2, it is stale from request 3 on, even if the title comes back later. The
        // index -1 is the yes.
        auto it = alerts_.find(id);
        const bool live = it != alerts_.end() && it->second.first == requests && it->second.second == "MainScreen";
        if (index != -1 || !live)
            fail("the game ended on the answer " + std::to_string(index) + " to \"" + id + "\"" +
                 (live ? "" : ", not an open exit dialog of the title on screen"));
    }

private:
    struct Loop {
        std::string file;
        int request;  // the scene request under which it started
        std::string owner;
    };

    void scene(const std::string& name) {
        // The event comes when a change is asked for, so up to the end of this method the counts
        // and lastRequest still describe the change before it. Updating them earlier would make
        // every check below compare the new scene with itself.
        const std::string from = lastRequest;
        if (!settled() && requests > 0)
            fail("a change to " + name + " was asked for while the change to " + from +
                 " was still under way (a scene change done twice)");
        if (!road(from, name)) fail("a scene change from " + from + " to " + name + " is no road of the game");
        if (from == "LoadingScreen" && !expected_.empty() && name != expected_)
            fail("the loading screen opened " + name + " where " + expected_ + " was due");
        // A due screen holds for one request. It stays empty, and the next request goes unchecked,
        // where nothing definite is due, such as when the chain has no further station.
        expected_.clear();
        if (name == "LoadingScreen") {
            // Where it must lead, by the mode it was given.
            if (FistLoad == 1) expected_ = "MainScreen";
            else if (FistLoad == 0) expected_ = "LevelScreen";
            else if (isStation(from)) expected_ = nextStation(WhichLevel, from);
        }
        // This must come before the block below. Leaving the goal for the loading screen sets
        // stage 1 there; were the order turned round, the same request would be compared with
        // goalNext at once and reset the stage to 0. As it stands, the following request decides,
        // and goalRequest is the count after the increment below.
        if (goalStage == 1) {
            goalStage = name == goalNext ? 2 : 0;
            goalRequest = requests + 1;
        }
        if (from == goal && name == "LoadingScreen") {
            // The station being left is still the running one when its request arrives, so its
            // state can be read here. The last station must be left with done 2 and mode 0, any
            // other with done 1 and mode 2; going home from the middle of a chain therefore does
            // not count.
            const StationScreen* st = runningStation();
            const bool last = goalNext == "LevelScreen";
            if (st && st->done() == (last ? 2 : 1) && FistLoad == (last ? 0 : 2)) goalStage = 1;
        }
        ++requests;
        lastRequest = name;
        scenes.emplace_back(frame, name);
    }

    // The first scene of a process must be the loading screen, which also stands between stations
    // and on the way out of the title. The level selection opens a first station or the title
    // directly. Whether that station belongs to the chosen level is not checked here.
    static bool road(const std::string& from, const std::string& to) {
        if (from.empty()) return to == "LoadingScreen";
        if (from == "LoadingScreen") return to == "MainScreen" || to == "LevelScreen" || isStation(to);
        if (from == "MainScreen") return to == "LoadingScreen";
        if (from == "LevelScreen") return to == "MainScreen" || isFirstStation(to);
        return isStation(from) && to == "LoadingScreen";
    }

    std::map<unsigned, Loop> loops_;
    std::map<std::string, std::pair<int, std::string>> alerts_;  // by id: the request and screen it came on
    const e2d::Scene* running_ = nullptr;
    // The screen the loading screen now up has to open, or "" when there is nothing to check.
    std::string expected_;
};

// ---- dumps --------------------------------------------------------------------------------

const json* findNode(const json& n, const std::function<bool(const json&)>& pred) {
    // Depth first, a node before its children, so the first match in the dump's order wins. The
    // pointer leads into the json passed in, which has to outlive it.
    if (pred(n)) return &n;
    if (auto it = n.find("children"); it != n.end())
        for (const json& c : *it)
            if (const json* f = findNode(c, pred)) return f;
    return nullptr;
}

e2d::Rect rectOf(const json& a) { return {a[0].get<float>(), a[1].get<float>(), a[2].get<float>(), a[3].get<float>()}; }
Vec2 centre(const e2d::Rect& r) { return {r.midX(), r.midY()}; }

// The shown, answering (fully opaque) node with this picture.
std::optional<e2d::Rect> answering(const json& screen, const std::string& image) {
    // A button still fading in, at opacity 254 say, is not found, so the player waits for it
    // instead of tapping something inert.
    const json* n = findNode(screen, [&](const json& j) {
        return j.value("image", "") == image && j.value("visible", false) && j.value("opacity", 0) == 255;
    });
    if (!n) return std::nullopt;
    return rectOf((*n)["box"]);
}

// Share of a box that lies on the screen.
float onScreen(const e2d::Rect& b) {
    // Width and height of the overlap come out negative when the box misses the screen, hence the
    // test at the end. A box of 100 by 100 at x -20 has 80 by 100 in sight and gives 0.8.
    const float w = std::min(b.maxX(), kScreen.maxX()) - std::max(b.minX(), kScreen.minX());
    const float h = std::min(b.maxY(), kScreen.maxY()) - std::max(b.minY(), kScreen.minY());
    const float area = b.size.width * b.size.height;
    // A box without area would divide by zero; it counts as wholly in or out by its origin.
    if (area <= 0) return kScreen.contains(b.origin) ? 1.0f : 0.0f;
    return w <= 0 || h <= 0 ? 0.0f : w * h / area;
}

// ---- one run ------------------------------------------------------------------------------

class Run : RandomTouches {
public:
    Run(std::uint64_t seed, const std::string& assets) : RandomTouches(seed), data_(tempDir()) {
        GameDriver::Options o;
        o.dataDir = data_;
        o.assetDir = assets;
        // The game keeps a pointer to the monitor, which is declared before game_ so that it is
        // there first and goes last.
        o.observer = &monitor_;
        game_ = std::make_unique<GameDriver>(o);
        launch();
    }
    ~Run() {
        // The game goes first, so that nothing still uses the data folder when it is removed.
        game_.reset();
        std::filesystem::remove_all(data_);
    }

    Monitor& monitor() { return monitor_; }
    long frame() const { return frame_; }
    // Game time, counted in frames; how fast the machine runs does not enter into it.
    double seconds() const { return double(frame_) / kFps; }
    std::vector<std::string>& log() { return log_; }

    // Plays the script; before the frame numbered `stopAt` it returns true (stopped there).
    // `each` runs after every frame.
    bool playScript(const script::Script& s, long stopAt, const std::function<void()>& each = {}) {
        // The callback stays set after the script, so step would call it in later play as well.
        each_ = each;
        for (const script::Line& line : s.lines) {
            // The stop is tested before each command and each frame. With stopAt 120, a tap that
            // the script makes after 120 frames is not played, and the burst begins in its place.
            // A negative stopAt plays the whole script.
            if (stopped(stopAt)) return true;
            const script::Command& c = line.command;
            if (auto* w = std::get_if<script::Wait>(&c)) {
                for (int i = 0; i < w->frames; ++i) {
                    if (stopped(stopAt)) return true;
                    step(1);
                }
            } else if (auto* t = std::get_if<script::Touch>(&c)) {
                // The order has to match the values of the script's touch kinds, which index this
                // array.
                const TouchPhase ph[] = {TouchPhase::Began, TouchPhase::Moved, TouchPhase::Ended,
                                         TouchPhase::Cancelled};
                touch(ph[int(t->kind)], t->at, t->id);
            } else if (auto* tap = std::get_if<script::Tap>(&c)) {
                touch(TouchPhase::Began, tap->at, 0);
                touch(TouchPhase::Ended, tap->at, 0);
            } else if (auto* g = std::get_if<script::Drag>(&c)) {
                // As the runner moves it: move k of n on frame round(k * frames / n).
                touch(TouchPhase::Began, g->from, 0);
                int done = 0;
                for (int k = 1; k <= g->moves; ++k) {
                    // Rounds to the nearest in whole numbers, by adding half the divisor. Three
                    // moves over 10 frames fall due at 23/6, 43/6 and 63/6, that is on frames 3, 7
                    // and 10. The 64-bit product keeps long drags from overflowing.
                    const int due = int((std::int64_t(k) * g->frames * 2 + g->moves) / (2 * std::int64_t(g->moves)));
                    for (; done < due; ++done) {
                        if (stopped(stopAt)) return true;
                        step(1);
                    }
                    touch(TouchPhase::Moved, g->from + (g->to - g->from) * (float(k) / float(g->moves)), 0);
                }
                touch(TouchPhase::Ended, g->to, 0);
            } else if (std::holds_alternative<script::KeyBack>(c)) {
                game_->backKey();
            } else if (std::holds_alternative<script::Background>(c)) {
                game_->background();
            } else if (std::holds_alternative<script::Foreground>(c)) {
                game_->foreground();
            } else if (auto* h = std::get_if<script::Host>(&c)) {
                host(h->method, h->flag, h->alertId == "last" ? game_->lastAlertId() : h->alertId, h->index);
            }
            if (!monitor_.failure.empty()) return false;
        }
        return false;
    }

    // ---- the burst ----------------------------------------------------------------------

    void burst() {
        // Between 3 and 27 gestures. Each draw comes from the one seeded generator, so adding,
        // dropping or reordering a draw anywhere in the burst changes what every seed plays.
        const int events = 3 + pick(25);
        for (int e = 0; e < events && alive(); ++e) {
            const int roll = pick(100);
            // The thresholds add up: 20 in 100 are taps, 14 drags, 10 leave the picture, 10 use
            // several fingers, 8 begin again, 5 cancel, 6 are the back key, 6 the background, and
            // the remaining 21 go to host calls.
            if (roll < 20) tapSomewhere();
            else if (roll < 34) dragSomewhere();
            else if (roll < 44) offThePicture();
            else if (roll < 54) fingers();
            else if (roll < 62) beginAgain();
            else if (roll < 67) cancelOne();
            else if (roll < 73) backKey();
            else if (roll < 79) backgroundForeground();
            else hostCall();
            heldInSight();
            // From 0 to 3 frames, so that several gestures can fall within the same frame.
            step(pick(4));
        }
        // Every finger ends, as the phone reports them, and the app is back in front.
        for (auto [id, at] : std::map<int, Vec2>(down_)) {
            // The loop walks a copy of down_, because touch erases each finger from the map as it
            // ends.
            const bool cancel = pick(4) == 0;
            note(fmt(cancel ? "cancel finger %.0f" : "up finger %.0f", id));
            touch(cancel ? TouchPhase::Cancelled : TouchPhase::Ended, at, id);
        }
        if (background_) {
            note("foreground");
            game_->foreground();
            background_ = false;
        }
    }

    // ---- the finishing player -------------------------------------------------------------

    // Plays on until the goal is reached; "" or what went wrong.
    std::string finish(const std::string& level) {
        // The limit runs from here, so neither the scripted part nor the burst uses up the
        // player's time.
        const long start = frame_;
        const long limit = start + long(kPlayLimit * kFps);
        while (monitor_.failure.empty()) {
            if (monitor_.goalReached()) {
                // The goal counts as reached when the change settles, and a sound left over from
                // the goal can be noticed only in frames after that. A failure in these 30 frames
                // is what gets returned.
                step(30);  // a few frames on the screen after the goal, for the sounds
                return monitor_.failure;
            }
            if (frame_ >= limit)
                return "the goal (" + goalText() + fmt(") was not reached in %.0f s of play; stuck on ", kPlayLimit) +
                       stuckOn();
            if (!alive()) {
                // The exit dialog was answered yes: the player starts the app again.
                note("the game ended; launched again");
                // The launch uses the same data folder, so the game comes back as a later launch
                // with its saved settings.
                launch();
                continue;
            }
            decide(level);
        }
        return monitor_.failure;
    }

    // Where the finishing player stands: the screen, and a station's step and need.
    std::string stuckOn() const {
        if (!alive() || !e2d::director().runningScene()) return "no screen";
        const json screen = currentScreen();
        std::string where = screen.value("class", "?");
        if (screen.contains("step")) where += " at step " + std::to_string(screen["step"].get<int>());
        if (screen.contains("need")) where += ", needing " + screen["need"].dump();
        else if (screen.contains("touches"))
            where += std::string(", touches ") + (screen["touches"].get<bool>() ? "on" : "off");
        return where;
    }

    // The running screen's dump, for a failure's report.
    std::string screenDump() const {
        return alive() && e2d::director().runningScene() ? currentScreen().dump() : std::string("{}");
    }

    std::string goalText() const { return monitor_.goal + " done, then " + monitor_.goalNext; }

private:
    static std::string tempDir() {
        char dir[] = "/tmp/hdk-chaos-XXXXXX";
        // mkdtemp writes the folder's name over the X's, which is why dir is an array of its own
        // and not a pointer to a literal.
        if (!mkdtemp(dir)) throw std::runtime_error("chaos: cannot make a data folder");
        return dir;
    }

    void launch() {
        // The monitor is reset before the game launches, because the launch itself asks for the
        // first scene; afterwards, the reset would wipe that request. The afterFrame call then
        // counts the first scene as arrived without a frame having run.
        monitor_.newProcess();
        game_->launch();
        monitor_.afterFrame();
        down_.clear();
        background_ = false;
    }

    bool alive() const { return game_->running() && !game_->ended(); }

    bool stopped(long stopAt) const { return stopAt >= 0 && frame_ >= stopAt; }

    void step(int n) {
        // Stops early when the game ends or a check fails, so callers must not assume that all n
        // frames were played.
        for (int i = 0; i < n && alive() && monitor_.failure.empty(); ++i) {
            game_->frame();
            // The number moves on after the frame, so a scene asked for during the very first
            // frame is recorded under 0, the count of frames finished before it.
            monitor_.frame = ++frame_;
            monitor_.afterFrame();
            if (each_) each_();
        }
    }

    void touch(TouchPhase p, Vec2 at, int id) {
        if (!alive()) return;
        // Points off the picture go as they are: a page keeps reporting a captured pointer
        // in its letterbox bars, and a phone a finger past the picture's edge.
        game_->touch(p, at, id);
        // Remembers where each unfinished finger was last, so the burst can end them all and a
        // gesture can pick one up again.
        if (p == TouchPhase::Began || p == TouchPhase::Moved) down_[id] = at;
        else down_.erase(id);
    }

    void host(const std::string& m, bool flag, const std::string& id, int index) {
        if (!alive()) return;
        if (m == "VideoDone") VideoDone();
        else if (m == "VideoFail") VideoFail();
        else if (m == "Pause") Pause();
        else if (m == "Resume") Resume();
        else if (m == "ScaleMyView") ScaleMyView(flag);
        else if (m == "alertDidDismiss") alertDidDismiss(id, index);
    }

    // Often on the item the station's step needs (on the move or not), else mostly on
    // something touchable, buttons first.
    Vec2 target() {
        if (pick(10) < 3)
            if (auto p = onNeededItem()) return *p;
        return onSomething();
    }
    // A point on the part in sight (only that can be touched) of the item the station's
    // step needs, if there is one.
    std::optional<Vec2> onNeededItem() {
        const StationScreen* st = runningStation();
        if (!st) return std::nullopt;
        const auto need = st->need();
        if (!need || !need->item) return std::nullopt;
        // The item's box is carried into screen coordinates through its parents and cut to the
        // picture: one reaching from x -30 to 70 is touched between 0 and 70. If nothing of it is
        // in sight, there is no point to give.
        const e2d::Node& n = *need->item;
        const e2d::Size s = n.contentSize();
        const e2d::Rect b = n.nodeToWorldTransform().apply(e2d::Rect(0, 0, s.width, s.height));
        const float x0 = std::max(b.minX(), 0.0f), x1 = std::min(b.maxX(), kScreen.maxX());
        const float y0 = std::max(b.minY(), 0.0f), y1 = std::min(b.maxY(), kScreen.maxY());
        if (x0 >= x1 || y0 >= y1) return std::nullopt;
        return inside({x0, y0, x1 - x0, y1 - y0});
    }
    void note(const std::string& s) { log_.push_back(fmt("%.3f ", seconds()) + s); }
    // Three ids for all gestures, so that a new one often lands on a finger that an earlier one
    // left down.
    int finger() { return pick(3); }

    void tapSomewhere() {
        const Vec2 p = target();
        const int id = finger();
        note(fmt("tap %.0f %.0f finger %.0f", p.x, p.y, id));
        touch(TouchPhase::Began, p, id);
        touch(TouchPhase::Ended, p, id);
    }

    void dragSomewhere() {
        const Vec2 from = target(), to = pick(2) ? target() : anywhere();
        const int id = finger(), moves = 2 + pick(11), frames = 2 + pick(29);
        const int end = pick(10);  // 0: left down, 1: cancelled, else lifted
        note(fmt("drag %.0f %.0f to %.0f %.0f", from.x, from.y, to.x, to.y) +
             fmt(", finger %.0f, %.0f moves over %.0f frames, ", id, moves, frames) +
             (end == 0   ? "held"
              : end == 1 ? "cancelled"
                         : "lifted"));
        slide(from, to, id, moves, frames);
        if (end == 1) touch(TouchPhase::Cancelled, to, id);
        else if (end > 1) touch(TouchPhase::Ended, to, id);
    }

    // A finger down at `from`, then `moves` even moves to `to` over `frames` frames.
    void slide(Vec2 from, Vec2 to, int id, int moves, int frames) {
        touch(TouchPhase::Began, from, id);
        int done = 0;
        for (int k = 1; k <= moves && alive(); ++k) {
            // Rounds down, unlike the script's drag: 3 moves over 10 frames step 3, 3 and 4
            // frames. With more moves than frames, some steps are 0 and several moves share a
            // frame. The finger is left down, and the caller decides how it ends.
            const int due = k * frames / moves;
            step(due - done);
            done = due;
            touch(TouchPhase::Moved, from + (to - from) * (float(k) / float(moves)), id);
        }
    }

    // A point off the picture: in a letterbox bar left or right, below or above it, or
    // past a corner; up to 400 points out.
    Vec2 offPicture() {
        const float out = uniform(1, 400);
        switch (pick(5)) {
            case 0: return {-out, uniform(-100, 740)};
            case 1: return {kScreen.maxX() + out, uniform(-100, 740)};
            case 2: return {uniform(-100, 1236), -out};
            case 3: return {uniform(-100, 1236), kScreen.maxY() + out};
            default: return {pick(2) ? -out : kScreen.maxX() + out, pick(2) ? -out : kScreen.maxY() + out};
        }
    }

    // A drag that leaves the picture and ends out there: cancelled (the page's captured
    // pointer lost, a system gesture), lifted, or left down for the burst's end; or one
    // that begins out there and comes in. Mostly it carries the step's item.
    void offThePicture() {
        const bool comesIn = pick(4) == 0;
        const std::optional<Vec2> item = pick(10) < 7 ? onNeededItem() : std::nullopt;
        const Vec2 out = offPicture(), in = item ? *item : target();
        const Vec2 from = comesIn ? out : in, to = comesIn ? in : out;
        const int id = finger(), moves = 1 + pick(8), frames = 1 + pick(20);
        const int end = pick(10);  // 0-4: cancelled, 5-8: lifted, 9: left down
        note(fmt("drag %.0f %.0f to %.0f %.0f", from.x, from.y, to.x, to.y) +
             fmt(" off the picture, finger %.0f, %.0f moves over %.0f frames, ", id, moves, frames) +
             (end < 5   ? "cancelled"
              : end < 9 ? "lifted"
                        : "held"));
        slide(from, to, id, moves, frames);
        step(pick(3));
        if (end < 5) touch(TouchPhase::Cancelled, to, id);
        else if (end < 9) touch(TouchPhase::Ended, to, id);
    }

    // Two or three fingers at once: they begin, move together, and end in any order; now
    // and then one begins again without having ended.
    void fingers() {
        const int n = 2 + pick(2), frames = 3 + pick(30);
        std::map<int, Vec2> at, dir;
        for (int id = 0; id < n; ++id) {
            at[id] = target();
            dir[id] = {uniform(-25, 25), uniform(-25, 25)};
            touch(TouchPhase::Began, at[id], id);
        }
        note(fmt("%.0f fingers for %.0f frames", n, frames));
        for (int f = 0; f < frames && alive() && !at.empty(); ++f) {
            step(1);
            // The iterator moves on by hand, because a finger that ends is erased inside the loop.
            for (auto it = at.begin(); it != at.end();) {
                const int id = it->first;
                it->second = it->second + dir[id];
                // Each frame a finger has 1 chance in 40 to be lifted, 1 to be cancelled and 1 to
                // begin again elsewhere; otherwise it moves on by its own steady step.
                const int r = pick(40);
                if (r == 0) {
                    note(fmt("finger %.0f lifted", id));
                    touch(TouchPhase::Ended, it->second, id);
                    it = at.erase(it);
                    continue;
                }
                if (r == 1) {
                    note(fmt("finger %.0f cancelled", id));
                    touch(TouchPhase::Cancelled, it->second, id);
                    it = at.erase(it);
                    continue;
                }
                if (r == 2) {
                    it->second = target();
                    note(fmt("finger %.0f begins again at %.0f %.0f", id, it->second.x, it->second.y));
                    touch(TouchPhase::Began, it->second, id);
                } else {
                    touch(TouchPhase::Moved, it->second, id);
                }
                ++it;
            }
        }
        // About one in three of the fingers left is not ended here and stays in down_, for later
        // gestures to run into or for the burst's end.
        for (auto [id, p] : at)
            if (pick(3)) touch(pick(4) ? TouchPhase::Ended : TouchPhase::Cancelled, p, id);
    }

    void beginAgain() {
        // Takes a finger that is already down if there is one and otherwise puts one down first,
        // so that the second Began comes without an end before it.
        const int id = down_.empty() ? finger() : down_.begin()->first;
        if (!down_.count(id)) touch(TouchPhase::Began, target(), id);
        step(pick(3));
        const Vec2 p = target();
        note(fmt("finger %.0f begins again at %.0f %.0f", id, p.x, p.y));
        touch(TouchPhase::Began, p, id);
        if (pick(2)) {
            step(1);
            touch(TouchPhase::Moved, target(), id);
        }
    }

    void cancelOne() {
        const int id = down_.empty() ? finger() : down_.begin()->first;
        const Vec2 p = down_.count(id) ? down_[id] : target();
        // With no finger down, one is begun first, so that the cancel has a touch to act on.
        if (!down_.count(id)) touch(TouchPhase::Began, p, id);
        step(pick(3));
        note(fmt("finger %.0f cancelled", id));
        touch(TouchPhase::Cancelled, p, id);
    }

    void backKey() {
        note("back key");
        game_->backKey();
    }

    void backgroundForeground() {
        note("background");
        game_->background();
        background_ = true;
        step(pick(61));
        // Three times in ten the app stays in the background and the next gestures reach it there;
        // background_ tells the burst to bring it back at its end.
        if (pick(10) < 7 && alive()) {
            note("foreground");
            game_->foreground();
            background_ = false;
        }
    }

    void hostCall() {
        switch (pick(10)) {
            case 0:
            case 1:
                note("host VideoDone");
                VideoDone();
                break;
            case 2:
                note("host VideoFail");
                VideoFail();
                break;
            case 3:
            case 4: {
                const int n = pick(61);
                note(fmt("host Pause, Resume %.0f frames later", n));
                Pause();
                step(n);
                // The game may have ended, or a check failed, in the frames between, so Resume is
                // called only if the game still runs.
                if (alive()) Resume();
                break;
            }
            case 5:
                note("host Resume");
                Resume();
                break;
            case 6:
                note("host ScaleMyView");
                ScaleMyView(pick(2) == 0);
                break;
            default: {
                static const char* junk[] = {"", "alert-0", "alert-999", "last"};
                const std::string last = game_->lastAlertId();
                // Two times in three the newest alert is answered, otherwise, or when none has
                // come up yet, one of the junk ids. Unlike in a script, "last" is sent here as it
                // stands and not replaced by the newest id.
                const std::string id = pick(3) && !last.empty() ? last : junk[pick(4)];
                const int index = std::array{-1, -2, 0, 1}[std::size_t(pick(4))];
                note("host alertDidDismiss \"" + id + "\" " + std::to_string(index));
                alertDidDismiss(id, index);
                // An answer that ended the game has to be judged at once, while the monitor still
                // holds the alerts and counts of this process; the next launch clears them.
                if (!alive()) monitor_.ended(id, index);
            }
        }
    }

    // One decision of the finishing player and its gesture.
    void decide(const std::string& level) {
        // The player goes by a dump of the screen taken anew for each decision. Each way through
        // here asks for at least one frame, so finish comes to its time limit even when nothing
        // the player does has an effect.
        e2d::Director& d = e2d::director();
        const e2d::Scene* scene = d.runningScene();
        // Nothing to decide while a scene change is asked for and not yet done.
        if (!scene || !d.events().isEnabled() || !monitor_.settled() || scene->children().empty()) return step(10);
        const json root = e2d::dumpOf(*scene);
        const json& screen = root["children"][0];
        const std::string cls = screen.value("class", "");
        if (cls == "MainScreen") {
            auto play = answering(screen, "Play icon.png");
            if (play && kScreen.contains(centre(*play))) tapAt(centre(*play));
            return step(30);
        }
        if (cls == "LevelScreen") {
            auto card = answering(screen, "LV_" + level + ".png");
            if (!card) return step(10);
            // A card is tapped when its centre keeps more than 150 points from both sides. One at
            // x 1200 is brought nearer by a finger moving from 1000 to 136, in nine moves of 96
            // points each.
            const float x = centre(*card).x;
            if (x > 150 && x < 986) {
                tapAt(centre(*card));
                return step(60);
            }
            // Along the strip a page at a time, held still before the finger lifts.
            const Vec2 from{x > 986 ? 1000.0f : 136.0f, 300}, to{x > 986 ? 136.0f : 1000.0f, 300};
            touch(TouchPhase::Began, from, 0);
            for (int k = 1; k <= 9; ++k) {
                step(1);
                touch(TouchPhase::Moved, from + (to - from) * (float(k) / 9), 0);
            }
            step(30);
            touch(TouchPhase::Ended, to, 0);
            return step(60);
        }
        if (!screen.contains("done")) return step(10);  // the loading screen
        // With done at 0 the station is still being played. 1 means the way on is the next button,
        // and other values mean home.
        if (const int done = screen["done"].get<int>()) {
            const std::string leave = done == 1 ? "next" : "home";
            const auto button = answering(screen, leave + ".png");
            const auto menu = answering(screen, "Menu.png");
            // Home answers once it is folded out from under the menu button.
            if (button && !(menu && menu->contains(centre(*button)))) lostAfter(leave);
            else if (!button && menu) tapAt(centre(*menu));  // folded in and inert: open the menu
            return step(40);
        }
        if (!screen.contains("need") || !screen["touches"].get<bool>()) return step(5);
        const json& need = screen["need"];
        const std::string way = need["way"];
        const e2d::Rect target = rectOf(need["target"]);
        if (way == "bite") {
            // Stays 10 points inside the target's edges, so that a bite does not just miss along
            // the border.
            tapAt(inside({target.minX() + 10, target.minY() + 10, target.size.width - 20, target.size.height - 20}));
            return step(4);
        }
        const e2d::Rect item = rectOf(need["item"]);
        // A sprite held by no finger follows the next one, wherever it begins.
        const bool held = screen["held"].get<bool>();
        inSight(screen);
        if (way == "tap") {
            if (kScreen.contains(centre(item))) tapAt(centre(item));  // a pulsing button is tapped all the same
            return step(4);
        }
        // Valid play takes an item once it is still; taking it on the move is the burst's part.
        if (!held && need["moving"].get<bool>()) return step(5);
        // A sprite already held follows a finger from anywhere, so the middle of the picture will
        // do; otherwise the drag has to begin on the item itself.
        const Vec2 from = held ? Vec2{568, 320} : centre(item), to = centre(target);
        touch(TouchPhase::Began, from, 0);
        for (int k = 1; k <= 12 && alive(); ++k) {
            step(1);
            touch(TouchPhase::Moved, from + (to - from) * (float(k) / 12), 0);
        }
        if (way == "stir")
            for (int k = 0; k < 300 && alive(); ++k) {
                step(1);
                // Goes round four points about the target, (-6, 4), (6, 4), (-6, -4) and (6, -4),
                // one a frame for 300 frames, or 5 s.
                touch(TouchPhase::Moved, to + Vec2{k % 2 ? 6.0f : -6.0f, k % 4 < 2 ? 4.0f : -4.0f}, 0);
            }
        step(1);
        // Lifts where the finger last was, which after stirring is not quite `to`.
        touch(TouchPhase::Ended, down_.count(0) ? down_[0] : to, 0);
        step(3);
    }

    // The item a station's step needs, at rest or held by no finger, must be in sight
    // while touches are on: else nothing on the picture can be taken.
    void inSight(const json& screen) {
        if (!screen.contains("need") || !screen["touches"].get<bool>()) return;
        const json& need = screen["need"];
        // An item on the move may be out of sight for a while, as when it slides in, so only one
        // at rest is judged.
        if (!need.contains("item") || need["moving"].get<bool>()) return;
        const e2d::Rect item = rectOf(need["item"]);
        // Both tests are needed: a box 200 wide with 30 off the left edge has its centre on screen
        // but just 0.85 of itself in sight, and fails.
        if (onScreen(item) >= 0.9f && kScreen.contains(centre(item))) return;
        monitor_.fail(screen.value("class", "") + ": the item of step " + std::to_string(screen["step"].get<int>()) +
                      (screen["held"].get<bool>() ? ", held by no finger," : "") +
                      fmt(" rests off screen at [%.0f %.0f %.0f %.0f]", item.minX(), item.minY(), item.size.width,
                          item.size.height));
    }

    // Between the burst's gestures: a sprite no finger holds any more is in sight.
    void heldInSight() {
        if (!alive() || !runningStation() || !monitor_.settled()) return;
        // Limited to held sprites, because the burst may strike at a time when the rest of the
        // station is still being set up.
        const json screen = currentScreen();
        if (screen.value("held", false)) inSight(screen);
    }

    void tapAt(Vec2 p) {
        touch(TouchPhase::Began, p, 0);
        touch(TouchPhase::Ended, p, 0);
    }

    // A panel button that answers was tapped: a scene change must be asked for soon.
    void lostAfter(const std::string& what) {
        // The caller found the button answering in this same frame and no frame has run since, so
        // the lookup below finds it again. If the game ends during the 180 frames, that is not
        // counted as a lost change.
        const int before = monitor_.requests;
        const long by = frame_ + 3 * kFps;
        tapAt(centre(*answering(currentScreen(), what + ".png")));
        while (frame_ < by && monitor_.requests == before && alive() && monitor_.failure.empty()) step(1);
        if (monitor_.requests == before && alive())
            monitor_.fail(what + " was tapped on " + monitor_.lastRequest +
                          " and no scene change came in 3 s (a scene change lost)");
    }

    json currentScreen() const { return e2d::dumpOf(*e2d::director().runningScene())["children"][0]; }

    std::string data_;
    Monitor monitor_;
    std::unique_ptr<GameDriver> game_;
    long frame_ = 0;
    std::map<int, Vec2> down_;
    bool background_ = false;
    std::function<void()> each_;
    std::vector<std::string> log_;
};

script::Script readScript(const std::string& file) {
    std::ifstream in(file);
    if (!in) throw std::runtime_error("chaos: cannot read " + file);
    return script::parse(in);
}

// Is the run at one of the target's moments?
bool inMoment(const Target& t, const Monitor& m) {
    // A screen is at its moment from the request for it until the next request, so a burst can
    // also strike during the transition. The panel instead needs a settled station whose done is
    // above 0.
    if (t.name != "SettingPenal") return m.lastRequest == t.name;
    const StationScreen* st = runningStation();
    return isStation(m.lastRequest) && st && st->done() > 0 && m.settled();
}

// ---- crash reports ------------------------------------------------------------------------

char g_where[160] = "";

void printWhere() {
    // Uses write on a text prepared beforehand, because formatted output may not be used in a
    // signal handler.
    if (*g_where) (void)!write(2, g_where, std::strlen(g_where));
}

extern "C" void onFatalSignal(int sig) {
    printWhere();
    // The default action is put back and the signal raised again, so the process still dies of it
    // and whoever started it sees the true cause.
    std::signal(sig, SIG_DFL);
    std::raise(sig);
}

}  // namespace
}  // namespace hdk::chaos

// Weak, so that the program links without a sanitizer too; the address is then null, which is
// tested before the call.
extern "C" void __sanitizer_set_death_callback(void (*)(void)) __attribute__((weak));

namespace hdk::chaos {

void reportCrashesAs(const std::string& target, std::uint64_t seed) {
    static bool installed = false;
    if (!installed) {
        for (int sig : {SIGSEGV, SIGABRT, SIGFPE, SIGBUS, SIGILL}) std::signal(sig, onFatalSignal);
        if (__sanitizer_set_death_callback) __sanitizer_set_death_callback(printWhere);
        installed = true;
    }
    // Runs before every seed, while the handlers are installed once. They print whatever g_where
    // holds at the time, so it names the run in progress.
    std::snprintf(g_where, sizeof g_where, "chaos: CRASHED on %s seed %llu; replay: hdk_chaos %s %llu\n",
                  target.c_str(), static_cast<unsigned long long>(seed), target.c_str(),
                  static_cast<unsigned long long>(seed));
}

const std::vector<Target>& targets() {
    // The list is built once and lives as long as the program, so the pointers findTarget gives
    // out stay good.
    static const std::vector<Target> t = [] {
        std::vector<Target> all;
        for (const RoutedStation& s : routedStations())
            all.push_back({s.name, "level" + std::to_string(s.level), s.level});
        all.insert(all.end(), {{"LoadingScreen", "level1", 1},
                               {"MainScreen", "level1", 1},
                               {"LevelScreen", "level3", 3},
                               {"SettingPenal", "level2", 2}});
        return all;
    }();
    return t;
}

const Target* findTarget(const std::string& name) {
    for (const Target& t : targets())
        if (t.name == name) return &t;
    return nullptr;
}

Player::Player(std::string assetDir, std::string scenarioDir)
    : assets_(std::move(assetDir)), scenarios_(std::move(scenarioDir)) {}

const Player::Path& Player::path(const Target& t) {
    auto it = paths_.find(t.name);
    if (it != paths_.end()) return it->second;
    Path& p = paths_[t.name];
    const script::Script s = readScript(scenarios_ + "/" + t.script + ".script");
    Run run(0, assets_);
    // The script is played to its end without a burst, and the callback looks at every frame.
    // Run's seed of 0 has no effect here, as playScript draws nothing at random.
    run.playScript(s, -1, [&] {
        if (!inMoment(t, run.monitor())) return;
        p.moments.push_back(run.frame());
        // The sliding frames are also among the moments; they are those at which the item the step
        // needs has an action running.
        if (const StationScreen* st = runningStation())
            if (auto need = st->need(); need && need->item && need->item->numberOfRunningActions() > 0)
                p.sliding.push_back(run.frame());
    });
    p.scenes = run.monitor().scenes;
    p.failure = run.monitor().failure;
    if (p.failure.empty() && p.moments.empty()) p.failure = t.script + " never comes to " + t.name;
    return p;
}

Result Player::run(const Target& t, std::uint64_t seed, bool withBurst) {
    // Set before the path is played, so that a crash in the scripted part is reported under this
    // target as well.
    reportCrashesAs(t.name, seed);
    Result r;
    // The path comes from an earlier replay of the same script. Its frame numbers fit this run
    // only as long as the game does the same on each replay.
    const Path& p = path(t);
    if (!p.failure.empty()) {
        r.failure = "the scripted path alone: " + p.failure;
        return r;
    }
    // A generator of its own chooses the moment, so this takes no draws from those that steer the
    // burst.
    std::mt19937_64 choose(seed ^ 0x9e3779b97f4a7c15ull);
    // Half the runs burst while the step's item slides, jumps or flies, where there is such a time.
    const auto& from = !p.sliding.empty() && choose() % 2 ? p.sliding : p.moments;
    const long moment = from[std::size_t(choose() % from.size())];

    Run run(seed, assets_);
    Monitor& m = run.monitor();
    // The goal: the target station, the station whose panel it is, or the first station
    // the path opens after the moment.
    const auto& chain = chains().at(t.level);
    std::string goal = isStation(t.name) ? t.name : "";
    for (const auto& [frame, name] : p.scenes) {
        // For a screen between stations, the first station asked for from the moment on is the
        // goal. For the panel the loop further down settles it: each station up to the moment
        // overwrites the one before, which leaves the latest.
        if (!goal.empty()) break;
        if (t.name == "SettingPenal" && frame > moment) break;
        if (isStation(name) && (t.name == "SettingPenal" || frame >= moment)) goal = name;
    }
    if (t.name == "SettingPenal") {
        // The station whose panel was up at the moment: the last one asked for before it.
        for (const auto& [frame, name] : p.scenes)
            if (frame <= moment && isStation(name)) goal = name;
    }
    // If the path opens no station after the moment, the level's first one is the goal.
    if (goal.empty()) goal = chain.front();
    m.goal = goal;
    const std::string after = nextStation(t.level, goal);
    // The last station of a level leads home, so there the screen to reach is the level selection.
    m.goalNext = after.empty() ? "LevelScreen" : after;

    try {
        const script::Script s = readScript(scenarios_ + "/" + t.script + ".script");
        run.playScript(s, moment);
        r.burstAt = run.seconds();
        // Without the burst the finishing player takes over straight from the script, which shows
        // whether a failure comes from the burst at all.
        if (m.failure.empty() && withBurst) run.burst();
        if (m.failure.empty()) m.fail(run.finish(std::to_string(t.level)));
    } catch (const std::exception& e) { m.fail(std::string("exception: ") + e.what()); }
    r.passed = m.failure.empty();
    r.failure = m.failure;
    r.endedAt = run.seconds();
    r.frames = run.frame();
    r.burst = run.log();
    // The dump is taken while the run is alive, since its destructor takes the game and the data
    // folder with it.
    if (!r.passed) r.screen = run.screenDump();
    return r;
}

}  // namespace hdk::chaos
