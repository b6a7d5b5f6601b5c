// Frying vegetables: the stove goes on, oil, red capsicum, onion and capsicum go into the
// pan, the mix is stirred, salted and stirred again, and the stove goes off.
#include <array>
#include <cstdint>

#include "common/Helpers.hpp"
#include "stations/StationScreen.hpp"

using namespace e2d;

namespace {

// Step k (1 to 7) is the step of item k.
enum Step { kStoveOn = 0, kOil, kRedCapsicum, kOnion, kCapsicum, kFirstStir, kSalt, kSecondStir };
constexpr int kSwitchOffHint = 8;
constexpr int kDoneHint = 50;

// The knob keeps the stove's state in its tag and answers only at full opacity.
constexpr int kStoveOff = 10;
constexpr int kStoveLit = 20;
constexpr std::uint8_t kLive = 255;
constexpr std::uint8_t kInert = 254;

constexpr Vec2 kShelfAt{762, 379};
constexpr Vec2 kBottleAt{766, 437};
constexpr Vec2 kInPan{156, 141};
constexpr Vec2 kPourPoint{307, 602};
constexpr Rect kPanTarget{312, 392, 250, 250};
constexpr Rect kShakerTarget{312, 392, 100, 100};
// A spatula stirs while it covers this point (edges included).
constexpr Rect kStirPoint{450, 500, 0, 0};

struct Item {
    const char* picture;
    const char* content;  // what a bowl holds, else null
    Rect target;
};
constexpr std::array<Item, 7> kItems{{{"oil_bottle1.png", nullptr, kPanTarget},
                                      {"USedBowl.png", "Bowl_Read_capsicum.png", kPanTarget},
                                      {"USedBowl.png", "Bowl_onion.png", kPanTarget},
                                      {"USedBowl.png", "Bowl_capsicum.png", kPanTarget},
                                      {"spatula.png", nullptr, kStirPoint},
                                      {"salt.png", nullptr, kShakerTarget},
                                      {"spatula.png", nullptr, kStirPoint}}};

// What lies in the pan, in drawing order; the bowl of step k fills layer k - 1.
enum Layer { kOilLayer, kRedLayer, kOnionLayer, kCapsicumLayer };
constexpr std::array<const char*, 4> kLayers{"J_pan_oil.png", "I_red_capsicum_mix1_0.png", "I_onion_mix1_0.png",
                                             "I_capsicum_mix1_0.png"};

// How the vegetables look as the first stirring goes on (null: unchanged).
struct MixStage {
    int stirs;
    const char* onion;
    const char* capsicum;
    const char* redCapsicum;
};
constexpr std::array<MixStage, 3> kMixStages{
    {{10, "I_onion_mix1_1.png", "I_capsicum_mix1_1.png", "I_red_capsicum_mix1_1.png"},
     {50, "I_onion_mix1_2.png", "I_capsicum_mix1_2.png", "I_red_capsicum_mix1_2.png"},
     {80, nullptr, "I_capsicum_mix1_3.png", "I_red_capsicum_mix1_3.png"}}};
constexpr int kFirstStirs = 200;
constexpr int kSecondStirs = 150;

}  // namespace

class IScreen1 : public Station<IScreen1> {
    const HintTable& hints() const override {
        static const HintTable table{{0, "Turn On The Stove"}, {1, "Add Oil"},      {2, "Add Red Capiscum"},
                                     {3, "Add Onion"},         {4, "Add Capsicum"}, {5, "Mix It Well"},
                                     {6, "Add Salt"},          {7, "Mix It Well"},  {8, "Turn Off The Stove"}};
        return table;
    }
    const char* backgroundPicture() const override { return "BG.png"; }
    // At 570 the text would sit on the stove's top edge.
    float hintLift() const override { return 20; }

