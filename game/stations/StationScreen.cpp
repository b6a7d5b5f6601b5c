#include "stations/StationScreen.hpp"

#include <algorithm>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include <e2d/debug.hpp>

#include "app/GameState.hpp"
#include "common/Helpers.hpp"
#include "screens/SettingPenal.hpp"

using namespace e2d;

namespace {
// The same distance brings a label in and pushes it out, so hintStart() has to lie 900 to the left
// of where the label is read.
constexpr Vec2 kHintSlide{900, 0};
constexpr const char* kTouchOnKey = "TouchOn";
constexpr const char* kHintKey = "HintLabelCome";
}  // namespace

bool StationScreen::init() {
    // Back key: the station's own handler does nothing; the menu panel answers it.
    keyListener_ = KeyListener::create();
    keyListener_->onReleased = [](KeyCode) {};
    addKeyListener(keyListener_);
    DisableKeyBack();
    scheduleOnce([this] { EnabledKeyBack(); }, 1.0f, "EnabledKeyBack");

    // The station claims every touch; its rules see one finger at a time. While one
    // finger drags, other fingers are claimed and located but change nothing: the held
    // sprite keeps its saved place, and lifting them neither lets go of it nor silences
    // its looping sound. A cancelled holding finger lets go as a lifted one does, so an
    // item carried off the picture (into a letterbox, under a system gesture) comes back
    // in reach; it ends no step and logs no touch end. If the holder's end fell into a
    // time with touches off, the next finger takes over the held sprite, so a drag can
    // always be finished.
    touchListener_ = TouchListener::create();
    touchListener_->onBegan = [this](const Touch& t) {
        locate(t);
        if (dragging_ && holderDown_) return true;
        activeTouch_ = t.id;
        holderDown_ = true;
        if (!dragging_) onTouchBegan();
        return true;
    };
    touchListener_->onMoved = [this](const Touch& t) {
        locate(t);
        if (dragging_ && t.id != activeTouch_) return;
        onTouchMoved();
    };
    touchListener_->onEnded = [this](const Touch& t) {
        locate(t);
        bool holder = !dragging_ || t.id == activeTouch_;
        if (holder) {
            holderDown_ = false;
            stopLoopSound();
        }
        debugLogf("Vec2(%.0f,%.0f)", double(touchPoint_.x), double(touchPoint_.y));
        if (holder) onTouchEnded();
    };
    touchListener_->onCancelled = [this](const Touch& t) {
        if (t.id != activeTouch_ || !holderDown_) return;
        holderDown_ = false;
        if (!dragging_) return;
        stopLoopSound();
        onTouchEnded();  // at the last point it moved to: where it was cancelled may be anywhere
    };
    addTouchListener(touchListener_);
    director().events().setEnabled(true);

    auto panel = SettingPenal::create();
    if (!panel) return false;
    Setting = panel.get();
    addChild(panel, 20);

    auto bg = Sprite::create(backgroundPicture());
    bg->setPosition(568, 320);
    addChild(bg);
    background_ = bg.get();

    create_playarea();
    return true;
}

void StationScreen::usualStart(int firstStep, std::optional<Vec2> handAt) {
    Touch_Method(1.5f);
    after(this, 1.2f, [this, firstStep] {
        const StepRow& first = row(firstStep);
        setStep(firstStep);
        HintLabelCome(first.hint);
        if (first.entry) commonEntryEffect(first.entry, first.from);
    });
    if (handAt) makeHandIndicator(*handAt);
}

void StationScreen::setSteps(std::vector<StepRow> rows) {
    // Two rows of one step, or two texts for one hint, are a slip in the station's table.
    auto slip = [this](const std::string& what) { throw std::logic_error(std::string(className()) + ": " + what); };
    rows_ = std::move(rows);
    hints_.clear();
    for (const StepRow& r : rows_) {
        if (r.step != kNoStep && rowOf(r.step) != &r) slip("two rows for step " + std::to_string(r.step));
        if (!r.text) continue;
        if (!hints_.emplace(r.hint, r.text).second) slip("two texts for hint " + std::to_string(r.hint));
    }
}

