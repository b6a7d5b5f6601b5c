// Toppings and eating: red and yellow sauce, spinach and carrot on the hot dog, then it
// is eaten bite by bite; the eighth bite in the zone finishes the level.
#include <array>
#include <vector>

#include "common/Helpers.hpp"
#include "stations/StationScreen.hpp"

using namespace e2d;

namespace {

enum Step { kRed = 1, kYellow = 2, kSpinach = 3, kCarrot = 4 };

constexpr Vec2 kItemAt{242, 355};
constexpr Vec2 kOnRoll{158, 58};
constexpr Rect kDropRect{568, 318, 80, 80};
constexpr Rect kBiteZone{374, 239, 310, 100};
constexpr int kBitesToFinish = 8;
constexpr Vec2 kFarAway{100000, 100000};

// One straight move of a sauce bottle's zigzag.
struct PathPoint {
    Vec2 to;
    float seconds;
};

// A sauce: its thumbnail, the bottle it becomes while held, its bar picture, and the
// zigzag that lays it along the hot dog (the first point is reached while tipping).
struct Sauce {
    const char* thumb;
    const char* bottle;
    const char* bar;
    float barSeconds;
    std::vector<PathPoint> path;
};

const std::array<Sauce, 2>& sauces() {
    static const std::array<Sauce, 2> table{{
        {"Ketchup_Thumb.png", "Ketchup.png", "Ketchup_sauce.png", 6.0f,
         {{{537, 348}, 0.5f}, {{561, 399}, 0.5f}, {{580, 342}, 0.5f}, {{615, 401}, 0.5f}, {{625, 340}, 0.5f},
          {{659, 404}, 0.5f}, {{669, 343}, 0.5f}, {{705, 400}, 0.5f}, {{711, 342}, 0.0f}, {{739, 396}, 0.5f},
          {{756, 346}, 0.5f}, {{786, 399}, 0.5f}, {{795, 349}, 0.5f}, {{814, 393}, 0.5f}}},
        {"Mayonnaise_Thumb.png", "Mayonnaise.png", "Mayonnaise_sauce.png", 6.5f,
         {{{540, 395}, 0.5f}, {{563, 348}, 0.5f}, {{578, 399}, 0.5f}, {{612, 342}, 0.5f}, {{626, 402}, 0.5f},
          {{657, 344}, 0.5f}, {{667, 399}, 0.5f}, {{704, 340}, 0.5f}, {{711, 400}, 0.5f}, {{736, 342}, 0.5f},
          {{753, 399}, 0.5f}, {{786, 341}, 0.5f}, {{794, 393}, 0.5f}, {{810, 350}, 0.5f}}},
    }};
    return table;
}

// A topping: what lies on the hot dog, what the bowl holds, and the flake picture.
struct Topping {
    const char* onRoll;
    const char* inBowl;
    const char* flake;
};
constexpr std::array<Topping, 2> kToppings{{{"aonori.png", "aonori_Bowl.png", "aonori_2_3.png"},
                                            {"beni.png", "beni_Bowl.png", "beni_shoga_2_1.png"}}};

}  // namespace

class JScreen5 : public Station<JScreen5> {
public:
    const char* className() const override { return "JScreen5"; }

    // Starts the eating step: the finished plate becomes a snapshot that bites cut into.
    void visitWork() {
        eatMode_ = true;
        takeSnapshot(plate_);
        roll_->setVisible(false);
        for (ToppingParts& t : toppings_) t.onRoll->setVisible(false);
        for (ProgressTimer* bar : bars_) bar->setVisible(false);
    }

private:
    const HintTable& hints() const override {
        static const HintTable table{{1, "Apply Red Sauce"},
                                     {2, "Apply Yellow Sauce"},
                                     {3, "Apply Spinach"},
                                     {4, "Apply Carrot"},
                                     {5, "Tap To Eat"}};
        return table;
    }

    void create_playarea() override {
        plate_ = createSprite(this, "Tap_To_Eat_plate.png", {585, 282}, 10, 1, 1);
        roll_ = createSprite(plate_, "Roll-Ani.png", {188, 124}, 10, 1, 1);
        for (std::size_t i = 0; i < sauces().size(); ++i) {
            auto bar = ProgressTimer::create(Sprite::create(sauces()[i].bar));
            bar->setMidpoint({0, 0});
            bar->setBarChangeRate({1, 0});
            bar->setPercentage(0);
            bar->setPosition(kOnRoll);
            roll_->addChild(bar);
            bars_[i] = bar.get();
        }
        for (std::size_t i = 0; i < kToppings.size(); ++i) {
            toppings_[i].onRoll = createSprite(roll_, kToppings[i].onRoll, kOnRoll, 10, 1, 1);
            toppings_[i].onRoll->setOpacity(0);
        }
        for (std::size_t i = 0; i < sauces().size(); ++i) {
            items_[i] = createSprite(this, sauces()[i].thumb, kItemAt, 10, 1, 1);
            commonExitEffect(items_[i], 2);
        }
        for (std::size_t i = 0; i < kToppings.size(); ++i) {
            ToppingParts& t = toppings_[i];
            Sprite* bowl = createSprite(this, "Bowl.png", kItemAt, 10, 1, 1);
            Size bs = bowl->contentSize();
            Vec2 centre{bs.width / 2, bs.height / 2};
            t.content = createSprite(bowl, kToppings[i].inBowl, centre, 0, 1, 1);
            createSprite(bowl, "Bowl_up.png", centre, 0, 1, 1);
            t.shower = addParticles(bowl, "chocolateParticle.plist", {85, 91});
            Sprite* flakes = createSprite(this, kToppings[i].flake, kFarAway, 0, 1, 1);
            t.shower->setTexture(Ptr<Texture>(flakes->texture()));
            t.shower->setRotation(80);
            commonExitEffect(bowl, 2);
            t.shower->stopSystem();
            items_[kSpinach - 1 + i] = bowl;
        }
        usualStart(kRed, 1, std::nullopt, [this] { commonEntryEffect(items_[0], 2); });
    }

