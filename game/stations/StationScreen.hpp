// The skeleton every station screen shares: creation order, menu panel, background,
// hint label, touch gating, locating touches, hit and reach tests, the drag convention,
// the touch-end preamble and the completion hand-off. A station adds only its own
// sprite table, one row per step (setSteps) and the animations of its steps.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <e2d/e2d.hpp>

#include "common/Helpers.hpp"
#include "screens/SceneRegistry.hpp"
#include "screens/Screen.hpp"

// How a bottle, bag or jug pours: it jumps `height` high to `at` in `seconds`, turning to
// `tilt` degrees; its stream of `particles` leaves `nozzle` (on the item) with `sound`
// looping, for `pourFor` seconds.
struct Pour {
    e2d::Vec2 at;
    float seconds, height, tilt;
    const char* sound;
    const char* particles;
    e2d::Vec2 nozzle;
    float pourFor;
};
// The oil bottle over the pan, the same on both frying stations.
inline constexpr Pour kOilPour{{446, 506}, 1.0f, 100, -70, "pour_milk.mp3", "oil.plist", {58, 249}, 2.5f};

class StationScreen : public e2d::Layer {
public:
    using HintTable = std::map<int, std::string>;

    void HintLabelCome(int n);
    void Touch_Method(float t);
    void TouchOn();
    void TouchOff();
    void EnabledKeyBack();
    void DisableKeyBack();

    // Station state, read by tests and dumps.
    int step() const { return step_; }
    bool isDragging() const { return dragging_; }
    e2d::Vec2 touchPoint() const { return touchPoint_; }
    e2d::Label* hintLabel() const { return hintLabel_.get(); }
    const HintTable& hintTable() const { return hints_; }
    bool touchesOn() const { return touchListener_ && touchListener_->isEnabled(); }

    // What the current step asks of the player: an item to drag onto a target, to tap, to
    // stir with over the target, or bites inside it. None while the station plays its own
    // animation or is done. A finishing player (and anyone reading a dump) goes by this.
    struct Need {
        enum class Way { Drag, Tap, Stir, Bite };
        Way way = Way::Drag;
        const e2d::Node* item = nullptr;  // null for bites
        e2d::Rect target;                 // in the station's space
    };
    // By default the row of the step says; a station whose steps ask for more overrides it.
    virtual std::optional<Need> need() const;
    // 0 while playing, 1 after viewDone(), 2 after phaseDone().
    int done() const { return done_; }
    // Adds the station's state to the layer's dump: "step", "touches", "done", "need", and
    // "held" while a sprite is held by no finger (the next one takes it over).
    void dump(e2d::NodeDump& into) const override;

protected:
    StationScreen() = default;

    // Runs the shared creation steps and then create_playarea(). False when the layer
    // could not be set up (the factory then yields no screen).
    bool init();

    // ---- what each station supplies ---------------------------------------------------
    virtual const char* backgroundPicture() const { return "IScreen3BG.png"; }
    // Where hint labels are made; they slide 900 points to the right from there, rising by
    // hintLift() on the way where the line they are made on would cross a picture.
    virtual e2d::Vec2 hintStart() const { return {-11, 570}; }
    virtual float hintLift() const { return 0; }
    // Makes the station's sprites, then its steps (setSteps), then starts the first one.
    virtual void create_playarea() = 0;
    // Touch rules of the station; touchPoint() already holds the touch, in screen space.
    // By default they run the rows' rules below; a station with rules of another shape
    // overrides them.
    virtual void onTouchBegan();
    virtual void onTouchMoved();
    virtual void onTouchEnded();  // called after the touch-end preamble

