// Decorating and eating: category panels and their scrolling lists, toppings that fly to
// their slots, the finish button, both sauces, and the bites that finish the level once.
#include <functional>
#include <string>
#include <vector>

#include "app/GameState.hpp"
#include "screens/SettingPenal.hpp"
#include "station_test.hpp"

using namespace e2d;
using nlohmann::json;

namespace {

constexpr Vec2 kShown{91, 355};
// A hidden panel waits 900 points to the left of its shown place: 91 - 900 = -809.
constexpr Vec2 kHidden{-809, 355};
constexpr Vec2 kFinishAt{1076, 573};
constexpr Vec2 kSauceAt{242, 355};
constexpr Vec2 kSauceDrop{530, 355};
// Where the sprite of a chosen topping first appears, before it flies to its slot.
constexpr Vec2 kFlyFrom{85, 280};

// The values index the name tables below as well as kSlotAt, slot_ and panel_, so all of them have
// to keep this order.
enum Cat { kCheese, kMeat, kVegetable };
const char* const kCategoryButton[] = {"cheese_Thumb.png", "meat_Thumb.png", "vegetable_Thumb.png"};
const char* const kThumb[] = {"CheeseThumb_%d.png", "MeatThumb_%d.png", "VegetableThumb_%d.png"};
const char* const kOnBun[] = {"UsedCheese_%d.png", "UsedMeat_%d.png", "UsedVegetable_%d.png"};
constexpr Vec2 kSlotAt[] = {{558, 297}, {559, 286}, {564, 293}};  // on screen

// The format must hold a single %d: "UsedMeat_%d.png" with 4 gives "UsedMeat_4.png". A result
// longer than 63 characters would be cut off.
std::string numbered(const char* format, int n) {
    char buf[64];
    std::snprintf(buf, sizeof buf, format, n);
    return buf;
}

// Visits a node before its children, and the children in their stored order. The callback must not
// add or remove children, as the loop is still going through that list.
void walk(Node* n, const std::function<void(Node*)>& fn) {
    fn(n);
    for (const auto& c : n->children()) walk(c.get(), fn);
}

// Finds the panels, slots, finish button and sauces while they are at their starting places, and
// plays the level in stages: decorate() fills the three slots, applySauce() does one sauce, and
// toEating() chains them up to the first bite. The waits in these helpers follow the station's own
// timing, so a change to an animation's length has to be made here too.
class RScreen4Test : public StationTest {
protected:
    void SetUp() override {
        StationTest::SetUp();
        open("RScreen4");
        for (int c = 0; c < 3; ++c) {
            // Each slot starts out with picture 1 of its category, hidden. Later tests ask for the
            // picture again, because a choice replaces it on the same sprite.
            slot_[c] = sprite(numbered(kOnBun[c], 1), kSlotAt[c]);
            ASSERT_TRUE(slot_[c]) << c;
            // The category panels have no picture of their own to be found by, so each is reached
            // from a thumbnail in its list.
            panel_[c] = panelOf(button(numbered(kThumb[c], 1)));
        }
        main_ = panelOf(button(kCategoryButton[0]));
        finish_ = sprite("btn_done.png", kFinishAt);
        // The sauces start 900 points to the left of where they are used and slide in when their
        // step begins.
        red_ = sprite("Ketchup_Thumb.png", {kSauceAt.x - 900, kSauceAt.y});
        yellow_ = sprite("Mayonnaise_Thumb.png", {kSauceAt.x - 900, kSauceAt.y});
        ASSERT_TRUE(main_ && panel_[0] && panel_[1] && panel_[2] && finish_ && red_ && yellow_);
    }

