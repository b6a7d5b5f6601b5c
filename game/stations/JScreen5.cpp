// Toppings and eating: red and yellow sauce, spinach and carrot on the hot dog, then it
// is eaten bite by bite; the eighth bite in the zone finishes the level.
#include <array>
#include <vector>

#include "common/Helpers.hpp"
#include "stations/Sauces.hpp"
#include "stations/StationScreen.hpp"

using namespace e2d;

namespace {

// The values double as hint numbers and, less one, as indexes into items_. Hint 5, for eating, has
// no step of its own.
enum Step { kRed = 1, kYellow = 2, kSpinach = 3, kCarrot = 4 };

constexpr Vec2 kItemAt{242, 355};
// Measured inside roll_, the parent of the sauce bars and the toppings.
constexpr Vec2 kOnRoll{158, 58};
constexpr Rect kDropRect{568, 318, 80, 80};
constexpr Rect kBiteZone{374, 239, 310, 100};
constexpr Vec2 kFarAway{100000, 100000};

// A topping: what lies on the hot dog, what the bowl holds, and the flake picture.
struct Topping {
    const char* onRoll;
    const char* inBowl;
    const char* flake;
};
// The order must follow kSpinach and kCarrot, because applyItem() finds the entry as step() -
// kSpinach.
constexpr std::array<Topping, 2> kToppings{
    {{"aonori.png", "aonori_Bowl.png", "aonori_2_3.png"}, {"beni.png", "beni_Bowl.png", "beni_shoga_2_1.png"}}};

}  // namespace

// Each step slides in one item, and dropping it on the hot dog plays an animation whose last
// callback starts the next step. The bars and toppings lie on roll_ from the start and are
// revealed as they are applied. After the carrot, visitWork() switches to eating through eatMode_,
// not through a new step.
class JScreen5 : public Station<JScreen5> {
public:
    // Starts the eating step: the finished plate becomes a snapshot that bites cut into.
    void visitWork() {
        eatMode_ = true;
        // The snapshot has to come before the hiding below, or the roll, sauces and toppings would
        // be missing from the picture that gets bitten.
        takeSnapshot(plate_, drawnBox({roll_}));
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
        for (std::size_t i = 0; i < centreSauces().size(); ++i)
            bars_[i] = addSauceBar(roll_, centreSauces()[i], kOnRoll);
        for (std::size_t i = 0; i < kToppings.size(); ++i) {
            toppings_[i].onRoll = createSprite(roll_, kToppings[i].onRoll, kOnRoll, 10, 1, 1);
            toppings_[i].onRoll->setOpacity(0);
        }
        // All four items share kItemAt and start moved out, so just the current step's item should
        // be in view.
        for (std::size_t i = 0; i < centreSauces().size(); ++i) {
            items_[i] = createSprite(this, centreSauces()[i].thumb, kItemAt, 10, 1, 1);
            commonExitEffect(items_[i], 2);
        }
        for (std::size_t i = 0; i < kToppings.size(); ++i) {
            ToppingParts& t = toppings_[i];
            Sprite* bowl = createSprite(this, "Bowl.png", kItemAt, 10, 1, 1);
            Size bs = bowl->contentSize();
            Vec2 centre{bs.width / 2, bs.height / 2};
            t.content = createSprite(bowl, kToppings[i].inBowl, centre, 0, 1, 1);
            createSprite(bowl, "Bowl_up.png", centre, 0, 1, 1);
            t.shower = addEmitter(bowl, "chocolateParticle.plist", {85, 91});
            // This sprite only supplies the flake texture for the emitter, so it is placed far
            // outside the visible area.
            Sprite* flakes = createSprite(this, kToppings[i].flake, kFarAway, 0, 1, 1);
            t.shower->setTexture(Ptr<Texture>(flakes->texture()));
            t.shower->setRotation(80);
            commonExitEffect(bowl, 2);
            t.shower->stopSystem();
            // The bowls follow the two sauces: i = 0 fills items_[2] and i = 1 fills items_[3].
            items_[kSpinach - 1 + i] = bowl;
        }
        setRules();
        // The first step does not go through beginStep(), so the red bottle's entry is passed in
        // here.
        usualStart(kRed, 1, std::nullopt, [this] { commonEntryEffect(items_[0], 2); });
    }

