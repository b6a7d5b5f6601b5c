// Cooking the sausage: three raw sausages, one after another, go from the right plate
// onto the stove, brown for five seconds and go onto the left plate.
#include <array>

#include "common/Helpers.hpp"
#include "stations/StationScreen.hpp"

using namespace e2d;

namespace {

enum Step { kToStove = 1, kToPlate = 2 };

constexpr std::array<Vec2, 3> kRawAt{Vec2{967, 358}, Vec2{975, 325}, Vec2{978, 284}};
constexpr std::array<Vec2, 3> kCookedAt{Vec2{186, 359}, Vec2{191, 329}, Vec2{186, 288}};
constexpr Vec2 kOnStove{593, 317};
constexpr Rect kStoveTarget{578, 325, 50, 50};
constexpr Rect kPlateTarget{181, 311, 100, 100};
constexpr float kCookSeconds = 5.0f;
constexpr std::uint8_t kLive = 255;
constexpr std::uint8_t kFinished = 250;

}  // namespace

class JScreen3 : public Station<JScreen3> {
public:
    const char* className() const override { return "JScreen3"; }

private:
    const HintTable& hints() const override {
        static const HintTable table{{1, "Sausage Put On Stove"}, {2, "Sausage Put On Plat"}};
        return table;
    }

    void create_playarea() override {
        createSprite(this, "HotDog_Stove.png", {585, 282}, 10, 1, 1);
        createSprite(this, "plate.png", {972, 304}, 5, 1, 1);
        for (std::size_t i = 0; i < kRawAt.size(); ++i) raw_[i] = createSprite(this, "sausage1.png", kRawAt[i], 5, 1, 1);
        createSprite(this, "plate.png", {187, 300}, 5, 1, 1);
        for (std::size_t i = 0; i < kCookedAt.size(); ++i) {
            cooked_[i] = createSprite(this, "sausage2.png", kCookedAt[i], 5, 1, 1);
            cooked_[i]->setVisible(false);
        }
        panSausage_ = createSprite(this, "sausage1.png", kOnStove, 10, 1, 1);
        panSausage_->setVisible(false);
        Size ps = panSausage_->contentSize();
        browning_ = createSprite(panSausage_, "sausage2.png", {ps.width / 2, ps.height / 2}, 0, 1, 1);
        browning_->setOpacity(0);
        usualStart(kToStove, 1);
    }

    void onTouchBegan() override {
        if (step() == kToStove) {
            for (std::size_t i = 0; i < raw_.size(); ++i) {
                if (!raw_[i]->isVisible() || !hits(raw_[i])) continue;
                setDragging(true);
                chosen_ = i;
                panSausage_->setVisible(true);
                raw_[i]->setVisible(false);
                setSavedPosition(raw_[i]->position());
                follow(panSausage_);
                return;
            }
        } else if (step() == kToPlate && hits(panSausage_)) {
            pickUp(panSausage_, false);
        }
    }

    void onTouchMoved() override {
        if (!isDragging()) return;
        follow(panSausage_);
        if (step() == kToStove && reaches(panSausage_, kStoveTarget)) {
            setDragging(false);
            TouchOff();
            land(panSausage_, kOnStove, 100, [this] { cook(); }, 1.0f);
        } else if (step() == kToPlate && reaches(panSausage_, kPlateTarget) && panSausage_->opacity() == kLive) {
            setDragging(false);
            TouchOff();
            land(panSausage_, kCookedAt[delivered_], 100, [this] { deliver(); });
        }
    }

    void onTouchEnded() override {
        if (!isDragging()) return;
        if (step() == kToStove) {
            dropBack(panSausage_, [this] {
                raw_[chosen_]->setVisible(true);
                panSausage_->setVisible(false);
            });
        } else {
            dropBack(panSausage_);
        }
    }

    void cook() {
        raw_[chosen_]->setVisible(false);
        panSausage_->setVisible(true);
        panSausage_->setScale(0);
        JallyEffect(panSausage_);
        panSausage_->runAction(repeatForever(seq(jumpBy(0.5f, {5, -5}, 10, 1), jumpBy(0.5f, {-5, 5}, 10, 1))));
        browning_->runAction(fadeTo(kCookSeconds, 255));
        runAction(seq(delay(kCookSeconds), call([this] {
                          panSausage_->stopAllActions();
                          Touch_Method(1.5f);
                          HintLabelCome(2);
                          setStep(kToPlate);
                      })));
    }

    void deliver() {
        Sprite* slot = cooked_[delivered_];
        slot->setVisible(true);
        panSausage_->setVisible(false);
        panSausage_->setTexture("sausage1.png");
        browning_->setOpacity(0);
        slot->setScale(0);
        JallyEffect(slot);
        ++delivered_;
        if (delivered_ == cooked_.size()) {
            Touch_Method(1.5f);
            viewDone();
            HintLabelCome(25);
            panSausage_->setOpacity(kFinished);
            return;
        }
        HintLabelCome(1);
        Touch_Method(1.5f);
        setStep(kToStove);
    }

    std::array<Sprite*, 3> raw_{};
    std::array<Sprite*, 3> cooked_{};
    Sprite* panSausage_ = nullptr;
    Sprite* browning_ = nullptr;
    std::size_t chosen_ = 0;
    std::size_t delivered_ = 0;
};

HDK_REGISTER_SCENE(JScreen3);
