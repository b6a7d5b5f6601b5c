// Filling, sauces and eating: the fried vegetables are tipped into the hot dog, red and
// yellow sauce are drizzled over it, and it is eaten bite by bite; the eighth bite in the
// zone finishes level 2.
#include <array>
#include <vector>

#include "app/GameState.hpp"
#include "common/Helpers.hpp"
#include "screens/SettingPenal.hpp"
#include "stations/Sauces.hpp"
#include "stations/StationScreen.hpp"

using namespace e2d;

namespace {

// The mix is due in step 3, and step 3 comes back while the hot dog is eaten.
enum Step { kRed = 1, kYellow = 2, kMix = 3 };

constexpr Vec2 kBunAt{585, 301};
constexpr Vec2 kSauceItemAt{242, 355};
constexpr Vec2 kMixPlateAt{196, 290};
constexpr Vec2 kOnBunTop{160, 84};
constexpr Rect kHotDogTarget{568, 318, 80, 80};
constexpr Rect kBiteZone{374, 239, 310, 100};
constexpr float kOnPlateScale = 0.8f;

// This hot dog lies higher than the others, so its sauces have paths of their own.
const std::array<Sauce, 2>& sauces() {
    static const std::array<Sauce, 2> table{{
        {"Ketchup_Thumb.png",
         "Ketchup.png",
         "Ketchup_sauce.png",
         6.0f,
         {{{565, 364}, 0.5f},
          {{581, 403}, 0.5f},
          {{595, 357}, 0.5f},
          {{623, 404}, 0.5f},
          {{635, 357}, 0.5f},
          {{656, 403}, 0.5f},
          {{667, 359}, 0.5f},
          {{700, 405}, 0.5f},
          {{701, 361}, 0.0f},
          {{721, 403}, 0.5f},
          {{735, 358}, 0.5f},
          {{763, 404}, 0.5f},
          {{767, 367}, 0.5f},
          {{782, 398}, 0.5f}}},
        {"Mayonnaise_Thumb.png",
         "Mayonnaise.png",
         "Mayonnaise_sauce.png",
         6.5f,
         {{{565, 401}, 0.5f},
          {{583, 364}, 0.5f},
          {{593, 404}, 0.5f},
          {{624, 356}, 0.5f},
          {{634, 404}, 0.5f},
          {{658, 358}, 0.5f},
          {{667, 402}, 0.5f},
          {{693, 360}, 0.5f},
          {{697, 402}, 0.5f},
          {{724, 362}, 0.5f},
          {{737, 401}, 0.5f},
          {{757, 357}, 0.5f},
          {{767, 398}, 0.5f},
          {{782, 369}, 0.5f}}},
    }};
    return table;
}

}  // namespace

class IScreen5 : public Station<IScreen5> {
public:
    // Starts the eating: the finished hot dog becomes a snapshot that bites cut into.
    void visitWork() {
        eatMode_ = true;
        RenderTexture* snapshot = takeSnapshot(bun_, drawnBox({bun_, sausage_, mixInBun_, bunTop_}));
        snapshot->begin();
        for (Node* part : std::initializer_list<Node*>{sausage_, mixInBun_, bunTop_}) snapshot->drawNode(*part);
        snapshot->end();
        for (Node* part : std::initializer_list<Node*>{bun_, sausage_, mixInBun_, bunTop_, bars_[0], bars_[1]})
            part->setVisible(false);
    }

private:
    const HintTable& hints() const override {
        static const HintTable table{{1, "Put Mix Vegtables In Bun"},
                                     {2, "Apply To Red Sauce"},
                                     {3, "Apply To Yellow Sauce"},
                                     {4, "Tap To Eat"}};
        return table;
    }

    void create_playarea() override {
        createSprite(this, "Cloth.png", {585, 282}, 0, 1, 1);
        createSprite(this, "plate.png", {577, 283}, 5, 1, 1);
        bun_ = createSprite(this, "IScreen_Bread.png", kBunAt, 10, kOnPlateScale, kOnPlateScale);
        sausage_ = createSprite(this, "IScreen_sausage.png", {593, 317}, 10, kOnPlateScale, kOnPlateScale);
        mixInBun_ = createSprite(this, "IScreen_Mix.png", kBunAt, 10, kOnPlateScale, kOnPlateScale);
        mixInBun_->setVisible(false);
        bunTop_ = createSprite(this, "IScreen_Bread_up.png", kBunAt, 10, kOnPlateScale, kOnPlateScale);
        // The sauce bars are drawn over the bun top, uncovered from left to right.
        for (std::size_t i = 0; i < sauces().size(); ++i) bars_[i] = addSauceBar(bunTop_, sauces()[i], kOnBunTop, 50);
        for (std::size_t i = 0; i < sauces().size(); ++i) {
            items_[i] = createSprite(this, sauces()[i].thumb, kSauceItemAt, 10, 1, 1);
            commonExitEffect(items_[i], 2);
        }
        Sprite* mixPlate = createSprite(this, "plate.png", kMixPlateAt, 10, 1, 1);
        commonExitEffect(mixPlate, 2);
        Size ps = mixPlate->contentSize();
        mixOnPlate_ = createSprite(mixPlate, "IScreen_Mix.png", {ps.width / 2, ps.height / 2}, 0, 1, 1);
        items_[kMix - 1] = mixPlate;
        setRules();
        usualStart(kMix, 1, std::nullopt, [mixPlate] { commonEntryEffect(mixPlate, 2); });
    }

