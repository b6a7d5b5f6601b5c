// Cooking the sausage: three raw sausages, one after another, go from the right plate
// onto the stove, brown for five seconds and go onto the left plate.
#include "common/Helpers.hpp"
#include "stations/StoveToPlate.hpp"

using namespace e2d;

namespace {

constexpr float kCookSeconds = 5.0f;

const StoveToPlate::Layout& sausages() {
    static const StoveToPlate::Layout layout{.raw = "sausage1.png",
                                             .cooked = "sausage2.png",
                                             .rawAt = {Vec2{967, 358}, Vec2{975, 325}, Vec2{978, 284}},
                                             .cookedAt = {Vec2{186, 359}, Vec2{191, 329}, Vec2{186, 288}},
                                             .tapSoundOnPickUp = false,
                                             .toStoveHint = "Sausage Put On Stove",
                                             .toPlateHint = "Sausage Put On Plat",
                                             .served = {.after = 1.5f},
                                             .finalHint = 25};
    return layout;
}

}  // namespace

class JScreen3 : public Screen<JScreen3, StoveToPlate> {
    const Layout& layout() const override { return sausages(); }

    void create_playarea() override {
        StoveToPlate::create_playarea();
        Size ps = onStove()->contentSize();
        browning_ = createSprite(onStove(), "sausage2.png", {ps.width / 2, ps.height / 2}, 0, 1, 1);
        browning_->setOpacity(0);
        usualStart(kToStove);
    }

    // It sizzles on the stove while it browns.
    void cook() override {
        onStove()->runAction(repeatForever(seq(jumpBy(0.5f, {5, -5}, 10, 1), jumpBy(0.5f, {-5, 5}, 10, 1))));
        browning_->runAction(fadeTo(kCookSeconds, 255));
        after(this, kCookSeconds, [this] { readyToServe(); });
    }

    void delivered(bool last) override {
        browning_->setOpacity(0);
        if (!last) Touch_Method(1.5f);
    }

    Sprite* browning_ = nullptr;
};

HDK_REGISTER_SCENE(JScreen3);
