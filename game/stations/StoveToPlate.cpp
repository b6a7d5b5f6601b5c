#include "stations/StoveToPlate.hpp"

#include "common/Helpers.hpp"

using namespace e2d;

namespace {
constexpr Rect kStoveTarget{578, 325, 50, 50};
constexpr Rect kPlateTarget{181, 311, 100, 100};
constexpr std::uint8_t kFinished = 250;  // the plate test asks for 255: no fourth delivery
}  // namespace

void StoveToPlate::create_playarea() {
    createSprite(this, "HotDog_Stove.png", {585, 282}, 10, 1, 1);
    createSprite(this, "plate.png", {972, 304}, 5, 1, 1);
    for (std::size_t i = 0; i < raw_.size(); ++i)
        raw_[i] = createSprite(this, layout().raw, layout().rawAt[i], 5, 1, 1);
    createSprite(this, "plate.png", {187, 300}, 5, 1, 1);
    for (std::size_t i = 0; i < cooked_.size(); ++i) {
        cooked_[i] = createSprite(this, layout().cooked, layout().cookedAt[i], 5, 1, 1);
        cooked_[i]->setVisible(false);
    }
    onStove_ = createSprite(this, layout().raw, kOnStoveAt, 10, 1, 1);
    onStove_->setVisible(false);
    setRules();
}

// The piece held on its way to the stove, else the first raw one still on the plate.
const Node* StoveToPlate::rawDue() const {
    if (isDragging()) return onStove_;
    for (const Sprite* piece : raw_)
        if (piece->isVisible()) return piece;
    return nullptr;
}

// The two steps: a raw piece from its plate onto the stove, then the cooked piece from
// the stove onto the other plate.
void StoveToPlate::setRules() {
    setSteps({
        {.step = kToStove,
         .hint = 1,
         .text = layout().toStoveHint,
         .item = [this] { return rawDue(); },
         .target = kStoveTarget,
         .take = [this] { return takeRaw(); },
         .reached = [this] { layOnStove(); },
         .letGo = [this] { rawBack(); }},
        {.step = kToPlate,
         .hint = 2,
         .text = layout().toPlateHint,
         .item = always(onStove_),
         .target = kPlateTarget,
         .take = [this] { return takeCooked(); },
         .reached = [this] { serve(); },
         .ready = [this] { return isLive(onStove_); },
         .touches = layout().served},
    });
}

Node* StoveToPlate::takeRaw() {
    // The first visible piece hit, in plate order.
    for (std::size_t i = 0; i < raw_.size(); ++i) {
        if (!raw_[i]->isVisible() || !hits(raw_[i])) continue;
        take(onStove_, raw_[i]->position());
        chosen_ = i;
        if (layout().tapSoundOnPickUp) TapSound();
        onStove_->setVisible(true);
        raw_[i]->setVisible(false);
        follow(onStove_);
        return onStove_;
    }
    return nullptr;
}

void StoveToPlate::layOnStove() {
    land(
        onStove_, kOnStoveAt, 100,
        [this] {
            raw_[chosen_]->setVisible(false);
            onStove_->setVisible(true);
            onStove_->setScale(0);
            JallyEffect(onStove_);
            cook();
        },
        1.0f);
}

// Let go short of the stove: the piece goes back to its own place on the plate.
void StoveToPlate::rawBack() {
    raw_[chosen_]->setVisible(true);
    onStove_->setVisible(false);
}

Node* StoveToPlate::takeCooked() {
    // No visibility test: after the third delivery the hidden piece can still be held,
    // but the plate no longer takes it.
    if (!hits(onStove_)) return nullptr;
    pickUp(onStove_, layout().tapSoundOnPickUp);
    return onStove_;
}

void StoveToPlate::serve() {
    land(onStove_, layout().cookedAt[delivered_], 100, [this] { deliver(); });
}

void StoveToPlate::readyToServe() {
    onStove_->stopAllActions();
    advance(kToPlate);
}

void StoveToPlate::deliver() {
    Sprite* slot = cooked_[delivered_];
    slot->setVisible(true);
    onStove_->setVisible(false);
    onStove_->setTexture(layout().raw);
    slot->setScale(0);
    JallyEffect(slot);
    ++delivered_;
    const bool last = delivered_ == cooked_.size();
    delivered(last);
    if (last) {
        Touch_Method(1.5f);
        viewDone();
        HintLabelCome(layout().finalHint);
        onStove_->setOpacity(kFinished);
        return;
    }
    advance(kToStove);
}
