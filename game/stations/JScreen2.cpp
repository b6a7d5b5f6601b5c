// Frying the tortilla: stove on, oil in the pan, then three times a spoonful of batter
// fries for nine seconds and goes onto the plate with the spatula; stove off.
#include <array>

#include "common/Helpers.hpp"
#include "stations/StationScreen.hpp"

using namespace e2d;

namespace {

enum Step { kStoveOff = 0, kOil = 1, kBatter = 2, kSpatula = 3 };
enum KnobTag { kKnobOff = 10, kKnobOn = 20 };

constexpr std::uint8_t kArmed = 255;
constexpr std::uint8_t kDisarmed = 254;
constexpr std::uint8_t kSpatulaRetired = 250;

constexpr Rect kPanForOil{292, 418, 250, 250};
constexpr Rect kPanForBatter{290, 381, 200, 200};
constexpr Rect kPanForSpatula{290, 381, 50, 50};
constexpr Rect kPlateForSpatula{771, 474, 50, 50};

// How much batter is left in the bowl after each dip.
constexpr std::array<float, 3> kBatterLeft{0.8f, 0.5f, 0.0f};
// Where the finished tortillas lie on the plate, in the order they arrive.
constexpr std::array<Vec2, 3> kPlateSpots{Vec2{129, 122}, Vec2{130, 128}, Vec2{125, 114}};

// The tortilla shuffles in the pan while it browns: four passes of four moves each.
struct FryPass {
    std::array<Vec2, 4> moves;
    const char* then;
};
constexpr std::array<FryPass, 4> kFryPasses{{
    {{Vec2{0, 10}, Vec2{0, -10}, Vec2{10, 0}, Vec2{-10, 0}}, "roll_fry_ani2.png"},
    {{Vec2{0, -10}, Vec2{0, 10}, Vec2{-10, 0}, Vec2{10, 0}}, "roll_fry_ani3.png"},
    {{Vec2{0, 10}, Vec2{0, -10}, Vec2{10, 0}, Vec2{-10, 0}}, "roll_fry_ani4.png"},
    {{Vec2{0, -10}, Vec2{0, 10}, Vec2{-10, 0}, Vec2{10, 0}}, "roll_fry_ani5.png"},
}};

}  // namespace

class JScreen2 : public Station<JScreen2> {
    const HintTable& hints() const override {
        static const HintTable table{{0, "Turn On The Stove"},
                                     {1, "Add Oil"},
                                     {2, "Put Batter In Pan"},
                                     {3, "Use Spatula To Put Tortila In Plat"},
                                     {4, "Turn Off The Stove"}};
        return table;
    }
    const char* backgroundPicture() const override { return "BG.png"; }
    Vec2 hintStart() const override { return {-150, 570}; }
    // At 570 the text would sit on the stove's top edge.
    float hintLift() const override { return 20; }

    void create_playarea() override {
        stove_ = createSprite(this, "stove.png", {320, 348}, 0, 1, 1);
        knob_ = createSprite(stove_, "OFF.png", {189, 63}, 0, 1, 1);
        knob_->setRotation(90);
        knob_->setTag(kKnobOff);
        flame_ = createSprite(stove_, "fire1.png", {177, 236}, 0, 1, 1);
        flame_->setVisible(false);
        flame_->runAction(repeatForever(seq(scaleTo(0.1f, 0.98f), scaleTo(0.1f, 1.0f))));
        pan_ = createSprite(this, "UsedPan.png", {315, 392}, 0, 1, 1);
        panTortilla_ = createSprite(pan_, "roll_fry_ani1.png", {150, 141}, 0, 0, 0);
        panOil_ = createSprite(this, "J_pan_oil.png", {314, 392}, 0, 0, 0);
        sizzle_ = addEmitter(panOil_, "fry_oil.plist", {123, 129});
        sizzle_->setScale(0.5f);
        sizzle_->stopSystem();
        batterBowl_ = createSprite(this, "Bowl_Emty.png", {800, 348}, 0, 0.7f, 0.7f);
        Size bs = batterBowl_->contentSize();
        batter_ = createSprite(batterBowl_, "bowl_Mix4.png", {bs.width / 2, bs.height / 2}, 0, 1, 1);
        spoon_ = createSprite(this, "SR6_spoon.png", {853, 419}, 0, 1, 1);
        spoonBatter_ = createSprite(spoon_, "spoon_liquid.png", {49, 46}, 0, 0, 0);
        plate_ = createSprite(this, "roll_fry_plate.png", {752, 467}, 0, 1, 1);
        spatula_ = createSprite(this, "spatula.png", {875, 271}, 0, 1, 1);
        spatulaTortilla_ = createSprite(spatula_, "roll_fry_ani5.png", {62, 63}, 0, 0, 0);
        for (std::size_t i = 0; i < kPlateSpots.size(); ++i)
            plateTortilla_[i] = createSprite(plate_, "roll_fry_ani5.png", kPlateSpots[i], 0, 0, 0);
        oilBottle_ = createSprite(this, "oil_bottle1.png", {766, 457}, 0, 1, 1);

        for (Node* n : {static_cast<Node*>(batterBowl_), static_cast<Node*>(spoon_), static_cast<Node*>(plate_),
                        static_cast<Node*>(spatula_), static_cast<Node*>(oilBottle_)})
            commonExitEffect(n, 1);
        commonExitEffect(pan_, 2);
        commonEntryEffect(pan_, 2);
        setRules();
        // Touches are on from the start and the first hint comes at once.
        HintLabelCome(0);
    }