    // ---- the recipe as one table of steps -------------------------------------------
    // How touches come back as advance() begins a step: Touch_Method(after) when given,
    // then TouchOn() when `now`. By default they stay as they are (an animation or the
    // usual start brings them back).
    struct Touches {
        std::optional<float> after;
        bool now = false;
    };
    // A step value no step takes: the row of a hint announced while the step stays (the
    // stove switched off after the last stir, the eating).
    static constexpr int kNoStep = -1;
    // One row per step of the recipe. From the rows come the hint table, need() and the
    // touch rules; advance() begins a step by its row.
    //
    // Its rule, as the skeleton runs it: a touch begins and `take` picks the step's item
    // up (with take() or pickUp()) and returns it, or returns null when the touch takes
    // nothing (a step of taps acts there). Each move brings the item along; the move that
    // makes its box meet `target`, while `ready` (when given) allows, ends the drag with
    // touches off and runs `reached`, which animates the step and brings touches back
    // when the next step may begin. A let-go short of the target jumps the item back
    // (turning it upright on the way when `upright`: a tipped bottle), then runs `letGo`
    // (when given). A step whose drag is not a bringing gives `moved` and `released`:
    // each move of the drag runs `moved` instead of bringing the item to the target (a
    // stir counts, a knife is pulled; it calls follow() itself when the item goes along),
    // and a let-go runs `released` instead of the jump back.
    struct StepRow {
        int step = kNoStep;          // the value step() holds while the step is due
        int hint = 0;                // its number for HintLabelCome
        const char* text = nullptr;  // and the text that shows
        // What need() says the step asks for: `item` (asked each time, as a drag may hold
        // a stand-in; null when nothing is due) brought onto `target` the `way` it goes.
        Need::Way way = Need::Way::Drag;
        std::function<const e2d::Node*()> item;
        e2d::Rect target;
        std::function<e2d::Node*()> take;
        std::function<void()> reached;
        std::function<void()> letGo;
        std::function<bool()> ready;
        bool upright = false;
        std::function<void()> moved;
        std::function<void()> released;
        // What advance() does after setting the step and showing its hint: `entry` slides
        // in from the side it was sent to, then touches come back as `touches` says.
        e2d::Node* entry = nullptr;
        Side from = Side::Right;
        Touches touches;
    };
    // The station's steps; a step without a row ignores touches and asks for nothing.
    void setSteps(std::vector<StepRow> rows);
    // The step begins: step() becomes `s`, its hint shows, its entry slides in and touches
    // come back as its row says.
    void advance(int s);
    // Only the hint of step `s`, for a step announced before it begins.
    void announce(int s) { HintLabelCome(row(s).hint); }
    // The item a row asks for: always `n`.
    static std::function<const e2d::Node*()> always(const e2d::Node* n) {
        return [n] { return n; };
    }

    // ---- the usual end of create_playarea -------------------------------------------
    // Touches come on after 1.5 s; after 1.2 s `firstStep` begins as advance() begins it,
    // its touches left to this. With `handAt`, the turning hand indicator is made last,
    // hidden.
    void usualStart(int firstStep, std::optional<e2d::Vec2> handAt = std::nullopt);

    // The turning hand indicator that shows where to stir, made hidden.
    void makeHandIndicator(e2d::Vec2 at);

    // ---- shared rules -----------------------------------------------------------------
    bool hits(const e2d::Node* n) const { return n && n->boundingBox().contains(touchPoint_); }
    // Touch point in the space of `n`'s children (for sprites placed on a parent sprite).
    e2d::Vec2 touchIn(const e2d::Node* n) const { return n->convertToNodeSpace(convertToWorldSpace(touchPoint_)); }
    static bool reaches(const e2d::Node* n, const e2d::Rect& target) {
        return n && n->boundingBox().intersects(target);
    }

    // Drag convention: take (a drag of `n` begins; a let-go returns it to `from`), pick up
    // (takes the sprite from where it stands and moves it to the touch), follow the touch,
    // and the jump back when let go short of the target. Taking stops whatever moves the
    // sprite (an entry or exit slide, a wobble, a jump), so it stays under the finger and
    // goes back exactly where it was taken. An entry slide cut short then finishes: back
    // there, the item slides on to where its entry would have ended (0.5 s), so an item
    // taken at the screen's edge does not stay half off it.
    void take(e2d::Node* n, e2d::Vec2 from);
    void pickUp(e2d::Node* n, bool tapSound = true);
    // Picks `item` up when the touch hits it, raised above what it is carried over; null
    // when missed.
    e2d::Node* pickUpRaised(e2d::Sprite* item);
    // A stirring tool taken (or null, passed on): the turning hand shows where to stir and
    // the stir's loop starts.
    e2d::Node* beginStir(e2d::Node* tool);
    void follow(e2d::Node* n) const { n->setPosition(touchIn(n->parent())); }
    void dropBack(e2d::Node* n, std::function<void()> restore = {});
    // The same for an item let go tipped over (a sauce bottle): it turns upright on the way.
    void dropBackUpright(e2d::Node* n, std::function<void()> restore = {});
    // Turns upright while it makes the eased jump back to the saved position (0.5 s), then
    // finishes an entry the take cut short.
    e2d::ActionPtr goHome() const;
    // Lands a dragged sprite on its resting place and runs `next` after the jump.
    void land(e2d::Node* n, e2d::Vec2 rest, float height, std::function<void()> next, float seconds = 0.5f);

    void setStep(int s) { step_ = s; }
    void setDragging(bool d) { dragging_ = d; }
    // The dragged item has arrived: no drag any more, and touches off until the step's
    // animation turns them on.
    void dragDone() {
        setDragging(false);
        TouchOff();
    }
    void stopLoopSound();
    void startLoopSound(const std::string& file);  // keeps its id as the looping sound id
    // Every looping sound a station plays goes through playLoop: whichever of them is
    // still playing when the station is left (back key, home, any scene change) stops then.
    unsigned playLoop(const std::string& file);
    void stopAllEffects();  // every effect, the station's loops among them
    e2d::Vec2 savedPosition() const { return savedPosition_; }

