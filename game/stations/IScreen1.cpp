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
constexpr std::uint8_t kInert = 254;

constexpr Vec2 kShelfAt{762, 379};
constexpr Vec2 kBottleAt{766, 437};
constexpr Vec2 kInPan{156, 141};
constexpr Vec2 kPourPoint{307, 602};
constexpr Rect kPanTarget{312, 392, 250, 250};
constexpr Rect kShakerTarget{312, 392, 100, 100};
// A spatula stirs while it covers this point (edges included).
constexpr Rect kStirPoint{450, 500, 0, 0};

// The items on the shelf, in step order from the oil on.
struct Item {
    const char* picture;
    const char* content;  // what a bowl holds, else null
};
constexpr std::array<Item, 7> kItems{{{"oil_bottle1.png", nullptr},
                                      {"USedBowl.png", "Bowl_Read_capsicum.png"},
                                      {"USedBowl.png", "Bowl_onion.png"},
                                      {"USedBowl.png", "Bowl_capsicum.png"},
                                      {"spatula.png", nullptr},
                                      {"salt.png", nullptr},
                                      {"spatula.png", nullptr}}};

// What lies in the pan, in drawing order.
enum PanLayer { kOilLayer, kRedLayer, kOnionLayer, kCapsicumLayer };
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
        commonExitEffect(pan_, Side::Left);
        commonEntryEffect(pan_, Side::Left);
        for (std::size_t i = 0; i < kLayers.size(); ++i) layers_[i] = createSprite(pan_, kLayers[i], kInPan, 0, 0, 0);
        Size ps = pan_->contentSize();
        salt_ = createSprite(pan_, "FR3_pan_salt.png", {ps.width / 2, ps.height / 2}, 0, 1, 1);
        salt_->setOpacity(0);
        frying_ = addEmitter(layers_[kOilLayer], "fry_oil.plist", {123, 129});
        frying_->setScale(0.5f);
        frying_->stopSystem();

        int k = kOil;
        for (const Item& item : kItems) {
            Sprite* s = items_[k++] = createSprite(this, item.picture, kShelfAt, 0, 1, 1);
            if (s == items_[kOil]) s->setPosition(kBottleAt);
            commonExitEffect(s, Side::Right);
        }
        k = kOil;
        for (const Item& item : kItems) {
            Sprite* s = items_[k++];
            if (!item.content) continue;
            Size bs = s->contentSize();
            bowlContent_[s] = createSprite(s, item.content, {bs.width / 2, bs.height / 2}, 0, 1, 1);
        }
        saltShower_ = addSaltShower(items_[kSalt]);

        // The hand made last, as in every station; this one starts at once with touches on.
        makeHandIndicator({303, 395});
        setRules();
        announce(kStoveOn);
    }

    // The item the step wants. Once the second stirring is done the spatula is on its way
    // out and the knob is what is due, so the spatula can no longer be taken.
    Sprite* current() const {
        if (step() < kOil || step() > kSecondStir) return nullptr;
        if (step() == kSecondStir && stirs_ >= kSecondStirs) return nullptr;
        return items_.at(step());
    }

    std::optional<Need> need() const override {
        if (!done() && isLive(knob_)) return Need{Need::Way::Tap, knob_, {}};
        return StationScreen::need();
    }

    // The recipe: the knob lights the stove, four things go into the pan, a stir, the
    // salt, a second stir; each item slides in as its step begins. The knob is tapped
    // whatever the step; it answers only when due.
    void setRules() {
        auto into = [this](int k, const char* hint, Rect target, std::function<void(Sprite*)> adds, Touches touches) {
            return StepRow{.step = k,
                           .hint = k,
                           .text = hint,
                           .item = [this] { return current(); },
                           .target = target,
                           .take = [this] { return takeItem(); },
                           .reached =
                               [this, k, adds] {
                                   PutSound();
                                   adds(items_.at(k));
                               },
                           .entry = items_.at(k),
                           .touches = touches};
        };
        auto bowlInto = [this](PanLayer layer) { return [this, layer](Sprite* bowl) { pourBowl(bowl, layer); }; };
        // A stir is counted on each move; what the counted stirs do to the pan is `mix`.
        auto stirring = [this](int k, void (IScreen1::*mix)(Sprite*), Touches touches) {
            return StepRow{.step = k,
                           .hint = k,
                           .text = "Mix It Well",
                           .way = Need::Way::Stir,
                           .item = [this] { return current(); },
                           .target = kStirPoint,
                           .take = [this] { return takeSpatula(); },
                           .moved = [this, mix] { stirMove(mix); },
                           .released = [this] { putDown(); },
                           .entry = items_.at(k),
                           .touches = touches};
        };
        // The oil bottle's touches were timed by the knob; salt and the second spatula settle sooner.
        setSteps(
            {{.step = kStoveOn, .hint = kStoveOn, .text = "Turn On The Stove", .take = [this] { return takeItem(); }},
             into(kOil, "Add Oil", kPanTarget, [this](Sprite* bottle) { pourOil(bottle); }, {}),
             into(kRedCapsicum, "Add Red Capiscum", kPanTarget, bowlInto(kRedLayer), {.after = 1.5f}),
             into(kOnion, "Add Onion", kPanTarget, bowlInto(kOnionLayer), {.after = 1.5f}),
             into(kCapsicum, "Add Capsicum", kPanTarget, bowlInto(kCapsicumLayer), {.after = 1.5f}),
             stirring(kFirstStir, &IScreen1::mixFirst, {.after = 1.5f}),
             into(kSalt, "Add Salt", kShakerTarget, [this](Sprite* shaker) { shakeSalt(shaker); }, {.after = 1.1f}),
             stirring(kSecondStir, &IScreen1::mixSecond, {.after = 1.1f}),
             {.hint = kSwitchOffHint, .text = "Turn Off The Stove"}});
    }

    Node* takeItem() {
        if (tapKnob()) return nullptr;
        return pickUpRaised(current());
    }

    Node* takeSpatula() { return beginStir(takeItem()); }

    // ---- the stove --------------------------------------------------------------------
    bool tapKnob() {
        if (!isLive(knob_) || !knob_->boundingBox().contains(touchIn(stove_))) return false;
        TapSound();
        knob_->setOpacity(kInert);
        if (knob_->tag() == kStoveOff) {
            flame_->setVisible(true);
            knob_->setTag(kStoveLit);
            knob_->runAction(rotateTo(0.2f, 0));
            Touch_Method(1.5f);
            after(this, 1.2f, [this] { advance(kOil); });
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

    void pourBowl(Sprite* bowl, PanLayer layer) {
        float wait = CommonBowlEffect(bowl, bowlContent_.at(bowl), layers_[layer], kPourPoint, savedPosition());
        after(this, wait, [this] { advance(step() + 1); });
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
        after(this, 1.2f, [this] { advance(kSalt); });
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
        commonExitWithEffect(spatula, Side::Right);
    }

    ActionPtr comeBack() const { return easeInOut(jumpTo(0.5f, savedPosition(), 80, 1), 0.5f); }

    // The used item slides away; the next one is called in 1.2 s later.
    void leave(Sprite* item) {
        commonExitWithEffect(item, Side::Right);
        after(this, 1.2f, [this] { advance(step() + 1); });
    }

    Sprite* stove_ = nullptr;
    Sprite* knob_ = nullptr;
    Sprite* flame_ = nullptr;
    Sprite* pan_ = nullptr;
    Sprite* salt_ = nullptr;
    std::array<Sprite*, 4> layers_{};
    std::map<int, Sprite*> items_;                  // by step
    std::map<const Sprite*, Sprite*> bowlContent_;  // what each bowl holds
    ParticleSystem* frying_ = nullptr;
    ParticleSystem* saltShower_ = nullptr;
    Weak<ParticleSystem> stream_;  // the oil stream may end and remove itself
    int stirs_ = 0;
};

HDK_REGISTER_SCENE(IScreen1);
