// Grilling the bun: three buns, one after another, go from the right plate onto the
// stove, sizzle and are tossed and turned over twice, then go onto the left plate.
#include <array>

#include "common/Helpers.hpp"
#include "stations/StoveToPlate.hpp"

using namespace e2d;

namespace {

constexpr Vec2 kOnStove{593, 317};
constexpr Vec2 kDeliveredParticlesAt{181, 311};

// The pan bun darkens at each turn.
constexpr const char* kRawBun = "bread_grill_ani1.png";
constexpr const char* kOnceTurned = "bread_grill_ani5.png";
constexpr const char* kGrilled = "bread_grill_ani6.png";

const StoveToPlate::Layout& buns() {
    static const StoveToPlate::Layout layout{.raw = kRawBun,
                                             .cooked = kGrilled,
                                             .rawAt = {Vec2{913, 331}, Vec2{1041, 334}, Vec2{978, 284}},
                                             .cookedAt = {Vec2{125, 327}, Vec2{256, 338}, Vec2{192, 285}},
                                             .tapSoundOnPickUp = true,
                                             .toStoveHint = "Put Bun On a Stove",
                                             .toPlateHint = "Put Bun On a Plate",
                                             .served = {.now = true},
                                             .finalHint = 20};
    return layout;
}

// A small shake on the hot stove and back.
ActionPtr sizzle() { return seq(jumpBy(0.5f, {2, -2}, 10, 1), jumpBy(0.5f, {-2, 2}, 10, 1)); }

// Tossed up and turned over once about the vertical axis.
ActionPtr turnOver() { return spawn(jumpTo(2.0f, kOnStove, 200, 1), rotateYBy(2.0f, 360)); }

}  // namespace

class RScreen1 : public Screen<RScreen1, StoveToPlate> {
    const Layout& layout() const override { return buns(); }

    void create_playarea() override {
        StoveToPlate::create_playarea();
        usualStart(kToStove);
    }

    // Seven seconds on the stove with touches off: pop up, sizzle, turn, sizzle, turn.
    void cook() override {
        Sprite* bun = onStove();
        bun->runAction(seq(delay(1.0f), sizzle(), turnOver(), call([bun] { bun->setTexture(kOnceTurned); }), sizzle(),
                           turnOver(), call([this, bun] {
                               bun->setTexture(kGrilled);
                               // Stopping the bun's actions from inside one of them
                               // waits for the next frame.
                               scheduleOnce([this] { readyToServe(); }, 0, "grilled");
                           })));
    }

    void delivered(bool last) override {
        TouchOn();
        if (!last) setParticle(this, kDeliveredParticlesAt, false);
    }
};

HDK_REGISTER_SCENE(RScreen1);