    // The item of the step: red sauce, yellow sauce or the mix plate.
    Sprite* item() const { return step() >= kRed && step() <= kMix ? items_[step() - 1] : nullptr; }
    bool isSauceStep() const { return step() == kRed || step() == kYellow; }

    std::optional<Need> need() const override {
        if (done()) return std::nullopt;
        if (eatMode_) return Need{Need::Way::Bite, nullptr, kBiteZone};
        if (Sprite* it = item()) return Need{Need::Way::Drag, it, kHotDogTarget};
        return std::nullopt;
    }

    // Every step takes its item to the hot dog: the mix plate, then the two sauce bottles.
    // An item let go turns upright on its way back; a bottle shows its thumbnail again.
    void setRules() {
        std::map<int, StepRule> rules;
        for (int s = kRed; s <= kMix; ++s)
            rules[s] = {[this] { return takeItem(); },
                        kHotDogTarget,
                        [this] { applyItem(); },
                        [this] { itemBack(); },
                        {},
                        true};
        setStepRules(std::move(rules));
    }

    void onTouchBegan() override {
        if (eatMode_) eat(kBiteZone);
        else StationScreen::onTouchBegan();
    }

    void onTouchEnded() override {
        showSetting();
        StationScreen::onTouchEnded();
    }

    Node* takeItem() {
        Sprite* it = item();
        if (!hits(it)) return nullptr;
        pickUp(it, isSauceStep());
        if (isSauceStep()) it->setTexture(sauces()[step() - 1].bottle);
        return it;
    }

    void applyItem() {
        Sprite* it = item();
        if (step() != kYellow) showSetting();
        if (isSauceStep()) pourSauce(it, std::size_t(step() - 1));
        else tipMix(it);
    }

    void itemBack() {
        if (isSauceStep()) item()->setTexture(sauces()[step() - 1].thumb);
    }

    static void showSetting() {
        if (Setting) Setting->ShowSetting();
    }

    // The plate tips over the bun, the mix slides off it into the bun, and the plate goes
    // back and away; the red sauce is offered a second later.
    void tipMix(Sprite* plate) {
        plate->runAction(seq(spawn(rotateTo(0.5f, -80), jumpTo(0.5f, {595, 505}, 100, 1)), call([this] {
                                 mixOnPlate_->runAction(moveBy(0.5f, {-100, 0}));
                             }),
                             delay(0.5f), call([this] {
                                 mixOnPlate_->setVisible(false);
                                 mixInBun_->setVisible(true);
                             }),
                             delay(0.5f), goHome(), call([this, plate] {
                                 commonExitWithEffect(plate, 2);
                                 after(this, 1.0f, [this] { offer(kRed, 2); });
                             })));
    }

    void pourSauce(Sprite* bottle, std::size_t which) {
        bottle->runAction(drizzle(sauces()[which], bottle, bars_[which], goHome(), [this, which] {
            if (which == 0) {
                offer(kYellow, 3);
                return;
            }
            setStep(kMix);
            visitWork();
            HintLabelCome(4);
            TouchOn();
        }));
    }

    // The next sauce bottle slides in from the left.
    void offer(int s, int hint) {
        setStep(s);
        HintLabelCome(hint);
        commonEntryEffect(items_[s - 1], 2);
        TouchOn();
    }

    Sprite* bun_ = nullptr;
    Sprite* sausage_ = nullptr;
    Sprite* mixInBun_ = nullptr;
    Sprite* bunTop_ = nullptr;
    Sprite* mixOnPlate_ = nullptr;
    std::array<ProgressTimer*, 2> bars_{};
    std::array<Sprite*, 3> items_{};  // red sauce, yellow sauce, mix plate: the item of step k is k - 1
    bool eatMode_ = false;
};

HDK_REGISTER_SCENE(IScreen5);
