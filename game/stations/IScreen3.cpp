// Cutting the bun: two buns, one after the other, go from the right plate onto the cloth,
// are cut with the knife and go onto the left plate.
#include <array>
#include <cstdint>

#include "common/Helpers.hpp"
#include "stations/StationScreen.hpp"

using namespace e2d;

namespace {

// Steps in the order they come: a bun to the cloth, the cut, the cut bun to the plate.
enum Step { kToCloth = 1, kCut = 3, kToPlate = 2 };
enum Hint { kClothHint = 1, kKnifeHint = 2, kPlateHint = 3, kDoneHint = 25 };

constexpr std::array<Vec2, 2> kWholeAt{Vec2{969, 350}, Vec2{967, 294}};
constexpr std::array<Vec2, 2> kCutAt{Vec2{188, 369}, Vec2{185, 315}};
constexpr Vec2 kOnCloth{597, 299};
constexpr Vec2 kKnifeAt{804, 171};
constexpr Rect kClothTarget{586, 297, 80, 80};
constexpr Rect kPlateTarget{200, 324, 80, 80};
// The knife cuts once the finger has pulled it this far to the left.
constexpr float kPull = 5;
constexpr float kCutSeconds = 2.0f;
// The working bun answers only at full opacity; when the station is done it stays in
// sight but inert.
constexpr std::uint8_t kFinished = 250;

}  // namespace

class IScreen3 : public Station<IScreen3> {
    void create_playarea() override {
        createSprite(this, "Cloth.png", {585, 282}, 10, 1, 1);
        createSprite(this, "plate.png", {972, 304}, 5, 1, 1);
        for (std::size_t i = 0; i < kWholeAt.size(); ++i)
            whole_[i] = createSprite(this, "Braed_Thumb.png", kWholeAt[i], 5, 1, 1);
        bun_ = createSprite(this, "MainBun_1.png", kOnCloth, 10, 1, 1);
        bun_->setVisible(false);
        knife_ = createSprite(this, "ani_item_dao_1.png", kKnifeAt, 10, 1, 1);
        commonExitEffect(knife_, Side::Right);
        overlay_ = createSprite(this, "MainBun_2.png", {597, 306}, 10, 1, 1);
        overlay_->setVisible(false);
        createSprite(this, "plate.png", {187, 300}, 5, 1, 1);
        for (std::size_t i = 0; i < kCutAt.size(); ++i) {
            cut_[i] = createSprite(this, "Bread_opan_Thumb.png", kCutAt[i], 5, 1, 1);
            cut_[i]->setVisible(false);
        }
        setRules();
        usualStart(kToCloth, Vec2{386, 393});
    }

    // The bun held on its way to the cloth, else the first whole one still on the plate.
    const Node* wholeDue() const {
        if (isDragging()) return bun_;
        for (const Sprite* whole : whole_)
            if (whole->isVisible()) return whole;
        return nullptr;
    }

    std::optional<Need> need() const override {
        if (done() || step() != kCut) return StationScreen::need();
        // Pulled to the left far enough, the knife cuts.
        const Vec2 k = knife_->position();
        return Need{Need::Way::Drag, knife_, {k.x - 4 * kPull, k.y, 0, 0}};
    }

    // The recipe: a whole bun to the cloth, the knife pulled across it, the cut bun to the
    // plate. The knife does not follow the finger: a pull far enough to the left cuts, and
    // a shorter one leaves it where it is.
    void setRules() {
        setSteps({
            {.step = kToCloth,
             .hint = kClothHint,
             .text = "Put Bun On Table",
             .item = [this] { return wholeDue(); },
             .target = kClothTarget,
             .take = [this] { return takeWholeBun(); },
             .reached =
                 [this] {
                     Touch_Method(1.5f);
                     land(bun_, kOnCloth, 100, [this] { bringKnife(); });
                 },
             .letGo =
                 [this] {
                     whole_[picked_]->setVisible(true);
                     bun_->setVisible(false);
                 }},
            {.step = kCut,
             .hint = kKnifeHint,
             .text = "Used Knife To Bun Cuting",
             .take = [this] { return takeKnife(); },
             .moved = [this] { pullKnife(); },
             .released =
                 [this] {
                     setDragging(false);
                     Touch_Method(0.5f);
                 },
             .entry = knife_},
            {.step = kToPlate,
             .hint = kPlateHint,
             .text = "Put Bun On Plate",
             .item = always(bun_),
             .target = kPlateTarget,
             .take = [this] { return takeCutBun(); },
             .reached = [this] { land(bun_, cut_[done_]->position(), 10, [this] { deliver(); }); },
             .ready = [this] { return isLive(bun_); }},
        });
    }

    Node* takeKnife() {
        if (!hits(knife_)) return nullptr;
        take(knife_, knife_->position());
        return knife_;
    }

    void pullKnife() {
        if (savedPosition().x - touchPoint().x <= kPull) return;
        setDragging(false);
        Touch_Method(kCutSeconds);
        knife_->runAction(seq(moveBy(kCutSeconds, {-320, 0}), call([this] { cutDone(); })));
    }

    Node* takeCutBun() {
        if (!hits(bun_) || !isLive(bun_)) return nullptr;
        pickUp(bun_, false);
        return bun_;
    }

    Node* takeWholeBun() {
        for (std::size_t i = 0; i < whole_.size(); ++i) {
            Sprite* whole = whole_[i];
            if (!hits(whole) || !whole->isVisible()) continue;
            take(bun_, whole->position());
            TapSound();
            picked_ = i;
            whole->setVisible(false);
            bun_->setVisible(true);
            follow(bun_);
            return bun_;
        }
        return nullptr;
    }

    void bringKnife() {
        whole_[picked_]->setVisible(false);
        overlay_->setVisible(true);
        knife_->setVisible(true);
        advance(kCut);
    }

    void cutDone() {
        overlay_->setVisible(false);
        bun_->setTexture("MainBun_3.png");
        commonExitWithEffect(knife_, Side::Right);
        advance(kToPlate);
    }

    void deliver() {
        Sprite* slot = cut_[done_];
        slot->setVisible(true);
        bun_->setVisible(false);
        bun_->setTexture("MainBun_1.png");
        JallyEffect(slot);
        slot->setScale(0);  // so the wobble grows it from nothing
        ++done_;
        Touch_Method(1.0f);
        if (done_ == cut_.size()) {
            viewDone();
            Touch_Method(1.0f);
            HintLabelCome(kDoneHint);
            bun_->setOpacity(kFinished);
            return;
        }
        advance(kToCloth);
        // A quick delivery comes while the knife is still sliding out; that slide would
        // carry on from the knife's new place and leave it off its mark for the next cut.
        knife_->stopAllActions();
        knife_->setVisible(false);
        knife_->setPosition(kKnifeAt);
        commonExitEffect(knife_, Side::Right);
    }

    std::array<Sprite*, 2> whole_{};
    std::array<Sprite*, 2> cut_{};
    Sprite* bun_ = nullptr;  // the working bun: dragged, cut and delivered
    Sprite* knife_ = nullptr;
    Sprite* overlay_ = nullptr;
    std::size_t picked_ = 0;
    std::size_t done_ = 0;
};

HDK_REGISTER_SCENE(IScreen3);
