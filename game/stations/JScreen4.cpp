// Rolling the sausage: tortilla onto the rolling plate, sausage onto the tortilla, three
// taps roll it up, and the hot dog goes onto the serving plate; three times.
#include <array>

#include "common/Helpers.hpp"
#include "stations/StationScreen.hpp"

using namespace e2d;

namespace {

// From kRoll on, the step values run one ahead of the hint numbers: kRoll goes with hint 3 and
// kServe with hint 4, so a step value can't be passed to HintLabelCome here.
enum Step { kTortilla = 1, kSausage = 2, kRoll = 4, kServe = 5 };

// Tortilla and sausage both land on this point, and a hot dog let go before it is served returns
// to it.
constexpr Vec2 kRollAt{554, 335};
// The tortilla plate and the serving plate share this place, so one has to leave before the other
// comes in.
constexpr Vec2 kSidePlateAt{189, 327};
constexpr Rect kTortillaTarget{554, 335, 50, 50};
constexpr Rect kSausageTarget{551, 333, 100, 100};
constexpr Rect kServeTarget{200, 331, 100, 100};
constexpr std::array<Vec2, 3> kSausageAt{Vec2{955, 390}, Vec2{957, 335}, Vec2{966, 280}};
constexpr std::array<Vec2, 3> kServedAt{Vec2{147, 212}, Vec2{135, 148}, Vec2{142, 83}};
// The rolling hot dog after each of the three taps.
constexpr std::array<const char*, 3> kRollPictures{"UserMain_Roll_1.png", "UserMain_Roll_2.png", "UserMain_Roll_3.png"};
constexpr std::uint8_t kLive = 255;
// An opacity just below kLive marks the hot dog as finished; onTouchMoved compares against kLive
// exactly.
constexpr std::uint8_t kFinished = 250;

// The pile shows how many tortillas are left: three, two, one, none.
const char* pilePicture(std::size_t left) {
    // Indexed by the number left, so 3 gives FryPlant_1.png and 1 gives FryPlant_3.png. Entry 0 is
    // null, so callers must handle an empty pile themselves, as showPile does.
    static constexpr std::array<const char*, 4> pictures{nullptr, "FryPlant_3.png", "FryPlant_2.png", "FryPlant_1.png"};
    return pictures[std::min<std::size_t>(left, 3)];
}

}  // namespace

// Each round walks through the steps kTortilla, kSausage, kRoll and kServe. A drag starts in
// onTouchBegan, lands from onTouchMoved once it reaches its target, or flies back from
// onTouchEnded; the next step is set when a landing ends or on the third tap. serve() closes the
// round and returns to kTortilla until servedCount_ reaches 3.
class JScreen4 : public Station<JScreen4> {
    const HintTable& hints() const override {
        static const HintTable table{{1, "Put Tortilla In Plate"},
                                     {2, "Put Sausage In Plate"},
                                     {3, "Tap On Tortilla"},
                                     {4, "Put hot dog on a plate"}};
        return table;
    }
    const char* backgroundPicture() const override { return "BG.png"; }

    void create_playarea() override {
        rollingPlate_ = createSprite(this, "roll_sausage_plate.png", {548, 332}, 10, 1, 1);
        createSprite(this, "roll_sausage_plate.png", {952, 334}, 5, 1, 1);
        for (std::size_t i = 0; i < kSausageAt.size(); ++i)
            sausage_[i] = createSprite(this, "sausage plate.png", kSausageAt[i], 5, 1, 1);
        tortillaPlate_ = createSprite(this, "roll_sausage_plate.png", kSidePlateAt, 5, 1, 1);
        Size ts = tortillaPlate_->contentSize();
        pile_ = createSprite(tortillaPlate_, pilePicture(3), {ts.width / 2, ts.height / 2}, 10, 1, 1);
        // It stands where the tortilla plate stands, so it is sent off at once and comes back in
        // rollTap once the hot dog is rolled.
        servingPlate_ = createSprite(this, "roll_sausage_plate.png", kSidePlateAt, 5, 1, 1);
        commonExitEffect(servingPlate_, 2);
        for (std::size_t i = 0; i < kServedAt.size(); ++i) {
            // The three served hot dogs exist from the start and stay hidden; serve() reveals them
            // one by one, and their positions, relative to the plate, serve as landing spots
            // before that.
            served_[i] = createSprite(servingPlate_, "UserMain_Roll_3.png", kServedAt[i], 5, 1, 1);
            served_[i]->setVisible(false);
        }
        // Two movable sprites are reused in all rounds: tortilla_ is the flat tortilla, while
        // filling_ is first the sausage and then, by a change of picture, the rolled hot dog.
        tortilla_ = createSprite(this, "UserMain_Roll_0.png", kRollAt, 10, 1, 1);
        tortilla_->setVisible(false);
        filling_ = createSprite(this, "Roll_sausage.png", kRollAt, 10, 1, 1);
        filling_->setVisible(false);
        usualStart(kTortilla, 1);
    }

    // Shows `left` tortillas on the pile (hidden when none is left).
    void showPile(std::size_t left) {
        pile_->setVisible(left > 0);
        if (left > 0) pile_->setTexture(pilePicture(left));
    }