    std::optional<Need> need() const override {
        if (done()) return std::nullopt;
        if (knob_->opacity() == kArmed) return Need{Need::Way::Tap, knob_, {}};
        if (step() == kOil) return Need{Need::Way::Drag, oilBottle_, kPanForOil};
        if (step() == kBatter && !spoonLoaded_) {
            // Any move of the held spoon dips it.
            const Rect b = spoon_->boundingBox();
            return Need{Need::Way::Drag, spoon_, {b.midX() - 13, b.midY(), 0, 0}};
        }
        if (step() == kBatter) return Need{Need::Way::Drag, spoon_, kPanForBatter};
        if (step() == kSpatula && spatula_->opacity() == kArmed)
            return Need{Need::Way::Drag, spatula_, spatulaLoaded_ ? kPlateForSpatula : kPanForSpatula};
        return std::nullopt;
    }

    // The recipe: the knob, the oil, then three rounds of a spoonful of batter and the
    // spatula; the knob again. A spoon and a spatula carry a load, so their moves do more
    // than bring them to one target. A let-go keeps the load.
    void setRules() {
        StepRule batter{[this] { return takeTool(spoon_); }};
        batter.moved = [this] { moveSpoon(); };
        StepRule spatula{[this] { return takeTool(spatula_); }};
        spatula.moved = [this] { moveSpatula(); };
        setStepRules({{kStoveOff, {[this] { return takeTool(nullptr); }}},
                      {kOil, {[this] { return takeTool(oilBottle_); }, kPanForOil, [this] { pourOil(); }}},
                      {kBatter, std::move(batter)},
                      {kSpatula, std::move(spatula)}});
    }

    // The knob answers a touch on it whatever the step, when it is due; the same touch may
    // also take the step's tool.
    Node* takeTool(Sprite* tool) {
        if (knob_->boundingBox().contains(touchIn(stove_)) && knob_->opacity() == kArmed) tapKnob();
        if (!tool || !hits(tool)) return nullptr;
        pickUp(tool);
        tool->setLocalZOrder(5);
        return tool;
    }

    void tapKnob() {
        TapSound();
        knob_->setOpacity(kDisarmed);
        if (knob_->tag() == kKnobOff) {
            flame_->setVisible(true);
            knob_->setTag(kKnobOn);
            knob_->runAction(rotateTo(0.2f, 0));
            Touch_Method(1.5f);
            after(this, 1.2f, [this] {
                setStep(kOil);
                HintLabelCome(1);
                commonEntryEffect(oilBottle_, 1);
            });
        } else {
            sizzle_->stopSystem();
            flame_->setVisible(false);
            HintLabelCome(50);
            Touch_Method(1.5f);
            knob_->runAction(rotateTo(0.2f, 90));
            after(this, 0.5f, [this] { viewDone(); });
        }
    }

    // Any move dips the empty spoon; the loaded one pours once it is over the pan.
    void moveSpoon() {
        follow(spoon_);
        if (!spoonLoaded_) dipSpoon();
        else if (reaches(spoon_, kPanForBatter)) pourBatter();
    }

    // The spatula lifts the tortilla in the pan and lays it on the plate; once the three
    // are done it is still taken but does nothing.
    void moveSpatula() {
        follow(spatula_);
        if (spatula_->opacity() != kArmed) return;
        if (!spatulaLoaded_ && reaches(spatula_, kPanForSpatula)) liftTortilla();
        else if (spatulaLoaded_ && reaches(spatula_, kPlateForSpatula)) deliverTortilla();
    }

    void pourOil() {
        PutSound();
        auto steps = pour(
            oilBottle_, kOilPour, panOil_, [this](Weak<ParticleSystem> stream) { oilStream_ = stream; },
            [this] {
                if (ParticleSystem* stream = oilStream_.get()) stream->stopSystem();
                sizzle_->resetSystem();
            });
        steps.insert(steps.end(),
                     {rotateTo(0.1f, 0), easeInOut(jumpTo(0.5f, savedPosition(), 80, 1), 0.5f), call([this] {
                          commonExitWithEffect(oilBottle_, 1);
                          Touch_Method(1.5f);
                          after(this, 1.2f, [this] { offerBatter(); });
                      })});
        oilBottle_->runAction(seq(std::move(steps)));
    }

    void offerBatter() {
        setStep(kBatter);
        HintLabelCome(2);
        for (Sprite* s : {batterBowl_, spoon_}) {
            s->setVisible(true);
            commonEntryEffect(s, 1);
        }
    }

