/*
 * Carries the dragging of items and sauces onto a hot dog and the switch to biting it. A touch
 * picks up the item of the current row; the base class then moves it and either runs the arrival
 * callback or sends it back. Once eatingSnapshot() has set eat mode, touches and need() bypass the
 * rows and use the bite zone.
 */
#include "stations/SauceAndEat.hpp"

using namespace e2d;

Sprite* SauceAndEat::addItem(const char* picture, Vec2 at) {
    Sprite* item = createSprite(this, picture, at, 10, 1, 1);
    commonExitEffect(item, Side::Left);
    return item;
}

StationScreen::StepRow SauceAndEat::bringing(int step, int hint, const char* text, Sprite* item,
                                             std::function<void()> apply) {
    return {.step = step,
            .hint = hint,
            .text = text,
            .item = always(item),
            .target = kHotDogTarget,
            .take = [this, item] { return takeItem(item, nullptr); },
            .reached = std::move(apply),
            .upright = true,
            .entry = item,
            .from = Side::Left,
            .touches = {.now = true}};
}

StationScreen::StepRow SauceAndEat::saucing(int step, int hint, const char* text, const Sauce& sauce, Sprite* thumb,
                                            ProgressTimer* bar, std::function<void()> then) {
    StepRow row = bringing(step, hint, text, thumb, [this, &sauce, thumb, bar, then] {
        // goHome() is built only on arrival, because it reads the resting place saved when this
        // drag began.
        thumb->runAction(drizzle(sauce, thumb, bar, goHome(), then));
    });
    row.take = [this, thumb, &sauce] { return takeItem(thumb, &sauce); };
    row.letGo = [thumb, &sauce] { thumb->setTexture(sauce.thumb); };
    return row;
}

Node* SauceAndEat::takeItem(Sprite* item, const Sauce* sauce) {
    if (!hits(item)) return nullptr;
    pickUp(item, sauce != nullptr);
    if (sauce) item->setTexture(sauce->bottle);
    return item;
}

void SauceAndEat::setStepsThenEating(std::vector<StepRow> rows, int eatHint) {
    eatHint_ = eatHint;
    rows.push_back({.hint = eatHint, .text = "Tap To Eat"});
    setSteps(std::move(rows));
}

void SauceAndEat::beginEating() {
    // Has to set eat mode through eatingSnapshot() before touches return, or the next touch would
    // still run the current step's row.
    visitWork();
    HintLabelCome(eatHint_);
    TouchOn();
}

RenderTexture* SauceAndEat::eatingSnapshot(Node* subject, const Rect& food) {
    eatMode_ = true;
    return takeSnapshot(subject, food);
}

std::optional<StationScreen::Need> SauceAndEat::need() const {
    if (done()) return std::nullopt;
    if (eatMode_) return Need{Need::Way::Bite, nullptr, biteZone()};
    return StationScreen::need();
}

void SauceAndEat::onTouchBegan() {
    if (!eatMode_) {
        StationScreen::onTouchBegan();
        return;
    }
    // eat() is true on the eighth counted bite alone and false again on the ninth, so eaten() runs
    // once.
    if (eat(biteZone())) eaten();
}