    void create_playarea() override {
        stove_ = createSprite(this, "stove.png", {320, 348}, 0, 1, 1);
        knob_ = createSprite(stove_, "OFF.png", {189, 63}, 0, 1, 1);
        knob_->setRotation(90);
        knob_->setTag(kStoveOff);
        flame_ = createSprite(stove_, "fire1.png", {177, 236}, 0, 1, 1);
        flame_->setVisible(false);
        flame_->runAction(repeatForever(seq(scaleTo(0.1f, 0.98f), scaleTo(0.1f, 1.0f))));

        pan_ = createSprite(this, "UsedPan.png", {315, 392}, 0, 1, 1);
        commonExitEffect(pan_, 2);
        commonEntryEffect(pan_, 2);
        for (std::size_t i = 0; i < kLayers.size(); ++i) layers_[i] = createSprite(pan_, kLayers[i], kInPan, 0, 0, 0);
        Size ps = pan_->contentSize();
        salt_ = createSprite(pan_, "FR3_pan_salt.png", {ps.width / 2, ps.height / 2}, 0, 1, 1);
        salt_->setOpacity(0);
        frying_ = addEmitter(layers_[kOilLayer], "fry_oil.plist", {123, 129});
        frying_->setScale(0.5f);
        frying_->stopSystem();

        for (std::size_t k = 0; k < kItems.size(); ++k) {
            items_[k] = createSprite(this, kItems[k].picture, kShelfAt, 0, 1, 1);
            if (k == 0) items_[k]->setPosition(kBottleAt);
            commonExitEffect(items_[k], 1);
        }
        for (std::size_t k = 0; k < kItems.size(); ++k) {
            if (!kItems[k].content) continue;
            Size bs = items_[k]->contentSize();
            contents_[k] = createSprite(items_[k], kItems[k].content, {bs.width / 2, bs.height / 2}, 0, 1, 1);
        }
        saltShower_ = addSaltShower(items_[kSalt - 1]);

        // The hand made last, as in every station; this one starts at once with touches on.
        makeHandIndicator({303, 395});
        setRules();
        HintLabelCome(kStoveOn);
    }

    bool isStirStep() const { return step() == kFirstStir || step() == kSecondStir; }

    // The item the step wants. Once the second stirring is done the spatula is on its way
    // out and the knob is what is due, so the spatula can no longer be taken.
    Sprite* current() const {
        if (step() < kOil || step() > kSecondStir) return nullptr;
        if (step() == kSecondStir && stirs_ >= kSecondStirs) return nullptr;
        return items_[std::size_t(step() - 1)];
    }

    std::optional<Need> need() const override {
        if (done()) return std::nullopt;
        if (knob_->opacity() == kLive) return Need{Need::Way::Tap, knob_, {}};
        Sprite* item = current();
        if (!item) return std::nullopt;
        return Need{isStirStep() ? Need::Way::Stir : Need::Way::Drag, item, kItems[std::size_t(step() - 1)].target};
    }

    // The recipe: the knob lights the stove, four things go into the pan, a stir, the
    // salt, a second stir. The knob is tapped whatever the step; it answers only when due.
    void setRules() {
        auto into = [this](int k, void (IScreen1::*adds)(Sprite*)) {
            auto reached = [this, k, adds] {
                PutSound();
                (this->*adds)(items_[std::size_t(k - 1)]);
            };
            return StepRule{[this] { return takeItem(); }, kItems[std::size_t(k - 1)].target, reached};
        };
        // A stir is counted on each move; what the counted stirs do to the pan is `mix`.
        auto stirring = [this](void (IScreen1::*mix)(Sprite*)) {
            StepRule rule{[this] { return takeSpatula(); }};
            rule.moved = [this, mix] { stirMove(mix); };
            rule.released = [this] { putDown(); };
            return rule;
        };
        setStepRules({{kStoveOn, {[this] { return takeItem(); }}},
                      {kOil, into(kOil, &IScreen1::pourOil)},
                      {kRedCapsicum, into(kRedCapsicum, &IScreen1::pourBowl)},
                      {kOnion, into(kOnion, &IScreen1::pourBowl)},
                      {kCapsicum, into(kCapsicum, &IScreen1::pourBowl)},
                      {kFirstStir, stirring(&IScreen1::mixFirst)},
                      {kSalt, into(kSalt, &IScreen1::shakeSalt)},
                      {kSecondStir, stirring(&IScreen1::mixSecond)}});
    }

    Node* takeItem() {
        if (tapKnob()) return nullptr;
        return pickUpRaised(current());
    }

    Node* takeSpatula() { return beginStir(takeItem()); }

    // ---- the stove --------------------------------------------------------------------
    bool tapKnob() {
        if (knob_->opacity() != kLive || !knob_->boundingBox().contains(touchIn(stove_))) return false;
        TapSound();
        knob_->setOpacity(kInert);
        if (knob_->tag() == kStoveOff) {
            flame_->setVisible(true);
            knob_->setTag(kStoveLit);
            knob_->runAction(rotateTo(0.2f, 0));
            Touch_Method(1.5f);
            after(this, 1.2f, [this] { callIn(kOil); });
        } else {
            frying_->stopSystem();
            flame_->setVisible(false);
            HintLabelCome(kDoneHint);
            Touch_Method(1.5f);
            knob_->runAction(rotateTo(0.2f, 90));
            after(this, 0.5f, [this] { viewDone(); });
        }
        return true;
    }

    // ---- what goes into the pan -------------------------------------------------------
    void pourOil(Sprite* bottle) {
        auto steps = pour(
            bottle, kOilPour, layers_[kOilLayer], [this](Weak<ParticleSystem> stream) { stream_ = stream; },
            [this] {
                starSuccess(pan_);
                if (ParticleSystem* stream = stream_.get()) stream->stopSystem();
                frying_->resetSystem();
            });
        steps.insert(steps.end(), {rotateTo(0.1f, 0), comeBack(), call([this, bottle] { leave(bottle); })});
        bottle->runAction(seq(std::move(steps)));
    }

