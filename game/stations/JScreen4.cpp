// Rolling the sausage: tortilla onto the rolling plate, sausage onto the tortilla, three
// taps roll it up, and the hot dog goes onto the serving plate; three times.
#include <array>

#include "common/Helpers.hpp"
#include "stations/StationScreen.hpp"

using namespace e2d;

namespace {

// Step numbers are not hint numbers. There is no step 3, so kRoll (4) goes with hint 3 and kServe
// (5) with hint 4; setRules() pairs them.
enum Step { kTortilla = 1, kSausage = 2, kRoll = 4, kServe = 5 };
constexpr int kDoneHint = 25;  // unlisted: "Good Job"

constexpr Vec2 kRollAt{554, 335};
// Shared by tortillaPlate_ and servingPlate_, so one has to slide out before the other comes in.
constexpr Vec2 kSidePlateAt{189, 327};
constexpr Rect kTortillaTarget{554, 335, 50, 50};
constexpr Rect kSausageTarget{551, 333, 100, 100};
constexpr Rect kServeTarget{200, 331, 100, 100};
constexpr std::array<Vec2, 3> kSausageAt{Vec2{955, 390}, Vec2{957, 335}, Vec2{966, 280}};
// Measured inside servingPlate_, not on the screen, since the served hot dogs are its children.
constexpr std::array<Vec2, 3> kServedAt{Vec2{147, 212}, Vec2{135, 148}, Vec2{142, 83}};
// The rolling hot dog after each of the three taps.
constexpr std::array<const char*, 3> kRollPictures{"UserMain_Roll_1.png", "UserMain_Roll_2.png", "UserMain_Roll_3.png"};
constexpr std::uint8_t kFinished = 250;

// The pile shows how many tortillas are left: three, two, one, none.
const char* pilePicture(std::size_t left) {
    // Indexed by the number left, so 3 gives FryPlant_1.png and 1 gives FryPlant_3.png. Entry 0 is
    // null and must not reach setTexture(); showPile() hides the pile in that case.
    static constexpr std::array<const char*, 4> pictures{nullptr, "FryPlant_3.png", "FryPlant_2.png", "FryPlant_1.png"};
    return pictures[std::min<std::size_t>(left, 3)];
}

}  // namespace

// A round runs through the four steps, and serve() starts the next one until servedCount_ reaches
// 3. Two sprites are reused in every round: tortilla_ is the flat tortilla, while filling_ is
// first the sausage in hand and then, by a change of texture, the rolled hot dog. servedCount_
// picks the next spot on the serving plate and also tells how many tortillas remain; taps_ counts
// within one round.
class JScreen4 : public Station<JScreen4> {
    const char* backgroundPicture() const override { return "BG.png"; }

    void create_playarea() override {
        rollingPlate_ = createSprite(this, "roll_sausage_plate.png", {548, 332}, 10, 1, 1);
        createSprite(this, "roll_sausage_plate.png", {952, 334}, 5, 1, 1);
        for (std::size_t i = 0; i < kSausageAt.size(); ++i)
            sausage_[i] = createSprite(this, "sausage plate.png", kSausageAt[i], 5, 1, 1);
        tortillaPlate_ = createSprite(this, "roll_sausage_plate.png", kSidePlateAt, 5, 1, 1);
        Size ts = tortillaPlate_->contentSize();
        pile_ = createSprite(tortillaPlate_, pilePicture(3), {ts.width / 2, ts.height / 2}, 10, 1, 1);
        servingPlate_ = createSprite(this, "roll_sausage_plate.png", kSidePlateAt, 5, 1, 1);
        commonExitEffect(servingPlate_, Side::Left);
        for (std::size_t i = 0; i < kServedAt.size(); ++i) {
            served_[i] = createSprite(servingPlate_, "UserMain_Roll_3.png", kServedAt[i], 5, 1, 1);
            served_[i]->setVisible(false);
        }
        tortilla_ = createSprite(this, "UserMain_Roll_0.png", kRollAt, 10, 1, 1);
        tortilla_->setVisible(false);
        filling_ = createSprite(this, "Roll_sausage.png", kRollAt, 10, 1, 1);
        filling_->setVisible(false);
        setRules();
        usualStart(kTortilla);
    }

