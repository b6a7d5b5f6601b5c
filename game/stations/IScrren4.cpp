// Sausage into bun: three hot dogs, one after the other. A bun goes from the left plate
// onto the serving plate, a sausage from the right plate into it, the bun top closes it,
// and the first two shrink onto the small plates; the third stays in the middle.
#include <array>

#include "common/Helpers.hpp"
#include "stations/StationScreen.hpp"

using namespace e2d;

namespace {

enum Step { kBun = 1, kSausage = 2 };
constexpr int kDoneHint = 22;  // unlisted: "Good Job"

constexpr Vec2 kServingAt{585, 282};
constexpr Vec2 kBunAt{585, 301};
constexpr Vec2 kSausageAt{593, 317};
// A miniature's sausage lies a little lower and further left in its bun than the full-size one.
constexpr Vec2 kMiniSausageAt{585, 307};
constexpr Vec2 kHandAt{386, 393};
constexpr Rect kServingTarget{578, 325, 50, 50};
constexpr float kOnPlateScale = 0.8f;
constexpr float kSmallScale = 0.5f;
constexpr Vec2 kFarAway{100000, 100000};
constexpr std::uint8_t kFinished = 250;

// Where the thumbnails show, in screen points (they are children of their plate).
constexpr std::array<Vec2, 3> kSausageThumbsAt{Vec2{967, 358}, Vec2{975, 325}, Vec2{978, 284}};
constexpr std::array<Vec2, 3> kBunThumbsAt{Vec2{148, 335}, Vec2{238, 294}, Vec2{145, 269}};
constexpr std::array<Vec2, 2> kSmallPlatesAt{Vec2{387, 370}, Vec2{766, 367}};

// One part of a hot dog: its picture and where it lies on the serving plate.
struct Part {
    const char* picture;
    Vec2 at;
};
constexpr std::array<Part, 3> kMiniature{
    {{"IScreen_Bread.png", kBunAt}, {"IScreen_sausage.png", kMiniSausageAt}, {"IScreen_Bread_up.png", kBunAt}}};

}  // namespace

class IScrren4 : public Station<IScrren4> {
    void create_playarea() override {
        createSprite(this, "Cloth.png", kServingAt, 5, 1, 1);
        serving_ = createSprite(this, "plate.png", kServingAt, 10, 1, 1);
        Sprite* right = createSprite(this, "plate.png", {972, 280}, 5, 1, 1);
        placeThumbs(right, "sausage_Thumb.png", kSausageThumbsAt, sausages_);
        Sprite* left = createSprite(this, "plate.png", {187, 280}, 5, 1, 1);
        placeThumbs(left, "Bread_Thumb.png", kBunThumbsAt, buns_);

        bun_ = createSprite(this, "IScreen_Bread.png", kBunAt, 10, kOnPlateScale, kOnPlateScale);
        bun_->setVisible(false);
        sausage_ = createSprite(this, "IScreen_sausage.png", kSausageAt, 10, kOnPlateScale, kOnPlateScale);
        sausage_->setVisible(false);
        bunTop_ = createSprite(this, "IScreen_Bread_up.png", kBunAt, 10, kOnPlateScale, kOnPlateScale);
        bunTop_->setVisible(false);

        // Each small plate carries a finished hot dog in miniature, laid out while the plate
        // still stands where the serving plate is, so it looks like the one that flies there.
        for (std::size_t i = 0; i < kSmallPlatesAt.size(); ++i) {
            Sprite* plate = createSprite(this, "plate.png", kServingAt, 5, kSmallScale, kSmallScale);
            plate->setVisible(false);
            for (const Part& part : kMiniature)
                createSprite(plate, part.picture, plate->convertToNodeSpace(convertToWorldSpace(part.at)), 10,
                             kOnPlateScale, kOnPlateScale);
            plate->setPosition(kSmallPlatesAt[i]);
            small_[i] = plate;
        }
        setRules();
        usualStart(kBun, kHandAt);
    }

    void placeThumbs(Sprite* plate, const char* picture, const std::array<Vec2, 3>& at, std::array<Sprite*, 3>& out) {
        for (std::size_t i = 0; i < at.size(); ++i) {
            out[i] = createSprite(plate, picture, kFarAway, 5, 1, 1);
            out[i]->setPosition(plate->convertToNodeSpace(convertToWorldSpace(at[i])));
        }
    }

    // The thumbnails of the current step, and the sprite that is dragged in their place.
    const std::array<Sprite*, 3>& thumbs() const { return step() == kBun ? buns_ : sausages_; }
    Sprite* dragged() const { return step() == kBun ? bun_ : sausage_; }