    // Gives null if no button shows the picture. The walk does not stop at a match, so with
    // several the last one visited is returned.
    Button* button(const std::string& picture) const {
        Button* found = nullptr;
        walk(&station(), [&](Node* n) {
            auto* b = dynamic_cast<Button*>(n);
            if (b && b->file() == picture) found = b;
        });
        return found;
    }
    static Sprite* panelOf(Node* n) {
        // The search starts with the node itself and goes up to the nearest panel; null gives
        // null.
        for (; n; n = n->parent())
            if (auto* s = dynamic_cast<Sprite*>(n); s && s->file() == "Panel.png") return s;
        return nullptr;
    }
    // The close button of a category panel (its only button outside the list).
    static Button* closeOf(Sprite* panel) {
        // Looks at direct children alone. The thumbnails sit deeper, inside the list, and so are
        // not mistaken for the close button.
        for (const auto& c : panel->children())
            if (auto* b = dynamic_cast<Button*>(c.get())) return b;
        return nullptr;
    }
    void tapNode(const Node* n) { tap(onScreen(n)); }
    // The main panel has to be on screen. A slide takes one second, and the extra frame lets it
    // finish.
    void openCategory(Cat c) {
        tapNode(button(kCategoryButton[c]));
        wait(1.0 + kFrame);
    }
    // Taps list button n of the open category and waits for the topping to land.
    void choose(Cat c, int n) {
        // The thumbnail must be within the visible part of the list; number 6, for example, has to
        // be scrolled to first.
        tapNode(button(numbered(kThumb[c], n)));
        wait(0.5 + kFrame);
    }
    // One of each, as a player does it: each category panel is closed before the next
    // category is chosen on the main panel.
    void decorate() {
        for (Cat c : {kCheese, kMeat, kVegetable}) {
            if (c != kCheese) {
                // c - 1 is the category before, whose panel is still open; cheese is first and has
                // none. The vegetable panel is left open at the end.
                tapNode(closeOf(panel_[c - 1]));
                wait(1.0 + kFrame);
            }
            openCategory(c);
            choose(c, 2);
        }
    }
    // Within this fixture it hides the count that takes a list of fields, as other station tests
    // call it; here the file name is given directly.
    int count(const std::string& ev, const std::string& file, double since = 0) const {
        return int(events(ev, {{"file", file}}, since).size());
    }
    // The button is kept at scale 0 until it may be used, so its scale tells whether it is in
    // view.
    bool finishInView() const { return finish_->scaleX() > 0; }

    // Drags the step's sauce onto the hot dog and waits until the next step has begun.
    void applySauce(Sprite* item, double untilNext) {
        // The bottle is dropped by the move onto the hot dog, which is why the drag must be over
        // before the finger lifts. untilNext is counted from that moment.
        down(onScreen(item));
        wait(kFrame);
        move({400, 355});
        wait(kFrame);
        move(kSauceDrop);
        ASSERT_FALSE(station().isDragging());
        up(kSauceDrop);
        wait(untilNext + 2 * kFrame);
    }
    void toEating() {
        decorate();
        tapNode(finish_);
        // Half a second until the decorating ends, then 1.1 seconds for the red sauce to slide in.
        wait(0.5 + 1.1 + kFrame);  // step 1; the red sauce has slid in
        ASSERT_EQ(station().step(), 1);
        // 7.5 seconds for the red sauce, then 1.1 for the yellow one to come in. Nothing slides in
        // after the yellow, so its 8.0 seconds lead straight to step 3.
        applySauce(red_, 7.5 + 1.1);
        ASSERT_EQ(station().step(), 2);
        applySauce(yellow_, 8.0);
        ASSERT_EQ(station().step(), 3);
    }