const StationScreen::StepRow* StationScreen::rowOf(int s) const {
    if (s == kNoStep) return nullptr;
    for (const StepRow& r : rows_)
        if (r.step == s) return &r;
    return nullptr;
}

const StationScreen::StepRow& StationScreen::row(int s) const {
    // Only a station's own code names a step; one it has no row for is a slip in it.
    const StepRow* r = rowOf(s);
    if (!r) throw std::logic_error(std::string(className()) + " has no row for step " + std::to_string(s));
    return *r;
}

void StationScreen::advance(int s) {
    const StepRow& next = row(s);
    setStep(s);
    HintLabelCome(next.hint);
    if (next.entry) commonEntryEffect(next.entry, next.from);
    if (next.touches.after) Touch_Method(*next.touches.after);
    if (next.touches.now) TouchOn();
}

std::optional<StationScreen::Need> StationScreen::need() const {
    const StepRow* r = rowOf(step_);
    if (done() || !r || !r->item) return std::nullopt;
    const Node* item = r->item();
    if (!item) return std::nullopt;
    return Need{r->way, item, r->target};
}

void StationScreen::makeHandIndicator(Vec2 at) {
    handIndicator_ = createSprite(this, "round_indication.png", at, 10, 1, 1);
    handIndicator_->runAction(repeatForever(rotateBy(1.5f, 360)));
    handIndicator_->setVisible(false);
}

void StationScreen::HintLabelCome(int n) {
    const auto& table = hints_;
    auto it = table.find(n);
    std::string text = it != table.end() ? it->second : "Good Job";

    auto makeLabel = [this, text] {
        Label* label = createLable(this, text, hintStart());
        label->runAction(easeBackInOut(moveBy(0.8f, kHintSlide + Vec2(0, hintLift()))));
        hintLabel_ = label;
        hintLeaving_ = false;
    };

    Label* shown = hintLabel_.get();
    if (!shown) {
        unschedule(kHintKey);
        makeLabel();
        return;
    }
    // Push the shown label off to the right once; a second hint within the 1.1 s only
    // replaces the text that comes next, so just the latest hint ends up on screen.
    if (!hintLeaving_) {
        shown->runAction(seq(delay(0.1f), easeBackInOut(moveBy(1.0f, kHintSlide)), removeSelf()));
        hintLeaving_ = true;
    }
    scheduleOnce(makeLabel, 1.1f, kHintKey);
}

// Touches go off now and come back after `t` seconds. An earlier timer is cancelled first, so it
// cannot switch them on in the middle of a newer wait.
void StationScreen::Touch_Method(float t) {
    TouchOff();
    unschedule(kTouchOnKey);
    scheduleOnce([this] { TouchOn(); }, t, kTouchOnKey);
}

void StationScreen::TouchOn() { touchListener_->setEnabled(true); }
void StationScreen::TouchOff() {
    // A listener that is off hears nothing more of the touches it holds.
    touchListener_->setEnabled(false);
    // If this stayed true during a drag, onBegan would turn away each new finger and the held
    // sprite could not be taken over.
    holderDown_ = false;
}
void StationScreen::EnabledKeyBack() { keyListener_->setEnabled(true); }
void StationScreen::DisableKeyBack() { keyListener_->setEnabled(false); }

void StationScreen::onTouchBegan() {
    carried_ = nullptr;
    if (const StepRow* rule = rowOf(step_); rule && rule->take) carried_ = rule->take();
}

void StationScreen::onTouchMoved() {
    const StepRow* rule = rowOf(step_);
    if (!dragging_ || !rule || !carried_) return;
    if (rule->moved) {
        rule->moved();
        return;
    }
    follow(carried_);
    if (!reaches(carried_, rule->target) || (rule->ready && !rule->ready())) return;
    dragDone();
    if (rule->reached) rule->reached();
}

void StationScreen::onTouchEnded() {
    const StepRow* rule = rowOf(step_);
    if (!dragging_ || !rule || !carried_) return;
    if (rule->released) rule->released();
    else if (rule->upright) dropBackUpright(carried_, rule->letGo);
    else dropBack(carried_, rule->letGo);
}

void StationScreen::locate(const Touch& t) { touchPoint_ = convertTouchToNodeSpace(t); }

