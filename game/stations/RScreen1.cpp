// Grilling the bun: three buns, one after another, go from the right plate onto the
// stove, sizzle and are tossed and turned over twice, then go onto the left plate.
#include <array>

#include "common/Helpers.hpp"
#include "stations/StationScreen.hpp"

using namespace e2d;

namespace {

enum Step { kToStove = 1, kToPlate = 2 };

constexpr std::array<Vec2, 3> kRawAt{Vec2{913, 331}, Vec2{1041, 334}, Vec2{978, 284}};
constexpr std::array<Vec2, 3> kGrilledAt{Vec2{125, 327}, Vec2{256, 338}, Vec2{192, 285}};
constexpr Vec2 kOnStove{593, 317};
constexpr Vec2 kFarAway{100000, 100000};
constexpr Rect kStoveTarget{578, 325, 50, 50};
constexpr Rect kPlateTarget{181, 311, 100, 100};
constexpr Vec2 kDeliveredParticlesAt{181, 311};

// The pan bun darkens at each turn.
constexpr const char* kRawBun = "bread_grill_ani1.png";
constexpr const char* kOnceTurned = "bread_grill_ani5.png";
constexpr const char* kGrilled = "bread_grill_ani6.png";

constexpr std::uint8_t kLive = 255;
constexpr std::uint8_t kFinished = 250;  // makes the plate test fail: no fourth delivery

// A small shake on the hot stove and back.
ActionPtr sizzle() { return seq(jumpBy(0.5f, {2, -2}, 10, 1), jumpBy(0.5f, {-2, 2}, 10, 1)); }

// Tossed up and turned over once about the vertical axis.
ActionPtr turnOver() { return spawn(jumpTo(2.0f, kOnStove, 200, 1), rotateYBy(2.0f, 360)); }

}  // namespace

class RScreen1 : public Station<RScreen1> {
public:
    const char* className() const override { return "RScreen1"; }

private:
    const HintTable& hints() const override {
        static const HintTable table{{1, "Put Bun On a Stove"}, {2, "Put Bun On a Plate"}};
        return table;
    }

    void create_playarea() override {
        createSprite(this, "HotDog_Stove.png", {585, 282}, 10, 1, 1);
        createSprite(this, "plate.png", {972, 304}, 5, 1, 1);
        for (std::size_t i = 0; i < kRawAt.size(); ++i) {
            raw_[i] = createSprite(this, kRawBun, kFarAway, 5, 1, 1);
            raw_[i]->setPosition(kRawAt[i]);
        }
        createSprite(this, "plate.png", {187, 300}, 5, 1, 1);
        for (std::size_t i = 0; i < kGrilledAt.size(); ++i) {
            grilled_[i] = createSprite(this, kGrilled, kFarAway, 5, 1, 1);
            grilled_[i]->setPosition(kGrilledAt[i]);
            grilled_[i]->setVisible(false);
        }
        panBun_ = createSprite(this, kRawBun, kOnStove, 10, 1, 1);
        panBun_->setVisible(false);
        usualStart(kToStove, 1);
    }

    void onTouchBegan() override {
        if (step() == kToStove) {
            for (std::size_t i = 0; i < raw_.size(); ++i) {
                if (!raw_[i]->isVisible() || !hits(raw_[i])) continue;
                setDragging(true);
                chosen_ = i;
                TapSound();
                panBun_->setVisible(true);
                raw_[i]->setVisible(false);
                setSavedPosition(raw_[i]->position());
                follow(panBun_);
                return;
            }
        } else if (step() == kToPlate && hits(panBun_)) {
            // Deliberately no visibility test: after the third delivery the hidden bun
            // can still be picked up, but the plate no longer takes it.
            pickUp(panBun_);
        }
    }

    void onTouchMoved() override {
        if (!isDragging()) return;
        follow(panBun_);
        if (step() == kToStove && reaches(panBun_, kStoveTarget)) {
            setDragging(false);
            TouchOff();
            land(panBun_, kOnStove, 100, [this] { grill(); }, 1.0f);
        } else if (step() == kToPlate && reaches(panBun_, kPlateTarget) && panBun_->opacity() == kLive) {
            setDragging(false);
            TouchOff();
            land(panBun_, kGrilledAt[delivered_], 100, [this] { deliver(); });
        }
    }

    void onTouchEnded() override {
        if (!isDragging()) return;
        if (step() == kToStove) {
            dropBack(panBun_, [this] {
                raw_[chosen_]->setVisible(true);
                panBun_->setVisible(false);
            });
        } else {
            dropBack(panBun_);
        }
    }

    // Seven seconds on the stove with touches off: pop up, sizzle, turn, sizzle, turn.
    void grill() {
        raw_[chosen_]->setVisible(false);
        panBun_->setVisible(true);
        panBun_->setScale(0);
        JallyEffect(panBun_);
        panBun_->runAction(seq(delay(1.0f), sizzle(), turnOver(), call([this] { panBun_->setTexture(kOnceTurned); }),
                               sizzle(), turnOver(), call([this] {
                                   panBun_->setTexture(kGrilled);
                                   // Stopping the bun's actions from inside one of them
                                   // waits for the next frame.
                                   scheduleOnce([this] { grilled(); }, 0, "grilled");
                               })));
    }

    void grilled() {
        panBun_->stopAllActions();
        TouchOn();
        setStep(kToPlate);
        HintLabelCome(2);
    }

    void deliver() {
        Sprite* slot = grilled_[delivered_];
        slot->setVisible(true);
        panBun_->setVisible(false);
        panBun_->setTexture(kRawBun);
        slot->setScale(0);
        JallyEffect(slot);
        TouchOn();
        ++delivered_;
        if (delivered_ == grilled_.size()) {
            Touch_Method(1.5f);
            HintLabelCome(20);
            viewDone();
            panBun_->setOpacity(kFinished);
            return;
        }
        setStep(kToStove);
        HintLabelCome(1);
        setParticle(this, kDeliveredParticlesAt, false);
    }

    std::array<Sprite*, 3> raw_{};
    std::array<Sprite*, 3> grilled_{};
    Sprite* panBun_ = nullptr;
    std::size_t chosen_ = 0;
    std::size_t delivered_ = 0;
};

HDK_REGISTER_SCENE(RScreen1);