    void dipSpoon() {
        setDragging(false);
        spoonLoaded_ = true;
        PutSound();
        TouchOff();
        spoon_->runAction(seq(moveBy(0.5f, {0, -10}), call([this] {
                                  spoonBatter_->setScale(1);
                                  spoonBatter_->setPosition(49, 46);
                                  batter_->setScale(kBatterLeft[std::min<std::size_t>(tortillasDone_, 2)]);
                              }),
                              moveBy(0.5f, {0, 10}), jumpTo(0.5f, {853, 419}, 1, 1), call([this] { TouchOn(); })));
    }

    void pourBatter() {
        setDragging(false);
        PutSound();
        TouchOff();
        spoon_->runAction(seq(jumpTo(0.5f, {388, 538}, 50, 1), call([this] {
                                  spoonBatter_->runAction(seq(moveBy(0.5f, {0, -20}), call([this] { batterInPan(); })));
                              })));
    }

    void batterInPan() {
        spoonBatter_->setScale(0);
        panTortilla_->setTexture("roll_fry_ani1.png");
        panTortilla_->setScale(0);
        JallyEffect(panTortilla_);
        spoonLoaded_ = false;
        spoon_->runAction(seq(easeInOut(jumpTo(0.5f, savedPosition(), 80, 1), 1.0f), call([this] {
                                  commonExitWithEffect(spoon_, 1);
                                  commonExitWithEffect(batterBowl_, 1);
                                  fry();
                              })));
    }

    void fry() {
        std::vector<ActionPtr> steps;
        for (const FryPass& pass : kFryPasses) {
            for (Vec2 m : pass.moves) steps.push_back(moveBy(0.5f, m));
            const char* picture = pass.then;
            steps.push_back(call([this, picture] { panTortilla_->setTexture(picture); }));
        }
        steps.push_back(delay(1.0f));
        steps.push_back(call([this] {
            for (Sprite* s : {plate_, spatula_}) {
                s->setVisible(true);
                commonEntryEffect(s, 1);
            }
            TouchOn();
            HintLabelCome(3);
            setStep(kSpatula);
        }));
        panTortilla_->runAction(seq(std::move(steps)));
    }

    void liftTortilla() {
        spatulaLoaded_ = true;
        spatulaTortilla_->setPosition(62, 63);
        spatulaTortilla_->setScale(0);
        JallyEffect(spatulaTortilla_);
        panTortilla_->setScale(0);
    }

    void deliverTortilla() {
        dragDone();
        spatulaLoaded_ = false;
        spatula_->runAction(
            seq(jumpTo(0.5f, {904, 613}, 100, 1), call([this] {
                    spatulaTortilla_->runAction(seq(moveBy(0.5f, {0, -10}), call([this] { tortillaOnPlate(); })));
                })));
    }

    void tortillaOnPlate() {
        // A quick player delivers before the pick-up wobble is over; stop it, or it
        // would grow the tortilla back onto the spatula.
        spatulaTortilla_->stopAllActions();
        spatulaTortilla_->setScale(0);
        Sprite* onPlate = plateTortilla_[std::min<std::size_t>(tortillasDone_, 2)];
        onPlate->setScale(0);
        JallyEffect(onPlate);
        ++tortillasDone_;
        // Back where it was taken, and on to where its slide ends if it was taken sliding in:
        // it slides in again from there.
        ActionPtr back = goHome();
        if (tortillasDone_ == 3) {
            spatula_->setOpacity(kSpatulaRetired);
            HintLabelCome(4);
            knob_->setOpacity(kArmed);
            TouchOn();
            spatula_->runAction(back);
            return;
        }
        spatula_->runAction(seq(back, delay(0.5f), call([this] {
                                    commonExitWithEffect(spatula_, 1);
                                    commonExitWithEffect(plate_, 1);
                                }),
                                delay(1.0f), call([this] {
                                    offerBatter();
                                    TouchOn();
                                })));
    }

    Sprite* stove_ = nullptr;
    Sprite* knob_ = nullptr;
    Sprite* flame_ = nullptr;
    Sprite* pan_ = nullptr;
    Sprite* panTortilla_ = nullptr;
    Sprite* panOil_ = nullptr;
    ParticleSystem* sizzle_ = nullptr;
    Weak<ParticleSystem> oilStream_;  // may end and remove itself
    Sprite* batterBowl_ = nullptr;
    Sprite* batter_ = nullptr;
    Sprite* spoon_ = nullptr;
    Sprite* spoonBatter_ = nullptr;
    Sprite* plate_ = nullptr;
    Sprite* spatula_ = nullptr;
    Sprite* spatulaTortilla_ = nullptr;
    std::array<Sprite*, 3> plateTortilla_{};
    Sprite* oilBottle_ = nullptr;
    bool spoonLoaded_ = false;
    bool spatulaLoaded_ = false;
    std::size_t tortillasDone_ = 0;
};

HDK_REGISTER_SCENE(JScreen2);