void StationScreen::take(Node* n, Vec2 from) {
    // Read before the actions are stopped. An item caught while sliding in has its saved place
    // halfway along, and this is where it still has to go after returning there.
    entryRest_ = entryEnd(n);
    n->stopAllActions();
    dragging_ = true;
    savedPosition_ = from;
}

void StationScreen::pickUp(Node* n, bool tapSound) {
    take(n, n->position());
    if (tapSound) TapSound();
    follow(n);
}

// Fits a take rule, since a miss gives null. Dropping back does not lower the item again; the
// rule's letGo has to do that if it matters.
Node* StationScreen::pickUpRaised(Sprite* item) {
    if (!hits(item)) return nullptr;
    pickUp(item);
    item->setLocalZOrder(5);
    return item;
}

// Passes a null tool through, so a pick-up can be handed in directly. The hand must have been made
// before, by usualStart() with a place or by makeHandIndicator().
Node* StationScreen::beginStir(Node* tool) {
    if (!tool) return nullptr;
    handIndicator_->setVisible(true);
    startLoopSound("SpoomMix.mp3");
    return tool;
}

// Touches stay off for the 0.5 s of the jump, and `restore` runs on landing. An item caught while
// sliding in then moves on to its rest place for another 0.5 s, with touches back on.
void StationScreen::dropBack(Node* n, std::function<void()> restore) {
    dragging_ = false;
    Touch_Method(0.5f);
    std::vector<ActionPtr> back{easeInOut(jumpTo(0.5f, savedPosition_, 80, 1), 0.5f), call([restore] {
                                    if (restore) restore();
                                })};
    if (entryRest_) back.push_back(restOfEntry());
    n->runAction(seq(std::move(back)));
}

// Here `restore` waits for all of goHome(), including the rest of an interrupted entry: 1.0 s
// instead of 0.5 s in that case.
void StationScreen::dropBackUpright(Node* n, std::function<void()> restore) {
    dragging_ = false;
    Touch_Method(0.5f);
    n->runAction(seq(goHome(), call([restore] {
                         if (restore) restore();
                     })));
}

// The places are read when the action is built, not when it runs, so a later pick-up does not
// redirect it.
ActionPtr StationScreen::goHome() const {
    auto home = spawn(rotateTo(0.5f, 0), easeInOut(jumpTo(0.5f, savedPosition_, 80, 1), 0.5f));
    return entryRest_ ? seq(home, restOfEntry()) : home;
}

// Callers check entryRest_ first; it is read here without a test.
ActionPtr StationScreen::restOfEntry() const { return easeInOut(moveTo(0.5f, *entryRest_), 2); }

void StationScreen::land(Node* n, Vec2 rest, float height, std::function<void()> next, float seconds) {
    n->runAction(seq(jumpTo(seconds, rest, height, 1), call([next] {
                         if (next) next();
                     })));
}

// Ends the loop of startLoopSound() only; loops begun directly with playLoop(), as in pour(), go
// on. An id of 0 means none was started.
void StationScreen::stopLoopSound() {
    if (loopSoundId_ == 0) return;
    director().audio().stopEffect(loopSoundId_);
    std::erase(loops_, loopSoundId_);
}

void StationScreen::startLoopSound(const std::string& file) { loopSoundId_ = playLoop(file); }

// Each id is remembered in loops_ so that onExit() can stop loops still running.
unsigned StationScreen::playLoop(const std::string& file) {
    loops_.push_back(director().audio().playEffect(file, true));
    return loops_.back();
}

void StationScreen::stopAllEffects() {
    director().audio().stopAllEffects();
    loops_.clear();
}

void StationScreen::onExit() {
    // Left mid-pour or mid-stir: its sounds go with it, not on into the next screens.
    for (unsigned id : loops_) director().audio().stopEffect(id);
    loops_.clear();
}

namespace {
Ptr<ParticleSystem> particlesOn(Node* parent, const std::string& file, Vec2 pos, int z) {
    auto ps = ParticleSystem::create(file);
    ps->setPosition(pos);
    parent->addChild(ps, z);
    return ps;
}
}  // namespace

// Handed out weakly, because the effect may remove itself when its particles run out.
Weak<ParticleSystem> StationScreen::addParticles(Node* parent, const std::string& file, Vec2 pos, int z) {
    return particlesOn(parent, file, pos, z);
}

