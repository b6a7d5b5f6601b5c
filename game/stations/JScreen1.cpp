// Making batter: flour, egg, salt, beans and water go into the bowl, then the spoon
// stirs until the batter is smooth.
#include <array>

#include "common/Helpers.hpp"
#include "stations/StationScreen.hpp"

using namespace e2d;

namespace {

enum Step { kFlour = 1, kEgg, kSalt, kBeans, kWater, kStir };

constexpr Vec2 kBowlAt{381, 340};
constexpr Vec2 kShelfAt{807, 400};
constexpr Pour kFlourPour{{530, 505}, 0.5f, 200, -80, "add_powder.mp3", "flour.plist", {70, 189}, 3.0f};
constexpr Pour kWaterPour{{533, 540}, 0.5f, 200, -80, "water.mp3", "water2.plist", {28, 204}, 3.0f};

// Ingredient pictures in step order (ingredient k serves step k).
constexpr std::array<const char*, 6> kIngredients{"flour_Thumb.png", "egg1.png",       "salt.png",
                                                  "beans_bowl.png",  "water_jug1.png", "spoon.png"};

// Where each step's ingredient must be dragged.
constexpr std::array<Rect, 6> kTargets{Rect{381, 349, 100, 100}, Rect{381, 349, 100, 100}, Rect{381, 349, 100, 100},
                                       Rect{292, 418, 250, 250}, Rect{381, 349, 100, 100}, Rect{416, 382, 126, 121}};

// The batter's look by counted stirs.
struct MixStage {
    int stirs;
    const char* picture;
};
constexpr std::array<MixStage, 4> kMixStages{
    {{10, "bowl_Mix1.png"}, {90, "bowl_Mix2.png"}, {180, "bowl_Mix3.png"}, {250, "bowl_Mix4.png"}}};
constexpr int kStirsToFinish = 250;

}  // namespace

class JScreen1 : public Station<JScreen1> {
    const HintTable& hints() const override {
        static const HintTable table{{1, "Add Flour"}, {2, "Add Egg"},   {3, "Add Salt"},
                                     {4, "Add Beans"}, {5, "Add Water"}, {6, "Mix It Well"}};
        return table;
    }
    const char* backgroundPicture() const override { return "BG.png"; }

    void create_playarea() override {
        bowl_ = createSprite(this, "Bowl_Emty.png", kBowlAt, 0, 1, 1);
        flour_ = createSprite(this, "bowl0_flour.png", kBowlAt, 0, 0, 0);
        egg_ = createSprite(this, "bowl_egg.png", kBowlAt, 0, 1, 1);
        egg_->setOpacity(0);
        salt_ = createSprite(this, "HS2_pan_salt.png", kBowlAt, 0, 1, 1);
        salt_->setOpacity(0);
        beans_ = createSprite(this, "beans_bowl1.png", kBowlAt, 0, 0, 0);
        water_ = createSprite(this, "J_bowl_water.png", kBowlAt, 0, 0, 0);
        for (std::size_t k = 0; k < kIngredients.size(); ++k) {
            ingredient_[k] = createSprite(this, kIngredients[k], kShelfAt, 0, 1, 1);
            commonExitEffect(ingredient_[k], Side::Right);
        }
        Sprite* beansBowl = ingredient_[kBeans - 1];
        Size bs = beansBowl->contentSize();
        beansOverlay_ = createSprite(beansBowl, "beans_bowl1.png", {bs.width / 2, bs.height / 2}, 0, 1, 1);
        saltShower_ = addSaltShower(ingredient_[kSalt - 1]);

        commonExitEffect(bowl_, Side::Right);
        commonEntryEffect(bowl_, Side::Right);
        setRules();
        usualStart(kFlour, kFlour, Vec2{386, 393}, [this] { commonEntryEffect(ingredient_[0], Side::Right); });
    }

    Sprite* current() const { return step() >= kFlour && step() <= kStir ? ingredient_[step() - 1] : nullptr; }

    std::optional<Need> need() const override {
        Sprite* item = current();
        if (!item || done()) return std::nullopt;
        return Need{step() == kStir ? Need::Way::Stir : Need::Way::Drag, item, kTargets[step() - 1]};
    }

    // The recipe: five ingredients go into the bowl, then the spoon stirs over it.
    void setRules() {
        auto into = [this](int k, void (JScreen1::*pours)(Sprite*)) {
            auto reached = [this, k, pours] {
                PutSound();
                (this->*pours)(ingredient_[k - 1]);
            };
            return StepRule{[this] { return takeIngredient(); }, kTargets[k - 1], reached};
        };
        StepRule stirring{[this] { return takeSpoon(); }};
        stirring.moved = [this] { stirMove(); };
        stirring.released = [this] {
            handIndicator_->setVisible(false);
            dropBack(ingredient_[kStir - 1]);
        };
        setStepRules({{kFlour, into(kFlour, &JScreen1::pourFlour)},
                      {kEgg, into(kEgg, &JScreen1::crackEgg)},
                      {kSalt, into(kSalt, &JScreen1::shakeSalt)},
                      {kBeans, into(kBeans, &JScreen1::pourBeans)},
                      {kWater, into(kWater, &JScreen1::pourWater)},
                      {kStir, std::move(stirring)}});
    }