    void onTouchBegan() override {
        switch (step()) {
            case kTortilla:
                if (!hits(tortillaPlate_)) return;
                setDragging(true);
                tortilla_->setVisible(true);
                // The loose tortilla flies back to the pile if it is let go too early, so the
                // plate's position is saved and not its own.
                setSavedPosition(tortillaPlate_->position());
                follow(tortilla_);
                // One tortilla is now in the hand, so the pile shows one fewer: with one hot dog
                // served it drops from 2 to 1, and in the last round 2 - 2 = 0 hides it.
                // servedCount_ is at most 2 in this step, so the unsigned subtraction can't wrap.
                showPile(2 - servedCount_);
                return;
            case kSausage:
                for (std::size_t i = 0; i < sausage_.size(); ++i) {
                    // Sausages used in earlier rounds stay hidden and must be skipped, or an empty
                    // spot could supply another one.
                    if (!sausage_[i]->isVisible() || !hits(sausage_[i])) continue;
                    setDragging(true);
                    // Remembered so that onTouchEnded can show this same sausage again if the drag
                    // fails.
                    chosen_ = i;
                    // After an earlier round the sprite still carries the last rolled picture, so
                    // the raw one is put back.
                    filling_->setTexture("Roll_sausage.png");
                    filling_->setVisible(true);
                    sausage_[i]->setVisible(false);
                    setSavedPosition(sausage_[i]->position());
                    follow(filling_);
                    return;
                }
                return;
            case kRoll:
                if (hits(rollingPlate_)) rollTap();
                return;
            case kServe:
                // The touch is tested against tortilla_, hidden since the first tap but still
                // lying at kRollAt; the sprite that then follows the finger is filling_.
                if (!hits(tortilla_)) return;
                setDragging(true);
                setSavedPosition(kRollAt);
                return;
        }
    }

    void onTouchMoved() override {
        if (!isDragging()) return;
        if (step() == kTortilla) {
            follow(tortilla_);
            if (!reaches(tortilla_, kTortillaTarget)) return;
            // Ending the drag before the landing starts keeps further moves from launching it
            // again and makes the later let-go do nothing in onTouchEnded.
            setDragging(false);
            TouchOff();
            land(tortilla_, kRollAt, 100, [this] {
                tortilla_->setScale(0);
                JallyEffect(tortilla_);
                TouchOn();
                setStep(kSausage);
                HintLabelCome(2);
                // Clears the left side, where the serving plate will come in after the third tap.
                commonExitWithEffect(tortillaPlate_, 2);
            }, 1.0f);
        } else if (step() == kSausage) {
            follow(filling_);
            if (!reaches(filling_, kSausageTarget)) return;
            setDragging(false);
            TouchOff();
            HintLabelCome(3);
            land(filling_, kRollAt, 100, [this] {
                filling_->setScale(0);
                JallyEffect(filling_);
                TouchOn();
                setStep(kRoll);
            });
        } else if (step() == kServe) {
            follow(filling_);
            // The step stays kServe after the last hot dog, when servedCount_ is 3. The opacity
            // check then stops the code before it reads served_[3], which is past the end.
            if (!reaches(filling_, kServeTarget) || filling_->opacity() != kLive) return;
            setDragging(false);
            TouchOff();
            Sprite* spot = served_[servedCount_];
            // The spot's position is relative to the serving plate, but filling_ is a child of the
            // screen, so the point goes through world space into the screen's own space.
            Vec2 at = convertToNodeSpace(servingPlate_->convertToWorldSpace(spot->position()));
            land(filling_, at, 100, [this] { serve(); });
        }
    }

    void onTouchEnded() override {
        if (!isDragging()) return;
        // kRoll needs no case, since its taps never start a drag.
        switch (step()) {
            case kTortilla:
                dropBack(tortilla_, [this] {
                    // Undoes the lift: the pile counts the returned tortilla again, so with one
                    // served it goes from 1 back to 2.
                    showPile(3 - servedCount_);
                    tortilla_->setVisible(false);
                });
                return;
            case kSausage:
                dropBack(filling_, [this] {
                    sausage_[chosen_]->setVisible(true);
                    filling_->setVisible(false);
                });
                return;
            case kServe: dropBack(filling_); return;
        }
    }

    void rollTap() {
        Touch_Method(1.0f);
        // From the first tap on, the picture in filling_ shows tortilla and sausage together, so
        // the flat tortilla underneath has to go.
        if (taps_ == 0) tortilla_->setVisible(false);
        filling_->setTexture(kRollPictures[std::min<std::size_t>(taps_, 2)]);
        // taps_ still holds the count before this tap, so 2 means the third: tap one shows picture
        // 0, tap two picture 1, and tap three picture 2 and opens the serving step.
        if (taps_ == 2) {
            setStep(kServe);
            servingPlate_->setVisible(true);
            commonEntryEffect(servingPlate_, 2);
            HintLabelCome(4);
        }
        ++taps_;
    }

    // Runs when the hot dog has landed: the moving sprite is swapped for the fixed one on the
    // plate, which leaves filling_ free for the next round.
    void serve() {
        filling_->setVisible(false);
        Sprite* spot = served_[servedCount_];
        spot->setVisible(true);
        spot->setScale(0);
        JallyEffect(spot);
        ++servedCount_;
        // The count is raised first, so the third delivery compares 3 with 3 and returns before
        // the step could go back to kTortilla.
        if (servedCount_ == served_.size()) {
            Touch_Method(1.5f);
            HintLabelCome(25);
            viewDone();
            filling_->setOpacity(kFinished);
            TouchOn();
            return;
        }
        taps_ = 0;
        setParticle(this, filling_->position(), false);
        // Touches have been off since the landing began and come back only at the end of this
        // chain. The serving plate gets half a second to leave before the tortilla plate enters at
        // the same place.
        runAction(seq(delay(1.5f), call([this] { commonExitWithEffect(servingPlate_, 2); }), delay(0.5f), call([this] {
                          tortillaPlate_->setVisible(true);
                          commonEntryEffect(tortillaPlate_, 2);
                          setStep(kTortilla);
                          TouchOn();
                          HintLabelCome(1);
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
    std::size_t chosen_ = 0;
    std::size_t taps_ = 0;
    std::size_t servedCount_ = 0;
};

HDK_REGISTER_SCENE(JScreen4);