    Sprite* item() const { return step() >= kRed && step() <= kCarrot ? items_[step() - 1] : nullptr; }
    bool isSauceStep() const { return step() == kRed || step() == kYellow; }

    void onTouchBegan() override {
        if (eatMode_) {
            eat();
            return;
        }
        Sprite* it = item();
        if (!it || !hits(it)) return;
        pickUp(it, isSauceStep());
        if (isSauceStep()) it->setTexture(sauces()[step() - 1].bottle);
    }

    void onTouchMoved() override {
        Sprite* it = item();
        if (!isDragging() || !it) return;
        follow(it);
        if (!reaches(it, kDropRect)) return;
        setDragging(false);
        TouchOff();
        if (isSauceStep()) applySauce(it, std::size_t(step() - 1));
        else applyTopping(it, std::size_t(step() - kSpinach));
    }

    void onTouchEnded() override {
        Sprite* it = item();
        if (!isDragging() || !it) return;
        setDragging(false);
        Touch_Method(0.5f);
        const char* thumb = isSauceStep() ? sauces()[step() - 1].thumb : nullptr;
        it->runAction(seq(goHome(), call([it, thumb] {
                              if (thumb) it->setTexture(thumb);
                          })));
    }

    ActionPtr goHome() const {
        return spawn(rotateTo(0.5f, 0), easeInOut(jumpTo(0.5f, savedPosition(), 80, 1), 0.5f));
    }

    void applySauce(Sprite* bottle, std::size_t which) {
        const Sauce& sauce = sauces()[which];
        ProgressTimer* bar = bars_[which];
        std::vector<ActionPtr> steps;
        steps.push_back(spawn(moveTo(0.5f, sauce.path.front().to), rotateTo(0.5f, -120)));
        steps.push_back(call([bar, &sauce] { bar->runAction(progressFromTo(sauce.barSeconds, 0, 100)); }));
        for (std::size_t i = 1; i < sauce.path.size(); ++i) steps.push_back(moveTo(sauce.path[i].seconds, sauce.path[i].to));
        steps.push_back(goHome());
        steps.push_back(call([bottle, &sauce] {
            commonExitWithEffect(bottle, 2);
            bottle->setTexture(sauce.thumb);
        }));
        steps.push_back(delay(0.5f));
        steps.push_back(call([this] { beginStep(step() + 1); }));
        bottle->runAction(seq(std::move(steps)));
    }

    void applyTopping(Sprite* bowl, std::size_t which) {
        ToppingParts& t = toppings_[which];
        t.shower->resetSystem();
        t.content->runAction(seq(delay(0.5f), fadeTo(3.0f, 0)));
        bowl->runAction(seq(spawn(rotateTo(0.5f, -80), jumpTo(0.5f, {544, 534}, 100, 1)),
                            call([&t] { t.onRoll->runAction(fadeTo(3.0f, 255)); }), moveTo(1.0f, {737, 513}),
                            moveTo(1.0f, {544, 534}), moveTo(1.0f, {737, 513}), call([&t] { t.shower->stopSystem(); }),
                            goHome(), call([this, bowl] { toppingDone(bowl); })));
    }

    void toppingDone(Sprite* bowl) {
        commonExitWithEffect(bowl, 2);
        if (step() == kSpinach) {
            runAction(seq(delay(1.0f), call([this] { beginStep(kCarrot); })));
            return;
        }
        TouchOn();
        HintLabelCome(5);
        visitWork();
    }

    void beginStep(int s) {
        setStep(s);
        HintLabelCome(s);
        commonEntryEffect(items_[s - 1], 2);
        TouchOn();
    }

    void eat() {
        biteAt(touchPoint());
        if (!kBiteZone.contains(touchPoint())) return;
        playSound("eat.mp3");
        if (++bites_ == kBitesToFinish) phaseDone();
    }

    struct ToppingParts {
        Sprite* onRoll = nullptr;
        Sprite* content = nullptr;
        ParticleSystem* shower = nullptr;
    };

    Sprite* plate_ = nullptr;
    Sprite* roll_ = nullptr;
    std::array<ProgressTimer*, 2> bars_{};
    std::array<ToppingParts, 2> toppings_{};
    std::array<Sprite*, 4> items_{};  // red sauce, yellow sauce, spinach bowl, carrot bowl
    bool eatMode_ = false;
    int bites_ = 0;
};

HDK_REGISTER_SCENE(JScreen5);