    void pourBowl(Sprite* bowl) {
        auto k = std::size_t(step() - 1);
        float wait = CommonBowlEffect(bowl, contents_[k], layers_[k], kPourPoint, savedPosition());
        after(this, wait, [this] { callIn(step() + 1); });
    }

    void shakeSalt(Sprite* shaker) {
        auto steps = saltShake({443, 574}, saltShower_, salt_, [this] { starSuccess(pan_); });
        steps.insert(steps.end(), {rotateTo(0.5f, 0), comeBack(), call([this, shaker] { leave(shaker); })});
        shaker->runAction(seq(std::move(steps)));
    }

    // ---- stirring: one counted stir per move that leaves the spatula over the point ---
    void stirMove(void (IScreen1::*mix)(Sprite*)) {
        Sprite* spatula = current();
        follow(spatula);
        if (!reaches(spatula, kStirPoint)) {
            spatula->setTexture("spatula.png");
            return;
        }
        handIndicator_->setVisible(false);
        spatula->setTexture("spatula1.png");
        ++stirs_;
        for (Sprite* layer : layers_) layer->setRotation(layer->rotation() + 5);
        (this->*mix)(spatula);
    }

    // Let go mid-stir: the spatula goes back to be taken again.
    void putDown() {
        Sprite* spatula = current();
        handIndicator_->setVisible(false);
        spatula->setTexture("spatula.png");
        dropBack(spatula);
    }

    void mixFirst(Sprite* spatula) {
        if (stirs_ == kMixStages[0].stirs) layers_[kOilLayer]->setVisible(false);
        for (const MixStage& stage : kMixStages) {
            if (stirs_ != stage.stirs) continue;
            if (stage.onion) layers_[kOnionLayer]->setTexture(stage.onion);
            layers_[kCapsicumLayer]->setTexture(stage.capsicum);
            layers_[kRedLayer]->setTexture(stage.redCapsicum);
        }
        if (stirs_ < kFirstStirs) return;
        layers_[kCapsicumLayer]->setVisible(false);
        layers_[kOnionLayer]->setVisible(false);
        layers_[kRedLayer]->setTexture("I_spoon_vegetable_extra.png");  // the whole mix from now on
        dragDone();
        stirs_ = 0;
        starSuccess(pan_, 1);
        stopLoopSound();
        putAway(spatula);
        after(this, 1.2f, [this] { callIn(kSalt); });
    }

    void mixSecond(Sprite* spatula) {
        // The salt is stirred in: it thins out evenly and is gone with the last stir.
        salt_->setOpacity(std::uint8_t(255 * (kSecondStirs - stirs_) / kSecondStirs));
        if (stirs_ < kSecondStirs) return;
        salt_->setVisible(false);
        setDragging(false);
        starSuccess(pan_);
        TouchOn();
        stopLoopSound();
        putAway(spatula);
        HintLabelCome(kSwitchOffHint);
        knob_->setOpacity(kLive);
    }

    // ---- between steps ----------------------------------------------------------------
    void putAway(Sprite* spatula) {
        spatula->setTexture("spatula.png");
        commonExitWithEffect(spatula, 1);
    }

    ActionPtr comeBack() const { return easeInOut(jumpTo(0.5f, savedPosition(), 80, 1), 0.5f); }

    // The used item slides away; the next one is called in 1.2 s later.
    void leave(Sprite* item) {
        commonExitWithEffect(item, 1);
        after(this, 1.2f, [this] { callIn(step() + 1); });
    }

    void callIn(int next) {
        setStep(next);
        HintLabelCome(next);
        commonEntryEffect(items_[std::size_t(next - 1)], 1);
        // The oil bottle's touches were timed by the knob; salt and the second spatula settle sooner.
        if (next != kOil) Touch_Method(next >= kSalt ? 1.1f : 1.5f);
    }

    Sprite* stove_ = nullptr;
    Sprite* knob_ = nullptr;
    Sprite* flame_ = nullptr;
    Sprite* pan_ = nullptr;
    Sprite* salt_ = nullptr;
    std::array<Sprite*, 4> layers_{};
    std::array<Sprite*, 7> items_{};
    std::array<Sprite*, 7> contents_{};  // bowl contents, by item
    ParticleSystem* frying_ = nullptr;
    ParticleSystem* saltShower_ = nullptr;
    Weak<ParticleSystem> stream_;  // the oil stream may end and remove itself
    int stirs_ = 0;
};

HDK_REGISTER_SCENE(IScreen1);