    // Shows `left` tortillas on the pile (hidden when none is left).
    void showPile(std::size_t left) {
        pile_->setVisible(left > 0);
        if (left > 0) pile_->setTexture(pilePicture(left));
    }

    // The sausage held, else the first one still on its plate.
    const Node* sausageDue() const {
        // The held sausage's own sprite is hidden, so the loop below would point at the next one
        // instead.
        if (isDragging()) return filling_;
        for (const Sprite* s : sausage_)
            if (s->isVisible()) return s;
        return nullptr;
    }

    // The recipe, step by step: what a touch takes, where it goes, what arriving does and
    // what a let-go puts back.
    void setRules() {
        // kRoll has no target and no reached action because its take returns null and nothing is
        // dragged; the third tap moves the recipe on from inside rollTap(). In the tortilla step
        // the item changes from the plate to tortilla_ once the drag has begun.
        setSteps({
            {.step = kTortilla,
             .hint = 1,
             .text = "Put Tortilla In Plate",
             .item = [this]() -> const Node* { return isDragging() ? tortilla_ : tortillaPlate_; },
             .target = kTortillaTarget,
             .take = [this] { return takeTortilla(); },
             .reached = [this] { layTortilla(); },
             .letGo = [this] { tortillaBack(); },
             .touches = {.now = true}},
            {.step = kSausage,
             .hint = 2,
             .text = "Put Sausage In Plate",
             .item = [this] { return sausageDue(); },
             .target = kSausageTarget,
             .take = [this] { return takeSausage(); },
             .reached = [this] { laySausage(); },
             .letGo = [this] { sausageBack(); },
             .touches = {.now = true}},
            {.step = kRoll,
             .hint = 3,
             .text = "Tap On Tortilla",
             .way = Need::Way::Tap,
             .item = always(rollingPlate_),
             .take = [this] { return tapRoll(); }},
            {.step = kServe,
             .hint = 4,
             .text = "Put hot dog on a plate",
             .item = always(tortilla_),
             .target = kServeTarget,
             .take = [this] { return takeHotDog(); },
             .reached = [this] { serveHotDog(); },
             .ready = [this] { return isLive(filling_); },
             .entry = servingPlate_,
             .from = Side::Left},
        });
    }

    // ---- the tortilla, from the pile onto the rolling plate --------------------------------
    Node* takeTortilla() {
        if (!hits(tortillaPlate_)) return nullptr;
        // The touch lands on the plate but tortilla_ is what moves, so it has to start from the
        // plate's position and not from where it last lay.
        take(tortilla_, tortillaPlate_->position());
        tortilla_->setVisible(true);
        follow(tortilla_);
        // One less than in tortillaBack(), as one tortilla is in the hand: the first round shows 2
        // - 0 = 2, the third gives 2 - 2 = 0 and hides the pile. The subtraction is unsigned, but
        // servedCount_ is at most 2 here because serve() does not return to kTortilla after the
        // third hot dog.
        showPile(2 - servedCount_);
        return tortilla_;
    }
    void layTortilla() {
        land(
            tortilla_, kRollAt, 100,
            [this] {
                tortilla_->setScale(0);
                JallyEffect(tortilla_);
                advance(kSausage);
                // Clears the side spot for the serving plate, which comes in after the third tap.
                commonExitWithEffect(tortillaPlate_, Side::Left);
            },
            1.0f);
    }
    void tortillaBack() {
        showPile(3 - servedCount_);
        tortilla_->setVisible(false);
    }