    Node* takeIngredient() { return pickUpRaised(current()); }
    Node* takeSpoon() { return beginStir(takeIngredient()); }

    // ---- the five pours ---------------------------------------------------------------
    void pourFlour(Sprite* bag) {
        bag->runAction(seq(pour(bag, kFlourPour, flour_, {}, [this, bag] {
            celebrate();
            giveBack(bag);
        })));
    }

    void crackEgg(Sprite* egg) {
        egg->runAction(seq(jumpTo(0.5f, {401, 501}, 50, 1), jumpTo(0.5f, {525, 346}, 50, 1),
                           jumpBy(1.0f, {0, 0}, 10, 2), call([egg] { egg->setTexture("egg2.png"); }),
                           moveTo(1.0f, {401, 501}), call([egg] { egg->setTexture("egg3.png"); }), delay(0.3f),
                           call([this, egg] {
                               egg->setTexture("egg4.png");
                               egg_->setOpacity(255);
                               egg_->setScale(0);
                               JallyEffect(egg_);
                           }),
                           hide(), call([this] {
                               celebrate();
                               nextStepAfter(1.2f);
                           })));
    }

    void shakeSalt(Sprite* shaker) {
        shaker->runAction(seq(saltShake({463, 554}, saltShower_, salt_, [this, shaker] {
            celebrate();
            giveBack(shaker);
        })));
    }

    void pourBeans(Sprite* beansBowl) {
        float wait = CommonBowlEffect(beansBowl, beansOverlay_, beans_, {367, 520}, savedPosition());
        after(this, wait, [this] { nextStep(); });
    }

    void pourWater(Sprite* jug) {
        jug->runAction(seq(pour(
            jug, kWaterPour, water_, [jug](Weak<ParticleSystem>) { jug->setTexture("water_jug3.png"); },
            [this, jug] {
                celebrate();
                jug->setTexture("water_jug2.png");
                giveBack(jug);
            })));
    }

    // ---- stirring: one counted stir per move that leaves the spoon over the bowl -------
    void stirMove() {
        Sprite* spoon = ingredient_[kStir - 1];
        follow(spoon);
        if (reaches(spoon, kTargets[kStir - 1])) stir();
    }

    void stir() {
        handIndicator_->setVisible(false);
        ++stirs_;
        for (Sprite* content : {flour_, salt_, water_, beans_, egg_}) content->setRotation(content->rotation() + 5);
        if (stirs_ == kMixStages[0].stirs)
            for (Sprite* gone : {salt_, water_, beans_, egg_}) gone->setOpacity(0);
        for (const MixStage& stage : kMixStages)
            if (stirs_ == stage.stirs) flour_->setTexture(stage.picture);
        if (stirs_ < kStirsToFinish) return;

        dragDone();
        celebrate();
        stopLoopSound();
        commonExitWithEffect(ingredient_[kStir - 1], Side::Right);
        after(this, 1.2f, [this] {
            viewDone();
            HintLabelCome(50);
            Touch_Method(1.1f);
        });
    }

    // ---- between steps ----------------------------------------------------------------
    void celebrate() { starSuccess(bowl_, 1); }

    // The used ingredient turns upright, hops back to where it was taken and slides away.
    void giveBack(Sprite* item) {
        Vec2 home = savedPosition();
        item->runAction(seq(rotateTo(0.5f, 0), easeInOut(jumpTo(0.5f, home, 80, 1), 0.5f), call([this, item] {
                                commonExitWithEffect(item, Side::Right);
                                nextStepAfter(1.2f);
                            })));
    }

    void nextStepAfter(float seconds) {
        after(this, seconds, [this] { nextStep(); });
    }

    void nextStep() {
        int next = step() + 1;
        setStep(next);
        HintLabelCome(next);
        commonEntryEffect(ingredient_[next - 1], Side::Right);
        Touch_Method(next == kWater ? 1.5f : 1.1f);
        if (next == kBeans) TouchOn();  // the beans bowl can be taken while it slides in
    }

    Sprite* bowl_ = nullptr;
    Sprite* flour_ = nullptr;  // later the batter
    Sprite* egg_ = nullptr;
    Sprite* salt_ = nullptr;
    Sprite* beans_ = nullptr;
    Sprite* water_ = nullptr;
    Sprite* beansOverlay_ = nullptr;
    ParticleSystem* saltShower_ = nullptr;
    std::array<Sprite*, 6> ingredient_{};
    int stirs_ = 0;
};

HDK_REGISTER_SCENE(JScreen1);