    // The piece held, else the first thumbnail of the step still on its plate.
    const Node* due() const {
        if (isDragging()) return dragged();
        for (const Sprite* thumb : thumbs())
            if (thumb->isVisible()) return thumb;
        return nullptr;
    }

    // Both steps take a thumbnail's piece to the serving plate; the sausage goes only
    // while one may still go in.
    void setRules() {
        auto toServing = [this](int k, const char* hint, std::function<void()> lay, std::function<bool()> ready,
                                Touches touches) {
            return StepRow{.step = k,
                           .hint = k,
                           .text = hint,
                           .item = [this] { return due(); },
                           .target = kServingTarget,
                           .take = [this] { return takeThumb(); },
                           .reached = std::move(lay),
                           .letGo = [this] { putBack(); },
                           .ready = std::move(ready),
                           .touches = touches};
        };
        setSteps({toServing(kBun, "Put Bun In Plate", [this] { layBun(); }, {}, {}),
                  toServing(
                      kSausage, "Put Sausage In Bun", [this] { laySausage(); }, [this] { return isLive(sausage_); },
                      {.now = true})});
    }

    Node* takeThumb() {
        const auto& from = thumbs();
        for (std::size_t i = 0; i < from.size(); ++i) {
            Sprite* thumb = from[i];
            if (!thumb->isVisible() || !thumb->boundingBox().contains(touchIn(thumb->parent()))) continue;
            pick(i);
            return dragged();
        }
        return nullptr;
    }

    void pick(std::size_t i) {
        Sprite* thumb = thumbs()[i];
        Sprite* held = dragged();
        take(held, thumb->parent()->convertToWorldSpace(thumb->position()));
        if (held == bun_ && flying_) {
            // The last hot dog is still on its way to its small plate with this very bun:
            // the player takes it out of that flight at full size.
            bun_->setScale(kOnPlateScale);
            bunTakenInFlight_ = true;
        }
        picked_ = i;
        held->setVisible(true);
        thumb->setVisible(false);
        follow(held);
    }

    void layBun() {
        land(
            bun_, kBunAt, 100, [this] { after(this, 1.0f, [this] { sausageDue(); }); }, 1.0f);
    }

    void laySausage() {
        land(
            sausage_, kSausageAt, 100,
            [this] {
                bunTop_->setVisible(true);
                finishHotDog();
            },
            1.0f);
    }

    // Let go short of the plate: the piece goes back and its thumbnail shows again.
    void putBack() {
        thumbs()[picked_]->setVisible(true);
        dragged()->setVisible(false);
    }

    void sausageDue() {
        bun_->stopAllActions();
        advance(kSausage);
    }

    void finishHotDog() {
        bun_->stopAllActions();
        TouchOn();
        if (finished_ == small_.size()) {
            Touch_Method(1.5f);
            viewDone();
            HintLabelCome(kDoneHint);
            sausage_->setOpacity(kFinished);
            return;
        }
        advance(kBun);
        Sprite* target = small_[finished_++];
        Vec2 to = target->position();
        auto shrinkTo = [to] { return spawn(jumpTo(1.0f, to, 100, 1), scaleTo(1.0f, kSmallScale)); };
        flying_ = true;
        bunTakenInFlight_ = false;
        for (Sprite* part : {bun_, sausage_, bunTop_}) part->runAction(shrinkTo());
        serving_->runAction(seq(shrinkTo(), call([this, target] { arrived(target); })));
    }

    // The shrunk hot dog becomes the miniature on its small plate, and the serving plate
    // comes back for the next one.
    void arrived(Sprite* target) {
        flying_ = false;
        for (Sprite* part : {bun_, sausage_, bunTop_}) {
            if (part == bun_ && bunTakenInFlight_) continue;
            part->stopAllActions();
            part->setVisible(false);
            part->setScale(kOnPlateScale);
        }
        serving_->setVisible(false);
        target->setVisible(true);
        bunTop_->setPosition(kBunAt);
        serving_->setPosition(kServingAt);
        serving_->setVisible(true);
        JallyEffect(serving_);
    }

    Sprite* serving_ = nullptr;
    Sprite* bun_ = nullptr;      // dragged bun, then the bun of the hot dog being built
    Sprite* sausage_ = nullptr;  // dragged sausage; its opacity says whether one may still go in
    Sprite* bunTop_ = nullptr;
    std::array<Sprite*, 3> sausages_{};
    std::array<Sprite*, 3> buns_{};
    std::array<Sprite*, 2> small_{};
    std::size_t picked_ = 0;
    std::size_t finished_ = 0;
    bool flying_ = false;            // a finished hot dog is on its way to a small plate
    bool bunTakenInFlight_ = false;  // ... and the player has taken its bun for the next one
};

HDK_REGISTER_SCENE(IScrren4);
