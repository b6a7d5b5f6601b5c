// Making batter: flour, egg, salt, beans and water go into the bowl, then the spoon
// stirs until the batter is smooth.
#include <array>

#include "common/Helpers.hpp"
#include "stations/StationScreen.hpp"

using namespace e2d;

namespace {

// The values run from 1 to 6 without a gap, and much rests on that: advance(step() + 1) walks
// through them, and each also serves as the hint number and as the key of its ingredient. A step
// put in the middle needs its picture at the same place in kIngredients.
enum Step { kFlour = 1, kEgg, kSalt, kBeans, kWater, kStir };
constexpr int kDoneHint = 50;  // unlisted: "Good Job"

constexpr Vec2 kBowlAt{381, 340};
constexpr Vec2 kShelfAt{807, 400};
constexpr Pour kFlourPour{{530, 505}, 0.5f, 200, -80, "add_powder.mp3", "flour.plist", {70, 189}, 3.0f};
constexpr Pour kWaterPour{{533, 540}, 0.5f, 200, -80, "water.mp3", "water2.plist", {28, 204}, 3.0f};

// Ingredient pictures in step order (ingredient k serves step k).
constexpr std::array<const char*, 6> kIngredients{"flour_Thumb.png", "egg1.png",       "salt.png",
                                                  "beans_bowl.png",  "water_jug1.png", "spoon.png"};

constexpr Rect kBowlTarget{381, 349, 100, 100};
constexpr Rect kBeansTarget{292, 418, 250, 250};
constexpr Rect kStirTarget{416, 382, 126, 121};

// The batter's look by counted stirs.
struct MixStage {
    // Compared with == against a count that grows by one, so each picture is set once, on exactly
    // this stir.
    int stirs;
    const char* picture;
};
constexpr std::array<MixStage, 4> kMixStages{
    {{10, "bowl_Mix1.png"}, {90, "bowl_Mix2.png"}, {180, "bowl_Mix3.png"}, {250, "bowl_Mix4.png"}}};
// Equal to the last stage on purpose: stir() changes the picture before it checks for the end, so
// stir 250 both shows the fourth picture and finishes.
constexpr int kStirsToFinish = 250;

}  // namespace

// Each ingredient has two sprites: the one the player drags from the shelf, and its content lying
// in the bowl from the start but unseen. A step's row leads from taking the item to its pour
// method, which brings up the content and, when its effects are over, moves on to the next step.
class JScreen1 : public Station<JScreen1> {
    const char* backgroundPicture() const override { return "BG.png"; }

    void create_playarea() override {
        bowl_ = createSprite(this, "Bowl_Emty.png", kBowlAt, 0, 1, 1);
        // Flour, beans and water wait at scale 0, while egg and salt have full scale but opacity
        // 0. Each pour must undo the kind of hiding its content started with.
        flour_ = createSprite(this, "bowl0_flour.png", kBowlAt, 0, 0, 0);
        egg_ = createSprite(this, "bowl_egg.png", kBowlAt, 0, 1, 1);
        egg_->setOpacity(0);
        salt_ = createSprite(this, "HS2_pan_salt.png", kBowlAt, 0, 1, 1);
        salt_->setOpacity(0);
        beans_ = createSprite(this, "beans_bowl1.png", kBowlAt, 0, 0, 0);
        water_ = createSprite(this, "J_bowl_water.png", kBowlAt, 0, 0, 0);
        // Counting starts at kFlour, not 0, so picture 0 gets key 1 and the spoon, picture 5, gets
        // key 6, which is kStir.
        int k = kFlour;
        for (const char* picture : kIngredients) {
            Sprite* item = ingredient_[k++] = createSprite(this, picture, kShelfAt, 0, 1, 1);
            commonExitEffect(item, Side::Right);
        }
        Sprite* beansBowl = ingredient(kBeans);
        Size bs = beansBowl->contentSize();
        // A child of the beans bowl, so it is placed in the bowl's own coordinates, where half the
        // width and height is the middle, and it travels with the bowl.
        beansOverlay_ = createSprite(beansBowl, "beans_bowl1.png", {bs.width / 2, bs.height / 2}, 0, 1, 1);
        saltShower_ = addSaltShower(ingredient(kSalt));

        commonExitEffect(bowl_, Side::Right);
        commonEntryEffect(bowl_, Side::Right);
        // Must come after the loop above: the rows look up their sprites while the table is being
        // built.
        setRules();
        usualStart(kFlour, Vec2{386, 393});
    }