    // ---- a sausage, from its plate onto the tortilla ------------------------------------
    Node* takeSausage() {
        for (std::size_t i = 0; i < sausage_.size(); ++i) {
            // A hidden sausage was used in an earlier round, so a touch on its old place must not
            // bring it back.
            if (!sausage_[i]->isVisible() || !hits(sausage_[i])) continue;
            take(filling_, sausage_[i]->position());
            chosen_ = i;
            // From the second round on, filling_ still carries the last roll picture of the round
            // before.
            filling_->setTexture("Roll_sausage.png");
            filling_->setVisible(true);
            sausage_[i]->setVisible(false);
            follow(filling_);
            return filling_;
        }
        return nullptr;
    }
    void laySausage() {
        // The roll step is announced at once but set only after the landing, so a tap cannot roll
        // a sausage that is still on its way.
        announce(kRoll);
        land(filling_, kRollAt, 100, [this] {
            filling_->setScale(0);
            JallyEffect(filling_);
            TouchOn();
            setStep(kRoll);
        });
    }
    void sausageBack() {
        sausage_[chosen_]->setVisible(true);
        filling_->setVisible(false);
    }

    // ---- three taps roll it up ------------------------------------------------------------
    Node* tapRoll() {
        if (hits(rollingPlate_)) rollTap();
        return nullptr;
    }

    // ---- the hot dog, onto the serving plate ------------------------------------------------
    Node* takeHotDog() {
        // tortilla_ has been hidden since the first tap but still lies at kRollAt, so it serves as
        // the touch area while filling_ is what gets dragged.
        if (!hits(tortilla_)) return nullptr;
        take(filling_, kRollAt);
        return filling_;
    }
    void serveHotDog() {
        Sprite* spot = served_[servedCount_];
        // The spot is a child of the plate and filling_ a child of the screen, so the position
        // goes through world space before the two can meet.
        Vec2 at = convertToNodeSpace(servingPlate_->convertToWorldSpace(spot->position()));
        land(filling_, at, 100, [this] { serve(); });
    }

    void rollTap() {
        Touch_Method(1.0f);
        if (taps_ == 0) tortilla_->setVisible(false);
        filling_->setTexture(kRollPictures[std::min<std::size_t>(taps_, 2)]);
        // taps_ still holds the count before this tap, so 2 means the third. Testing for equality
        // makes the step advance once per round, and the min above keeps a further tap on the last
        // picture.
        if (taps_ == 2) {
            servingPlate_->setVisible(true);
            advance(kServe);
        }
        ++taps_;
    }

    void serve() {
        // The dragged sprite gives way to a child of the plate at the same place, so the hot dog
        // leaves and returns with the plate and filling_ is free for the next round.
        filling_->setVisible(false);
        Sprite* spot = served_[servedCount_];
        spot->setVisible(true);
        spot->setScale(0);
        JallyEffect(spot);
        ++servedCount_;
        // Compared after the increment, so the third hot dog (2 to 3) ends here, before the plates
        // are swapped, and the full plate stays in view.
        if (servedCount_ == served_.size()) {
            Touch_Method(1.5f);
            HintLabelCome(kDoneHint);
            viewDone();
            filling_->setOpacity(kFinished);
            TouchOn();
            return;
        }
        taps_ = 0;
        setParticle(this, filling_->position(), false);
        // The plate stays for 1.5 seconds and gets 0.5 to leave, so the tortilla plate comes in 2
        // seconds after serving. The kTortilla rule names no entry node, unlike kServe, so its
        // slide is started by hand.
        runAction(seq(delay(1.5f), call([this] { commonExitWithEffect(servingPlate_, Side::Left); }), delay(0.5f),
                      call([this] {
                          tortillaPlate_->setVisible(true);
                          commonEntryEffect(tortillaPlate_, Side::Left);
                          advance(kTortilla);
                      })));
    }

    Sprite* rollingPlate_ = nullptr;
    std::array<Sprite*, 3> sausage_{};
    Sprite* tortillaPlate_ = nullptr;
    Sprite* pile_ = nullptr;
    Sprite* servingPlate_ = nullptr;
    std::array<Sprite*, 3> served_{};
    Sprite* tortilla_ = nullptr;
    Sprite* filling_ = nullptr;
    // Index of the sausage last picked up, which sausageBack() shows again after a let-go.
    std::size_t chosen_ = 0;
    std::size_t taps_ = 0;
    std::size_t servedCount_ = 0;
};

HDK_REGISTER_SCENE(JScreen4);