ParticleSystem* StationScreen::addEmitter(Node* parent, const std::string& file, Vec2 pos, int z) {
    auto ps = particlesOn(parent, file, pos, z);
    // Kept on its parent after it stops, so it can be restarted again and again, as the salt
    // shower is.
    ps->setAutoRemoveOnFinish(false);
    return ps.get();
}

// Gives loose steps, so a station can put its own before or after them in one sequence for `item`.
// The delay equals the growth of `fill`, which the station must have scaled down beforehand.
// `item` and `fill` have to live until the steps end.
std::vector<ActionPtr> StationScreen::pour(Sprite* item, const Pour& p, Node* fill,
                                           std::function<void(Weak<ParticleSystem>)> started,
                                           std::function<void()> ended) {
    return {spawn(jumpTo(p.seconds, p.at, p.height, 1), rotateTo(p.seconds, p.tilt)),
            call([this, item, p, fill, started] {
                playLoop(p.sound);
                Weak<ParticleSystem> stream = addParticles(item, p.particles, p.nozzle);
                stream->setRotation(80);
                fill->runAction(scaleTo(p.pourFor, 1));
                if (started) started(stream);
            }),
            delay(p.pourFor), call([this, ended] {
                // Silences all effects, not just the sound of this pour.
                stopAllEffects();
                if (ended) ended();
            })};
}

ParticleSystem* StationScreen::addSaltShower(Node* shaker) {
    ParticleSystem* shower = addEmitter(shaker, "R8_saltPar.plist", {56, 165});
    shower->setRotation(130);
    shower->stopSystem();
    return shower;
}

std::vector<ActionPtr> StationScreen::saltShake(Vec2 over, ParticleSystem* shower, Node* fallen,
                                                std::function<void()> then) {
    // Starts at this call, not with the returned steps, so those should be run at once. The wait
    // covers the 0.5 s jump; the salt is fully visible at 2.0 s, shortly before the shaking ends
    // at 0.5 + 2 × 0.9 = 2.3 s.
    fallen->runAction(seq(delay(0.5f), fadeTo(1.5f, 255)));
    auto saltOn = [shower] {
        playSound("SaltSound.mp3");
        shower->resetSystem();
    };
    auto saltOff = [this, shower] {
        shower->stopSystem();
        stopAllEffects();
    };
    auto shake = seq(moveTo(0.3f, over), call(saltOn), moveTo(0.3f, over + Vec2(10, 20)), call(saltOff),
                     moveTo(0.3f, over - Vec2(10, 20)), call(saltOn));
    // Each shake ends with the salt on, so the last step has to turn it off before `then` runs.
    return {spawn(jumpTo(0.5f, over, 200, 1), rotateTo(0.5f, -130)), repeat(shake, 2), call([saltOff, then] {
                saltOff();
                if (then) then();
            })};
}

void StationScreen::starSuccess(Node* on, float globalZ) {
    playSound("particle 1.mp3");
    Size s = on->contentSize();
    addParticles(on, "starSuccess.plist", {s.width / 2, s.height / 2})->setGlobalZOrder(globalZ);
}

RenderTexture* StationScreen::takeSnapshot(Node* subject, const Rect& food) {
    food_ = food;
    Size win = director().designSize();
    auto rt = RenderTexture::create(int(win.width), int(win.height));
    rt->setPosition(win.width / 2, win.height / 2);
    addChild(rt, 20);
    rt->begin(Color4F{0, 0, 0, 0});
    rt->drawNode(*subject);
    rt->end();
    snapshot_ = rt.get();
    return snapshot_;
}