    // at() throws for a key outside 1 to 6, where operator[] would quietly add a null sprite.
    Sprite* ingredient(int k) const { return ingredient_.at(k); }

    // The recipe: five ingredients go into the bowl, each sliding in as its step begins,
    // then the spoon stirs over it.
    void setRules() {
        // Builds the row shared by the five pours; only the target, the pour method and the touch
        // timing differ. The lambdas copy k and pours because they run long after this call has
        // returned.
        auto into = [this](int k, const char* hint, Rect target, void (JScreen1::*pours)(Sprite*), Touches touches) {
            return StepRow{.step = k,
                           .hint = k,
                           .text = hint,
                           .item = always(ingredient(k)),
                           .target = target,
                           .take = [this] { return takeIngredient(); },
                           .reached =
                               [this, k, pours] {
                                   PutSound();
                                   (this->*pours)(ingredient(k));
                               },
                           .entry = ingredient(k),
                           .touches = touches};
        };
        setSteps({into(kFlour, "Add Flour", kBowlTarget, &JScreen1::pourFlour, {}),
                  into(kEgg, "Add Egg", kBowlTarget, &JScreen1::crackEgg, {.after = 1.1f}),
                  into(kSalt, "Add Salt", kBowlTarget, &JScreen1::shakeSalt, {.after = 1.1f}),
                  // The beans bowl can be taken while it slides in.
                  into(kBeans, "Add Beans", kBeansTarget, &JScreen1::pourBeans, {.after = 1.1f, .now = true}),
                  into(kWater, "Add Water", kBowlTarget, &JScreen1::pourWater, {.after = 1.5f}),
                  {.step = kStir,
                   .hint = kStir,
                   .text = "Mix It Well",
                   .way = Need::Way::Stir,
                   .item = always(ingredient(kStir)),
                   .target = kStirTarget,
                   .take = [this] { return takeSpoon(); },
                   .moved = [this] { stirMove(); },
                   .released =
                       [this] {
                           // Letting go does not touch stirs_, so the count carries on at the next
                           // grip: 120 stirs, a pause and 130 more also make 250.
                           handIndicator_->setVisible(false);
                           dropBack(ingredient(kStir));
                       },
                   .entry = ingredient(kStir),
                   .touches = {.after = 1.1f}}});
    }

    // Serves all six steps, the spoon's too, because the current step is also the key of its item.
    Node* takeIngredient() { return pickUpRaised(ingredient(step())); }
    Node* takeSpoon() { return beginStir(takeIngredient()); }

    // ---- the five pours ---------------------------------------------------------------
    void pourFlour(Sprite* bag) {
        bag->runAction(seq(pour(bag, kFlourPour, flour_, {}, [this, bag] {
            celebrate();
            giveBack(bag);
        })));
    }

