// Filling, sauces and eating: the fried vegetables are tipped into the hot dog, red and
// yellow sauce are drizzled over it, and it is eaten bite by bite; the eighth bite in the
// zone finishes level 2.
#include <array>
#include <vector>

#include "app/GameState.hpp"
#include "common/Helpers.hpp"
#include "screens/SettingPenal.hpp"
#include "stations/SauceAndEat.hpp"

using namespace e2d;

namespace {

// The mix is due in step 3, and step 3 comes back while the hot dog is eaten.
enum Step { kRed = 1, kYellow = 2, kMix = 3 };
constexpr int kEatHint = 4;

constexpr Vec2 kBunAt{585, 301};
constexpr Vec2 kMixPlateAt{196, 290};
constexpr Vec2 kOnBunTop{160, 84};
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

class IScreen5 : public Screen<IScreen5, SauceAndEat> {
public:
    void visitWork() override {
        RenderTexture* snapshot = eatingSnapshot(bun_, drawnBox({bun_, sausage_, mixInBun_, bunTop_}));
        snapshot->begin();
        for (Node* part : std::initializer_list<Node*>{sausage_, mixInBun_, bunTop_}) snapshot->drawNode(*part);
        snapshot->end();
        for (Node* part : std::initializer_list<Node*>{bun_, sausage_, mixInBun_, bunTop_, bars_[0], bars_[1]})
            part->setVisible(false);
    }

private:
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
        Sprite* red = addItem(sauces()[0].thumb);
        Sprite* yellow = addItem(sauces()[1].thumb);
        Sprite* mixPlate = addItem("plate.png", kMixPlateAt);
        Size ps = mixPlate->contentSize();
        mixOnPlate_ = createSprite(mixPlate, "IScreen_Mix.png", {ps.width / 2, ps.height / 2}, 0, 1, 1);

        // The mix plate, then the two sauce bottles; the menu shows as each but the yellow
        // sauce arrives.
        StepRow mix = bringing(kMix, 1, "Put Mix Vegtables In Bun", mixPlate, [this, mixPlate] {
            showSetting();
            tipMix(mixPlate);
        });
        StepRow redSauce =
            saucing(kRed, 2, "Apply To Red Sauce", sauces()[0], red, bars_[0], [this] { advance(kYellow); });
        redSauce.reached = [drizzle = redSauce.reached] {
            showSetting();
            drizzle();
        };
        setStepsThenEating({std::move(mix), std::move(redSauce),
                            saucing(kYellow, 3, "Apply To Yellow Sauce", sauces()[1], yellow, bars_[1],
                                    [this] {
                                        setStep(kMix);
                                        beginEating();
                                    })},
                           kEatHint);
        usualStart(kMix);
    }

    Rect biteZone() const override { return kBiteZone; }

    void onTouchEnded() override {
        showSetting();
        StationScreen::onTouchEnded();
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
                                 commonExitWithEffect(plate, Side::Left);
                                 after(this, 1.0f, [this] { advance(kRed); });
                             })));
    }

    Sprite* bun_ = nullptr;
    Sprite* sausage_ = nullptr;
    Sprite* mixInBun_ = nullptr;
    Sprite* bunTop_ = nullptr;
    Sprite* mixOnPlate_ = nullptr;
    std::array<ProgressTimer*, 2> bars_{};
};

HDK_REGISTER_SCENE(IScreen5);