namespace {
// Along one axis: the bite's centres, the touch's first. A bite whose box (c ± half) comes
// within half a bite of an end of the food's [lo, hi] takes that end along, stepping on
// past it half a bite at a time: what it would leave there is a sliver of crust and
// outline, not a piece of hot dog.
std::vector<float> biteCentres(float c, float half, float lo, float hi) {
    std::vector<float> at{c};
    if (c + half > hi - half && c - half < hi)
        for (float p = c + half; p - half < hi + half / 4; p += half) at.push_back(p);
    if (c - half < lo + half && c + half > lo)
        for (float p = c - half; p + half > lo - half / 4; p -= half) at.push_back(p);
    return at;
}

void unite(Rect& box, const Node& n) {
    if (!n.isVisible()) return;
    const Size s = n.contentSize();
    if (s.width > 0 && s.height > 0) {
        const Rect b = n.nodeToWorldTransform().apply(Rect(0, 0, s.width, s.height));
        if (box.size.width <= 0) {
            box = b;
        } else {
            const float x0 = std::min(box.minX(), b.minX()), y0 = std::min(box.minY(), b.minY());
            box = Rect(x0, y0, std::max(box.maxX(), b.maxX()) - x0, std::max(box.maxY(), b.maxY()) - y0);
        }
    }
    for (const auto& c : n.children()) unite(box, *c);
}
}  // namespace

Rect StationScreen::drawnBox(std::initializer_list<const Node*> nodes) {
    Rect box;
    for (const Node* n : nodes) unite(box, *n);
    return box;
}

void StationScreen::biteAt(Vec2 at) {
    if (!snapshot_) return;
    // Where the bite picture is opaque the snapshot becomes transparent, and the plate
    // below shows through.
    auto bite = Sprite::create("eating.png");
    const Size s = bite->contentSize();
    std::vector<float> xs{at.x}, ys{at.y};
    if (food_.intersects(Rect(at.x - s.width / 2, at.y - s.height / 2, s.width, s.height))) {
        xs = biteCentres(at.x, s.width / 2, food_.minX(), food_.maxX());
        ys = biteCentres(at.y, s.height / 2, food_.minY(), food_.maxY());
    }
    snapshot_->begin();
    for (float y : ys)
        for (float x : xs) {
            // One sprite per place: the snapshot draws what it was given when it ends.
            if (!bite) bite = Sprite::create("eating.png");
            bite->setBlendFunc(BlendFunc::erase());
            bite->setPosition(x, y);
            snapshot_->drawNode(*bite);
            bite = nullptr;
        }
    snapshot_->end();
}

// A bite outside the zone still cuts the picture but is not counted. Comparing for exactly eight
// makes the finish happen once: the ninth bite gives false again.
bool StationScreen::eat(const Rect& zone) {
    constexpr int kBitesToFinish = 8;
    biteAt(touchPoint_);
    if (!zone.contains(touchPoint_)) return false;
    playSound("eat.mp3");
    if (++bites_ != kBitesToFinish) return false;
    phaseDone();
    return true;
}

void StationScreen::viewDone() {
    // Recorded even without a menu panel, so dump() can tell 1 here from 2 in phaseDone().
    done_ = 1;
    if (Setting) Setting->ViewDone();
}

void StationScreen::phaseDone() {
    done_ = 2;
    if (Setting) Setting->PhaseDone();
}

namespace {
nlohmann::json worldBox(const Node& n) {
    const Size s = n.contentSize();
    const Rect b = n.nodeToWorldTransform().apply(Rect(0, 0, s.width, s.height));
    return {b.origin.x, b.origin.y, b.size.width, b.size.height};
}

// Something moves the node: an action of its own or of a parent below the station.
bool moving(const Node* n, const Node* station) {
    // Stops below the station, whose own actions do not move the item relative to it.
    for (; n && n != station; n = n->parent())
        if (n->numberOfRunningActions() > 0) return true;
    return false;
}
}  // namespace

void StationScreen::dump(NodeDump& into) const {
    Layer::dump(into);
    nlohmann::json& out = into.fields;
    out["step"] = step_;
    out["touches"] = touchesOn();
    out["done"] = done_;
    out["held"] = dragging_ && !holderDown_;
    const std::optional<Need> n = need();
    if (!n) return;
    static constexpr const char* kWays[] = {"drag", "tap", "stir", "bite"};
    nlohmann::json j{{"way", kWays[int(n->way)]}};
    const Rect t = nodeToWorldTransform().apply(n->target);
    j["target"] = {t.origin.x, t.origin.y, t.size.width, t.size.height};
    if (n->item) {
        j["item"] = worldBox(*n->item);
        j["moving"] = moving(n->item, this);
    }
    out["need"] = std::move(j);
}