    void crackEgg(Sprite* egg) {
        // The shell is hidden at the end and never returns to the shelf, so this goes straight to
        // nextStepAfter() without giveBack(). The actions before the egg opens take 0.5 + 0.5 + 1
        // + 1 + 0.3 = 3.3 seconds.
        egg->runAction(seq(jumpTo(0.5f, {401, 501}, 50, 1), jumpTo(0.5f, {525, 346}, 50, 1),
                           jumpBy(1.0f, {0, 0}, 10, 2), call([egg] { egg->setTexture("egg2.png"); }),
                           moveTo(1.0f, {401, 501}), call([egg] { egg->setTexture("egg3.png"); }), delay(0.3f),
                           call([this, egg] {
                               egg->setTexture("egg4.png");
                               // egg_ is the content in the bowl, egg the shell in hand. Opacity
                               // has to be restored first, or the wobble would play unseen.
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
        // The effect returns how long to wait instead of taking a closing callback, and it is
        // handed the place the bowl was taken from, so giveBack() is not used here.
        float wait = CommonBowlEffect(beansBowl, beansOverlay_, beans_, {367, 520}, savedPosition());
        after(this, wait, [this] { advance(step() + 1); });
    }

    void pourWater(Sprite* jug) {
        jug->runAction(seq(pour(
            jug, kWaterPour, water_, [jug](Weak<ParticleSystem>) { jug->setTexture("water_jug3.png"); },
            [this, jug] {
                celebrate();
                // Changed before giveBack(), so the jug already has this picture on its way home.
                jug->setTexture("water_jug2.png");
                giveBack(jug);
            })));
    }

    // ---- stirring: one counted stir per move that leaves the spoon over the bowl -------
    void stirMove() {
        Sprite* spoon = ingredient(kStir);
        // The spoon is moved first and tested afterwards, so the stir is judged by its new place.
        // A move outside the target still drags the spoon but does not count.
        follow(spoon);
        if (reaches(spoon, kStirTarget)) stir();
    }

    void stir() {
        handIndicator_->setVisible(false);
        ++stirs_;
        // Five degrees a stir makes 1250 degrees over 250 stirs, nearly three and a half turns.
        for (Sprite* content : {flour_, salt_, water_, beans_, egg_}) content->setRotation(content->rotation() + 5);
        // From the tenth stir flour_ alone stands for the whole mixture, so the other contents
        // fade out on the same stir that gives it the first batter picture.
        if (stirs_ == kMixStages[0].stirs)
            for (Sprite* gone : {salt_, water_, beans_, egg_}) gone->setOpacity(0);
        for (const MixStage& stage : kMixStages)
            if (stirs_ == stage.stirs) flour_->setTexture(stage.picture);
        if (stirs_ < kStirsToFinish) return;

        // Stirring is the last step, so nothing advances from here; the station is closed after a
        // pause instead.
        dragDone();
        celebrate();
        stopLoopSound();
        commonExitWithEffect(ingredient(kStir), Side::Right);
        after(this, 1.2f, [this] {
            viewDone();
            HintLabelCome(kDoneHint);
            Touch_Method(1.1f);
        });
    }

    // ---- between steps ----------------------------------------------------------------
    void celebrate() { starSuccess(bowl_, 1); }

    // The used ingredient turns upright, hops back to where it was taken and slides away.
    void giveBack(Sprite* item) {
        // Relies on no other item having been picked up since this one, as the saved position
        // would then be that item's. Turn, hop and pause add up to 0.5 + 0.5 + 1.2 = 2.2 seconds
        // before the next step.
        Vec2 home = savedPosition();
        item->runAction(seq(rotateTo(0.5f, 0), easeInOut(jumpTo(0.5f, home, 80, 1), 0.5f), call([this, item] {
                                commonExitWithEffect(item, Side::Right);
                                nextStepAfter(1.2f);
                            })));
    }

    void nextStepAfter(float seconds) {
        // step() is read when the time is up, not when the wait begins, so only one such call may
        // be pending: two would skip a step.
        after(this, seconds, [this] { advance(step() + 1); });
    }

    Sprite* bowl_ = nullptr;
    Sprite* flour_ = nullptr;  // later the batter
    Sprite* egg_ = nullptr;
    Sprite* salt_ = nullptr;
    Sprite* beans_ = nullptr;
    Sprite* water_ = nullptr;
    Sprite* beansOverlay_ = nullptr;
    ParticleSystem* saltShower_ = nullptr;
    std::map<int, Sprite*> ingredient_;  // by step
    int stirs_ = 0;
};

HDK_REGISTER_SCENE(JScreen1);
