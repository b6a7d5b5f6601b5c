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

// Ingredient pictures in step order (ingredient k serves step k).
constexpr std::array<const char*, 6> kIngredients{"flour_Thumb.png", "egg1.png", "salt.png",
                                                  "beans_bowl.png", "water_jug1.png", "spoon.png"};

// Where each step's ingredient must be dragged.
constexpr std::array<Rect, 6> kTargets{Rect{381, 349, 100, 100}, Rect{381, 349, 100, 100}, Rect{381, 349, 100, 100},
                                       Rect{292, 418, 250, 250}, Rect{381, 349, 100, 100}, Rect{416, 382, 126, 121}};

// The batter's look by counted stirs.
struct MixStage {
    int stirs;
    const char* picture;
};
constexpr std::array<MixStage, 4> kMixStages{{{10, "bowl_Mix1.png"}, {90, "bowl_Mix2.png"}, {180, "bowl_Mix3.png"},
                                              {250, "bowl_Mix4.png"}}};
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
            commonExitEffect(ingredient_[k], 1);
        }
        Sprite* beansBowl = ingredient_[kBeans - 1];
        Size bs = beansBowl->contentSize();
        beansOverlay_ = createSprite(beansBowl, "beans_bowl1.png", {bs.width / 2, bs.height / 2}, 0, 1, 1);
        saltShower_ = addParticles(ingredient_[kSalt - 1], "R8_saltPar.plist", {56, 165});
        saltShower_->setRotation(130);
        saltShower_->stopSystem();

        commonExitEffect(bowl_, 1);
        commonEntryEffect(bowl_, 1);
        usualStart(kFlour, kFlour, Vec2{386, 393}, [this] { commonEntryEffect(ingredient_[0], 1); });
    }

    Sprite* current() const { return step() >= kFlour && step() <= kStir ? ingredient_[step() - 1] : nullptr; }

    void onTouchBegan() override {
        Sprite* item = current();
        if (!item || !hits(item)) return;
        pickUp(item);
        item->setLocalZOrder(5);
        if (step() == kStir) {
            handIndicator_->setVisible(true);
            startLoopSound("SpoomMix.mp3");
        }
    }

    void onTouchMoved() override {
        Sprite* item = current();
        if (!isDragging() || !item) return;
        follow(item);
        if (!reaches(item, kTargets[step() - 1])) return;
        if (step() == kStir) {
            stir();
            return;
        }
        setDragging(false);
        TouchOff();
        PutSound();
        switch (step()) {
            case kFlour: pourFlour(item); break;
            case kEgg: crackEgg(item); break;
            case kSalt: shakeSalt(item); break;
            case kBeans: pourBeans(item); break;
            case kWater: pourWater(item); break;
        }
    }

    void onTouchEnded() override {
        Sprite* item = current();
        if (!isDragging() || !item) return;
        handIndicator_->setVisible(false);
        dropBack(item);
    }

    // ---- the five pours ---------------------------------------------------------------
    void pourFlour(Sprite* bag) {
        bag->runAction(seq(spawn(jumpTo(0.5f, {530, 505}, 200, 1), rotateTo(0.5f, -80)), call([this, bag] {
                               director().audio().playEffect("add_powder.mp3", true);
                               flour_->runAction(scaleTo(3.0f, 1));
                               addParticles(bag, "flour.plist", {70, 189})->setRotation(80);
                           }),
                           delay(3.0f), call([this, bag] {
                               director().audio().stopAllEffects();
                               celebrate();
                               giveBack(bag);
                           })));
    }

    void crackEgg(Sprite* egg) {
        egg->runAction(seq(jumpTo(0.5f, {401, 501}, 50, 1), jumpTo(0.5f, {525, 346}, 50, 1), jumpBy(1.0f, {0, 0}, 10, 2),
                           call([egg] { egg->setTexture("egg2.png"); }), moveTo(1.0f, {401, 501}),
                           call([egg] { egg->setTexture("egg3.png"); }), delay(0.3f), call([this, egg] {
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
        salt_->runAction(seq(delay(0.5f), fadeTo(1.5f, 255)));
        auto saltOn = [this] {
            playSound("SaltSound.mp3");
            saltShower_->resetSystem();
        };
        auto shake = seq(moveTo(0.3f, {463, 554}), call(saltOn), moveTo(0.3f, {473, 574}), call([this] {
                             saltShower_->stopSystem();
                             director().audio().stopAllEffects();
                         }),
                         moveTo(0.3f, {453, 534}), call(saltOn));
        shaker->runAction(seq(spawn(jumpTo(0.5f, {463, 554}, 200, 1), rotateTo(0.5f, -130)), repeat(shake, 2),
                              call([this, shaker] {
                                  saltShower_->stopSystem();
                                  director().audio().stopAllEffects();
                                  celebrate();
                                  giveBack(shaker);
                              })));
    }

    void pourBeans(Sprite* beansBowl) {
        float wait = CommonBowlEffect(beansBowl, beansOverlay_, beans_, {367, 520}, savedPosition());
        runAction(seq(delay(wait), call([this] { nextStep(); })));
    }

    void pourWater(Sprite* jug) {
        jug->runAction(seq(spawn(jumpTo(0.5f, {533, 540}, 200, 1), rotateTo(0.5f, -80)), call([this, jug] {
                               director().audio().playEffect("water.mp3", true);
                               jug->setTexture("water_jug3.png");
                               water_->runAction(scaleTo(3.0f, 1));
                               addParticles(jug, "water2.plist", {28, 204})->setRotation(80);
                           }),
                           delay(3.0f), call([this, jug] {
                               director().audio().stopAllEffects();
                               celebrate();
                               jug->setTexture("water_jug2.png");
                               giveBack(jug);
                           })));
    }

    // ---- stirring ---------------------------------------------------------------------
    void stir() {
        handIndicator_->setVisible(false);
        ++stirs_;
        for (Sprite* content : {flour_, salt_, water_, beans_, egg_}) content->setRotation(content->rotation() + 5);
        if (stirs_ == kMixStages[0].stirs)
            for (Sprite* gone : {salt_, water_, beans_, egg_}) gone->setOpacity(0);
        for (const MixStage& stage : kMixStages)
            if (stirs_ == stage.stirs) flour_->setTexture(stage.picture);
        if (stirs_ < kStirsToFinish) return;

        setDragging(false);
        TouchOff();
        celebrate();
        stopLoopSound();
        commonExitWithEffect(ingredient_[kStir - 1], 1);
        runAction(seq(delay(1.2f), call([this] {
                          viewDone();
                          HintLabelCome(50);
                          Touch_Method(1.1f);
                      })));
    }

    // ---- between steps ----------------------------------------------------------------
    void celebrate() { starSuccess(bowl_, 1); }

    // The used ingredient turns upright, hops back to where it was taken and slides away.
    void giveBack(Sprite* item) {
        Vec2 home = savedPosition();
        item->runAction(seq(rotateTo(0.5f, 0), easeInOut(jumpTo(0.5f, home, 80, 1), 0.5f),
                            call([this, item] {
                                commonExitWithEffect(item, 1);
                                nextStepAfter(1.2f);
                            })));
    }

    void nextStepAfter(float seconds) {
        runAction(seq(delay(seconds), call([this] { nextStep(); })));
    }

    void nextStep() {
        int next = step() + 1;
        setStep(next);
        HintLabelCome(next);
        commonEntryEffect(ingredient_[next - 1], 1);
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