    // A particle system from `file` added to `parent` at `pos` (z-order 1000 by default).
    // A burst whose description ends removes itself, so it is only handed out weakly.
    static e2d::Weak<e2d::ParticleSystem> addParticles(e2d::Node* parent, const std::string& file, e2d::Vec2 pos,
                                                       int z = 1000);
    // The same for a system the station stops and starts again (a shower, a sizzle): it
    // never removes itself, so it lives as long as its parent and may be kept plainly.
    static e2d::ParticleSystem* addEmitter(e2d::Node* parent, const std::string& file, e2d::Vec2 pos, int z = 1000);
    // The steps of a pour: the item goes over and tips, its stream and sound start (the
    // stream goes to `started`) and `fill` grows to full size while it pours; then every
    // effect stops and `ended` runs. A station adds what the item does next.
    std::vector<e2d::ActionPtr> pour(e2d::Sprite* item, const Pour& p, e2d::Node* fill,
                                     std::function<void(e2d::Weak<e2d::ParticleSystem>)> started,
                                     std::function<void()> ended);

    // The salt shaker's shower on its spout, made stopped.
    static e2d::ParticleSystem* addSaltShower(e2d::Node* shaker);
    // The steps of a salting: the shaker jumps to `over` tipped over and shakes twice, salt
    // falling from `shower` with "SaltSound.mp3" on the first and last stroke of each
    // shake, while `fallen` (the salt in the pan or bowl) fades in. They end with the salt
    // stopped, every effect silent and `then` run; a station adds what the shaker does next.
    std::vector<e2d::ActionPtr> saltShake(e2d::Vec2 over, e2d::ParticleSystem* shower, e2d::Node* fallen,
                                          std::function<void()> then);

    // The small success burst: "particle 1.mp3" and "starSuccess.plist" at the centre of `on`.
    static void starSuccess(e2d::Node* on, float globalZ = 0);

    // Eating: a snapshot of `subject` (drawn with its children) the size of the window,
    // at z-order 20 over the screen, into which bites are cut. `food` is where the hot dog
    // lies in it (screen coordinates; drawnBox() of its parts).
    e2d::RenderTexture* takeSnapshot(e2d::Node* subject, const e2d::Rect& food);
    // Cuts one bite-shaped hole into the snapshot at `at` (screen coordinates). A bite that
    // comes near an edge of the food takes that edge along, so no thin strip of its outline
    // is left lying on the plate.
    void biteAt(e2d::Vec2 at);
    // The box on screen of what the nodes draw: each with its shown children.
    static e2d::Rect drawnBox(std::initializer_list<const e2d::Node*> nodes);
    // A bite at the touch point. Only bites inside `zone` play "eat.mp3" and count; the
    // eighth counted one finishes the level (phaseDone) and returns true.
    bool eat(const e2d::Rect& zone);
    int bites() const { return bites_; }

    // Completion hand-off through the menu panel.
    void viewDone();
    void phaseDone();

    e2d::Sprite* background_ = nullptr;
    e2d::Sprite* handIndicator_ = nullptr;
    unsigned loopSoundId_ = 0;

private:
    void locate(const e2d::Touch& t);
    // From where a cut entry was taken on to where it would have ended.
    e2d::ActionPtr restOfEntry() const;
    void onExit() override;

    const StepRow* rowOf(int s) const;  // null when the station has none
    const StepRow& row(int s) const;    // one the station's own code names: it has it

    e2d::Vec2 touchPoint_;
    e2d::Vec2 savedPosition_;
    std::optional<e2d::Vec2> entryRest_;  // where the entry the take cut short would have ended
    std::vector<StepRow> rows_;
    HintTable hints_;
    e2d::Node* carried_ = nullptr;  // the item the current drag brings (a sprite of the screen)
    int activeTouch_ = 0;           // the finger whose touches the station's rules see
    bool holderDown_ = false;       // that finger is still down and heard
    bool dragging_ = false;
    int step_ = 0;
    e2d::Weak<e2d::Label> hintLabel_;
    e2d::RenderTexture* snapshot_ = nullptr;
    e2d::Rect food_;
    int bites_ = 0;
    int done_ = 0;
    bool hintLeaving_ = false;
    std::vector<unsigned> loops_;  // looping sounds started and not stopped yet
    e2d::Ptr<e2d::KeyListener> keyListener_;
    e2d::Ptr<e2d::TouchListener> touchListener_;
};

// Every station class:  class JScreen1 : public Station<JScreen1> { ... };
template <class T>
using Station = Screen<T, StationScreen>;