    std::array<Sprite*, 3> slot_{};
    std::array<Sprite*, 3> panel_{};
    Sprite* main_ = nullptr;
    Sprite* finish_ = nullptr;
    Sprite* red_ = nullptr;
    Sprite* yellow_ = nullptr;
};

TEST_F(RScreen4Test, PlayableFromTheFirstFrameWithTheMenuPanelAside) {
    EXPECT_EQ(hints(), std::vector<std::string>{"Decorat Hot Dog"});
    EXPECT_TRUE(station().touchesOn());
    ASSERT_TRUE(Setting);
    // The menu panel stays 200 points to the side while decorating and returns to (0, 0) once that
    // is finished.
    EXPECT_EQ(Setting->position(), Vec2(200, 0));
    EXPECT_EQ(main_->position(), kShown);
    for (Sprite* p : panel_) EXPECT_EQ(p->position(), kHidden);
    // A finish button of scale 0 has no area, not even at its anchor.
    tap(kFinishAt);
    // A touch that is taken makes the tap sound, so a count of 0 means the tap reached nothing.
    EXPECT_EQ(count("effect", "tap sound.mp3"), 0);
    tapNode(button("meat_Thumb.png"));
    EXPECT_EQ(count("effect", "tap sound.mp3"), 1);
    wait(1.0 + kFrame);
    EXPECT_EQ(panel_[kMeat]->position(), kShown);
    EXPECT_EQ(main_->position(), kHidden);
}

// Taps on category buttons (a letter per category) and close buttons ("x": the close
// button of the panel on screen), with waits between.
struct PanelCase {
    const char* name;
    std::vector<std::pair<const char*, double>> taps;  // what, then seconds to wait
    int shown;                                         // category panel on screen, -1: none
    bool mainShown;
};
void PrintTo(const PanelCase& c, std::ostream* o) { *o << c.name; }

class PanelSwitching : public RScreen4Test, public ::testing::WithParamInterface<PanelCase> {};

TEST_P(PanelSwitching, OneCategoryPanelAtATimeAndCloseAlwaysBringsTheMainPanelBack) {
    const PanelCase& c = GetParam();
    // The panel opened last, needed to find its close button. A case must therefore name a
    // category before its first "x", or the index would be out of range.
    int open = -1;
    for (const auto& [what, after] : c.taps) {
        std::string w = what;
        if (w == "x") {
            tapNode(closeOf(panel_[std::size_t(open)]));
        } else {
            // A letter other than "c" or "m" stands for vegetables.
            open = w == "c" ? kCheese : w == "m" ? kMeat : kVegetable;
            tapNode(button(kCategoryButton[open]));
        }
        wait(after);
    }
    // Longer than a full slide, so that the panels are compared at rest even when the last tap had
    // no wait of its own.
    wait(1.2);
    for (int p = 0; p < 3; ++p) EXPECT_EQ(panel_[p]->position(), p == c.shown ? kShown : kHidden) << "panel " << p;
    EXPECT_EQ(main_->position(), c.mainShown ? kShown : kHidden);
}

// The waits of 0.1 and 0.2 seconds are shorter than the slide, so the next category button is
// tapped while it is still moving out with the main panel.
INSTANTIATE_TEST_SUITE_P(
    RScreen4, PanelSwitching,
    ::testing::Values(PanelCase{"one_category", {{"c", 0}}, kCheese, false},
                      PanelCase{"second_while_the_main_panel_slides_out", {{"c", 0.2}, {"v", 0}}, kVegetable, false},
                      PanelCase{"third_while_it_still_slides", {{"c", 0.1}, {"m", 0.1}, {"v", 0}}, kVegetable, false},
                      PanelCase{"closed", {{"m", 1.1}, {"x", 0}}, -1, true},
                      PanelCase{"closed_after_switching", {{"c", 0.2}, {"m", 1.1}, {"x", 0}}, -1, true},
                      PanelCase{"reopened_after_closing", {{"c", 1.1}, {"x", 1.1}, {"v", 0}}, kVegetable, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RScreen4Test, ToppingFliesFromThePanelToItsSlotAndTheLatestChoiceLiesOnTop) {
    openCategory(kCheese);
    double since = now();
    tapNode(button("CheeseThumb_1.png"));
    // The flying sprite is removed on arrival, and a plain pointer to it would dangle by the time
    // of the check after the wait.
    Weak<Sprite> flying = sprite("UsedCheese_1.png", kFlyFrom);
    ASSERT_TRUE(flying.get());
    EXPECT_EQ(flying.get()->localZOrder(), 5);
    EXPECT_FALSE(slot_[kCheese]->isVisible());
    wait(0.5 + kFrame);
    EXPECT_TRUE(!flying.get() || !flying.get()->parent());  // gone once it has arrived
    EXPECT_TRUE(slot_[kCheese]->isVisible());
    EXPECT_EQ(slot_[kCheese]->tag(), 10);
    EXPECT_EQ(count("effect", "particle 1.mp3", since), 1);
    auto stars = events("particle", {{"file", "starSuccess.plist"}}, since);
    ASSERT_EQ(stars.size(), 1u);
    EXPECT_NEAR(stars[0].fields["x"].get<float>(), kSlotAt[kCheese].x, 0.01);
    EXPECT_NEAR(stars[0].fields["y"].get<float>(), kSlotAt[kCheese].y, 0.01);

    choose(kCheese, 3);
    EXPECT_EQ(slot_[kCheese]->file(), "UsedCheese_3.png");
    // Closed, then a meat: it now lies over the cheese.
    tapNode(closeOf(panel_[kCheese]));
    wait(1.0 + kFrame);
    openCategory(kMeat);
    tapNode(button("MeatThumb_4.png"));
    Sprite* meat = sprite("UsedMeat_4.png", kFlyFrom);
    ASSERT_TRUE(meat);
    // One more than the cheese had: each new choice flies above those before it.
    EXPECT_EQ(meat->localZOrder(), 6);
    wait(0.5 + kFrame);
    EXPECT_EQ(slot_[kMeat]->file(), "UsedMeat_4.png");
    // The latest choice lies at 5 and the other slots at 4, so a meat chosen after a cheese covers
    // it.
    EXPECT_EQ(slot_[kMeat]->localZOrder(), 5);
    EXPECT_EQ(slot_[kCheese]->localZOrder(), 4);
    EXPECT_EQ(slot_[kVegetable]->localZOrder(), 4);
    EXPECT_FALSE(slot_[kVegetable]->isVisible());
}

struct FinishCase {
    const char* name;
    std::vector<std::pair<Cat, int>> choices;
    bool finishInView;
};
void PrintTo(const FinishCase& c, std::ostream* o) { *o << c.name; }

class FinishButton : public RScreen4Test, public ::testing::WithParamInterface<FinishCase> {};

TEST_P(FinishButton, ComesIntoViewOnlyOnceEveryCategoryHasATopping) {
    const FinishCase& c = GetParam();
    int open = -1;
    for (auto [cat, n] : c.choices) {
        // Panels are changed just when the category changes; further toppings of the same one are
        // taken from the list already open.
        if (cat != open) {
            if (open >= 0) {
                tapNode(closeOf(panel_[std::size_t(open)]));
                wait(1.0 + kFrame);
            }
            openCategory(cat);
            open = cat;
        }
        choose(cat, n);
    }
    wait(0.3);
    EXPECT_EQ(finishInView(), c.finishInView);
    // Only a pulsing finish button takes a touch.
    double since = now();
    tap(kFinishAt);
    EXPECT_EQ(count("effect", "tap sound.mp3", since), c.finishInView ? 1 : 0);
}

// What counts is the number of categories filled, not of toppings: three cheeses are not enough.
// The last case swaps the cheese after the set is complete, and the button must stay.
INSTANTIATE_TEST_SUITE_P(
    RScreen4, FinishButton,
    ::testing::Values(FinishCase{"three_cheeses", {{kCheese, 1}, {kCheese, 2}, {kCheese, 3}}, false},
                      FinishCase{"cheese_and_meat", {{kCheese, 1}, {kMeat, 2}, {kMeat, 3}}, false},
                      FinishCase{"one_of_each", {{kCheese, 1}, {kMeat, 2}, {kVegetable, 3}}, true},
                      FinishCase{
                          "changed_after_the_set", {{kVegetable, 5}, {kMeat, 5}, {kCheese, 4}, {kCheese, 5}}, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RScreen4Test, DragThatScrollsAListChoosesNothingAndRevealsTheLastThumbnail) {
    openCategory(kCheese);
    Button* first = button("CheeseThumb_1.png");
    Button* last = button("CheeseThumb_6.png");
    ASSERT_FALSE(last->hitTest(onScreen(last)));  // below the view's lower edge
    double since = now();
    Vec2 from = onScreen(first);
    down(from);
    // Ten moves of 12 points, one frame apart, drag the list up by 120 points, enough to bring the
    // sixth thumbnail into view.
    for (int i = 1; i <= 10; ++i) {
        wait(kFrame);
        move(from + Vec2{0, 12.0f * float(i)});
    }
    wait(0.2);
    up(from + Vec2{0, 120});
    wait(1.5);
    // This sound goes with a topping's landing, so none means that the drag was not taken for a
    // tap on the first thumbnail.
    EXPECT_EQ(count("effect", "particle 1.mp3", since), 0);
    EXPECT_FALSE(slot_[kCheese]->isVisible());
    ASSERT_TRUE(last->hitTest(onScreen(last)));
    choose(kCheese, 6);
    EXPECT_EQ(slot_[kCheese]->file(), "UsedCheese_6.png");
    EXPECT_TRUE(slot_[kCheese]->isVisible());
}

TEST_F(RScreen4Test, FinishEndsTheDecoratingOnceAndTheRedSauceFollowsHalfASecondLater) {
    decorate();
    ASSERT_TRUE(finishInView());
    double since = now();
    tapNode(finish_);
    EXPECT_EQ(count("effect", "tap sound.mp3", since), 1);
    EXPECT_EQ(finish_->opacity(), 254);
    // Checks one frame before and one frame after the half second, so the change of step is pinned
    // to it.
    wait(0.5 - kFrame);
    EXPECT_EQ(station().step(), 0);
    wait(2 * kFrame);
    EXPECT_EQ(station().step(), 1);
    EXPECT_EQ(finish_->scaleX(), 0);
    EXPECT_EQ(Setting->position(), Vec2(0, 0));
    EXPECT_EQ(main_->position(), kHidden);
    for (Sprite* p : panel_) EXPECT_EQ(p->position(), kHidden);
    // Neither the finish button's place nor a category button still sliding out answers.
    since = now();
    tap(kFinishAt);
    wait(1.1);
    EXPECT_EQ(hints().back(), "Apply Red Sauce");
    EXPECT_EQ(count("effect", "tap sound.mp3", since), 0);
    EXPECT_EQ(onScreen(red_), kSauceAt);
}

TEST_F(RScreen4Test, CategoryButtonsAnswerNothingOnceTheFinishButtonIsTaken) {
    decorate();  // the vegetable panel is on screen
    tapNode(finish_);
    wait(kFrame);
    double since = now();
    // The panel is still on screen at this moment, so the tap does fall on a thumbnail; the slot
    // must keep picture 2 from decorate().
    tapNode(button("VegetableThumb_1.png"));
    wait(1.5);
    EXPECT_EQ(count("effect", "tap sound.mp3", since), 0);
    EXPECT_EQ(slot_[kVegetable]->file(), "UsedVegetable_2.png");
    for (Sprite* p : panel_) EXPECT_EQ(p->position(), kHidden);
}

TEST_F(RScreen4Test, SauceLetGoShortOfTheHotDogGoesHomeAsItsThumbnail) {
    decorate();
    tapNode(finish_);
    wait(0.5 + 1.1 + kFrame);
    down(kSauceAt);
    EXPECT_EQ(red_->file(), "Ketchup.png");
    wait(kFrame);
    move({400, 420});
    up({400, 420});
    // Touches are off for the half second of the way home, so the bottle cannot be grabbed on the
    // move.
    EXPECT_FALSE(station().touchesOn());
    wait(0.5 + kFrame);
    EXPECT_EQ(onScreen(red_), kSauceAt);
    EXPECT_EQ(red_->file(), "Ketchup_Thumb.png");
    EXPECT_EQ(red_->rotation(), 0);
    EXPECT_TRUE(station().touchesOn());
}

TEST_F(RScreen4Test, BothSaucesAreLaidInStepWithTheirBottles) {
    decorate();
    tapNode(finish_);
    wait(0.5 + 1.1 + kFrame);
    std::vector<ProgressTimer*> bars;
    // The order of the tree decides the index: bars[0] is the red sauce and bars[1] the yellow,
    // which the checks below rely on.
    walk(&station(), [&](Node* n) {
        if (auto* b = dynamic_cast<ProgressTimer*>(n)) bars.push_back(b);
    });
    ASSERT_EQ(bars.size(), 2u);
    // Three seconds into the laying the red bar is half full, while the yellow one has not begun.
    applySauce(red_, 0.5 + 3.0);
    EXPECT_NEAR(bars[0]->percentage(), 50, 1);
    EXPECT_EQ(bars[1]->percentage(), 0);
    // Together with the 3.5 seconds before, this makes the 8.6 seconds that toEating() also waits
    // for the red sauce.
    wait(4.0 + 1.1);
    EXPECT_EQ(station().step(), 2);
    EXPECT_EQ(bars[0]->percentage(), 100);
    EXPECT_EQ(red_->file(), "Ketchup_Thumb.png");
    applySauce(yellow_, 0.5 + 6.5);
    EXPECT_EQ(bars[1]->percentage(), 100);
    // The bar is already full at 7 seconds, but eating starts one second later, when the snapshot
    // is there.
    EXPECT_EQ(station().step(), 2);
    wait(1.0);
    EXPECT_EQ(station().step(), 3);
    EXPECT_EQ(countOf("RenderTexture"), 1);
    wait(1.1);
    EXPECT_EQ(hints().back(), "Tap To Eat");
}

// Bites in and beyond the zone (374, 239, 310, 250).
struct BiteCase {
    const char* name;
    Vec2 at;
    bool counted;
};
void PrintTo(const BiteCase& c, std::ostream* o) { *o << c.name; }

class Bites : public RScreen4Test, public ::testing::WithParamInterface<BiteCase> {};

TEST_P(Bites, EighthCountedBiteFinishesTheLevelOnceThenGoodJob) {
    const BiteCase& c = GetParam();
    toEating();
    double since = now();
    // One tap more than is needed: the ninth still makes the eating sound but must not finish the
    // level again. All taps hit one point, so a place already bitten counts too.
    for (int i = 1; i <= 9; ++i) {
        tap(c.at);
        wait(0.1);
        EXPECT_EQ(count("effect", "eat.mp3", since), c.counted ? i : 0);
        EXPECT_EQ(count("particle", "PhaseCompleteParticle.plist", since), c.counted && i >= 8 ? 1 : 0) << i;
    }
    wait(1.1);
    EXPECT_EQ(hints().back(), c.counted ? "Good Job" : "Tap To Eat");
}

// The zone reaches from x 374 to 684 and from y 239 to 489, edges included: 489 counts and 490
// does not.
INSTANTIATE_TEST_SUITE_P(
    RScreen4, Bites,
    ::testing::Values(BiteCase{"middle", {529, 364}, true}, BiteCase{"top_edge_of_the_taller_zone", {500, 489}, true},
                      BiteCase{"bottom_left_corner", {374, 239}, true}, BiteCase{"just_right", {685, 300}, false},
                      BiteCase{"just_above", {500, 490}, false}, BiteCase{"just_below", {500, 238}, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RScreen4Test, SnapshotShowsTheDecoratedHotDogAndBitesCutHolesIntoIt) {
    if (!drawing()) GTEST_SKIP() << "no headless GL here";
    decorate();
    tapNode(finish_);
    wait(0.5 + 1.1 + kFrame);
    applySauce(red_, 7.5 + 1.1);
    // Stops 0.3 seconds short of the 8.0 that lead to eating, so the pixels read next come from
    // the real hot dog; the 0.4 seconds after that pass the change.
    applySauce(yellow_, 7.7);  // the bottle is home, off the hot dog
    // A frame shortly before the snapshot takes the hot dog's place.
    const std::vector<Vec2> probes{{560, 300}, {480, 330}, {640, 360}, {559, 420}};
    std::vector<Rgb> before;
    for (Vec2 p : probes) before.push_back(pixel(p));
    shot("rscreen4_sauced.png");
    wait(0.4);
    ASSERT_EQ(station().step(), 3);
    // The snapshot must look exactly like what it replaces, at all four points.
    for (std::size_t i = 0; i < probes.size(); ++i) EXPECT_EQ(pixel(probes[i]), before[i]) << i;
    tap(probes[0]);
    tap(probes[1]);
    wait(kFrame);
    shot("rscreen4_bitten.png");
    EXPECT_NE(pixel(probes[0]), before[0]);
    EXPECT_NE(pixel(probes[1]), before[1]);
    // A point that was not tapped keeps its colour, so a bite cuts a hole around its touch and
    // does not clear the whole picture.
    EXPECT_EQ(pixel(probes[2]), before[2]);
}

}  // namespace