    Sprite* item() const { return step() >= kRed && step() <= kCarrot ? items_[step() - 1] : nullptr; }
    bool isSauceStep() const { return step() == kRed || step() == kYellow; }

    std::optional<Need> need() const override {
        if (done()) return std::nullopt;
        // Must be asked before item(): the step stays at kCarrot while eating, so item() would
        // still return the carrot bowl.
        if (eatMode_) return Need{Need::Way::Bite, nullptr, kBiteZone};
        if (Sprite* it = item()) return Need{Need::Way::Drag, it, kDropRect};
        return std::nullopt;
    }

    // Every step takes its item to the hot dog: the two sauce bottles, then the two
    // topping bowls. A bottle let go turns upright and shows its thumbnail again.
    void setRules() {
        // The callbacks look up the item from step() when they run, so the same set fits all four
        // steps.
        std::map<int, StepRule> rules;
        for (int s = kRed; s <= kCarrot; ++s)
            rules[s] = {[this] { return takeItem(); }, kDropRect, [this] { applyItem(); },
                        [this] { itemBack(); },        {},        true};
        setStepRules(std::move(rules));
    }

    void onTouchBegan() override {
        if (eatMode_) eat(kBiteZone);
        else StationScreen::onTouchBegan();
    }

    Node* takeItem() {
        Sprite* it = item();
        if (!hits(it)) return nullptr;
        pickUp(it, isSauceStep());
        // The bottle picture is shown only from the pick-up on; itemBack() restores the thumbnail
        // if it is let go early.
        if (isSauceStep()) it->setTexture(centreSauces()[step() - 1].bottle);
        return it;
    }

    void applyItem() {
        Sprite* it = item();
        if (isSauceStep()) applySauce(it, std::size_t(step() - 1));
        else applyTopping(it, std::size_t(step() - kSpinach));
    }

    void itemBack() {
        if (isSauceStep()) item()->setTexture(centreSauces()[step() - 1].thumb);
    }

    void applySauce(Sprite* bottle, std::size_t which) {
        // The next step starts only when the drizzle has finished: red (1) leads to yellow (2),
        // and yellow to the spinach bowl (3).
        bottle->runAction(
            drizzle(centreSauces()[which], bottle, bars_[which], goHome(), [this] { beginStep(step() + 1); }));
    }

    void applyTopping(Sprite* bowl, std::size_t which) {
        ToppingParts& t = toppings_[which];
        t.shower->resetSystem();
        // Timed to the bowl's path: 0.5 seconds of tilting, then three moves of 1 second. The
        // bowl's content fades out and the topping fades in between 0.5 and 3.5 seconds, just when
        // the shower stops.
        t.content->runAction(seq(delay(0.5f), fadeTo(3.0f, 0)));
        bowl->runAction(seq(spawn(rotateTo(0.5f, -80), jumpTo(0.5f, {544, 534}, 100, 1)),
                            call([&t] { t.onRoll->runAction(fadeTo(3.0f, 255)); }), moveTo(1.0f, {737, 513}),
                            moveTo(1.0f, {544, 534}), moveTo(1.0f, {737, 513}), call([&t] { t.shower->stopSystem(); }),
                            goHome(), call([this, bowl] { toppingDone(bowl); })));
    }

    void toppingDone(Sprite* bowl) {
        commonExitWithEffect(bowl, 2);
        // The second bowl comes to the same spot, so the first gets a second to leave. After the
        // carrot there is no next item and eating begins at once.
        if (step() == kSpinach) {
            after(this, 1.0f, [this] { beginStep(kCarrot); });
            return;
        }
        TouchOn();
        HintLabelCome(5);
        visitWork();
    }

    // Takes kRed to kCarrot only, since s - 1 indexes items_ and s is also the hint number.
    void beginStep(int s) {
        setStep(s);
        HintLabelCome(s);
        commonEntryEffect(items_[s - 1], 2);
        TouchOn();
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
    // Set once by visitWork() and not cleared again; it overrides the step in need() and
    // onTouchBegan().
    bool eatMode_ = false;
};

HDK_REGISTER_SCENE(JScreen5);
