// Toppings and eating: red and yellow sauce, spinach and carrot on the hot dog, then it
// is eaten bite by bite; the eighth bite in the zone finishes the level.
#include <array>
#include <vector>

#include "common/Helpers.hpp"
#include "stations/SauceAndEat.hpp"

using namespace e2d;

namespace {

enum Step { kRed = 1, kYellow = 2, kSpinach = 3, kCarrot = 4 };
constexpr int kEatHint = 5;

constexpr Vec2 kOnRoll{158, 58};
constexpr Rect kBiteZone{374, 239, 310, 100};
constexpr Vec2 kFarAway{100000, 100000};

// A topping: what lies on the hot dog, what the bowl holds, the flake picture, and its
// step and hint.
struct Topping {
    const char* onRoll;
    const char* inBowl;
    const char* flake;
    int step;
    const char* hint;
};
constexpr std::array<Topping, 2> kToppings{
    {{"aonori.png", "aonori_Bowl.png", "aonori_2_3.png", kSpinach, "Apply Spinach"},
     {"beni.png", "beni_Bowl.png", "beni_shoga_2_1.png", kCarrot, "Apply Carrot"}}};

}  // namespace

class JScreen5 : public Screen<JScreen5, SauceAndEat> {
    // What a topping's bowl leaves on the roll, holds and sheds.
    struct ToppingParts {
        Sprite* onRoll = nullptr;
        Sprite* content = nullptr;
        ParticleSystem* shower = nullptr;
    };

public:
    void visitWork() override {
        eatingSnapshot(plate_, drawnBox({roll_}));
        roll_->setVisible(false);
        for (ToppingParts& t : toppings_) t.onRoll->setVisible(false);
        for (ProgressTimer* bar : bars_) bar->setVisible(false);
    }

private:
    void create_playarea() override {
        plate_ = createSprite(this, "Tap_To_Eat_plate.png", {585, 282}, 10, 1, 1);
        roll_ = createSprite(plate_, "Roll-Ani.png", {188, 124}, 10, 1, 1);
        for (std::size_t i = 0; i < centreSauces().size(); ++i)
            bars_[i] = addSauceBar(roll_, centreSauces()[i], kOnRoll);
        for (std::size_t i = 0; i < kToppings.size(); ++i) {
            toppings_[i].onRoll = createSprite(roll_, kToppings[i].onRoll, kOnRoll, 10, 1, 1);
            toppings_[i].onRoll->setOpacity(0);
        }
        Sprite* red = addItem(centreSauces()[0].thumb);
        Sprite* yellow = addItem(centreSauces()[1].thumb);
        std::vector<StepRow> steps{
            saucing(kRed, kRed, "Apply Red Sauce", centreSauces()[0], red, bars_[0], [this] { advance(kYellow); }),
            saucing(kYellow, kYellow, "Apply Yellow Sauce", centreSauces()[1], yellow, bars_[1],
                    [this] { advance(kSpinach); })};
        for (std::size_t i = 0; i < kToppings.size(); ++i) {
            ToppingParts& t = toppings_[i];
            Sprite* bowl = createSprite(this, "Bowl.png", kItemAt, 10, 1, 1);
            Size bs = bowl->contentSize();
            Vec2 centre{bs.width / 2, bs.height / 2};
            t.content = createSprite(bowl, kToppings[i].inBowl, centre, 0, 1, 1);
            createSprite(bowl, "Bowl_up.png", centre, 0, 1, 1);
            t.shower = addEmitter(bowl, "chocolateParticle.plist", {85, 91});
            Sprite* flakes = createSprite(this, kToppings[i].flake, kFarAway, 0, 1, 1);
            t.shower->setTexture(Ptr<Texture>(flakes->texture()));
            t.shower->setRotation(80);
            commonExitEffect(bowl, Side::Left);
            t.shower->stopSystem();
            const int k = kToppings[i].step;
            steps.push_back(bringing(k, k, kToppings[i].hint, bowl, [this, bowl, &t] { applyTopping(bowl, t); }));
        }
        setStepsThenEating(std::move(steps), kEatHint);
        usualStart(kRed);
    }

    Rect biteZone() const override { return kBiteZone; }

    void applyTopping(Sprite* bowl, ToppingParts& t) {
        t.shower->resetSystem();
        t.content->runAction(seq(delay(0.5f), fadeTo(3.0f, 0)));
        bowl->runAction(seq(spawn(rotateTo(0.5f, -80), jumpTo(0.5f, {544, 534}, 100, 1)),
                            call([&t] { t.onRoll->runAction(fadeTo(3.0f, 255)); }), moveTo(1.0f, {737, 513}),
                            moveTo(1.0f, {544, 534}), moveTo(1.0f, {737, 513}), call([&t] { t.shower->stopSystem(); }),
                            goHome(), call([this, bowl] { toppingDone(bowl); })));
    }

    void toppingDone(Sprite* bowl) {
        commonExitWithEffect(bowl, Side::Left);
        if (step() == kSpinach) {
            after(this, 1.0f, [this] { advance(kCarrot); });
            return;
        }
        beginEating();
    }

    Sprite* plate_ = nullptr;
    Sprite* roll_ = nullptr;
    std::array<ProgressTimer*, 2> bars_{};
    std::array<ToppingParts, 2> toppings_{};
};

HDK_REGISTER_SCENE(JScreen5);
