// Decorating and eating: cheese, meat and vegetable chosen from scrolling lists fly onto
// the hot dog, then red and yellow sauce, then it is eaten bite by bite; the eighth bite
// in the zone finishes the level.
#include <array>
#include <cstdio>
#include <string>
#include <vector>

#include "app/GameState.hpp"
#include "common/Helpers.hpp"
#include "screens/SettingPenal.hpp"
#include "stations/SauceAndEat.hpp"

using namespace e2d;

namespace {

enum Step { kDecorating = 0, kRed = 1, kYellow = 2, kEating = 3 };
enum Category { kNone = 0, kCheese = 1, kMeat = 2, kVegetable = 3 };

constexpr Vec2 kPanelShown{91, 355};
constexpr Vec2 kPanelHidden{-809, 355};
constexpr Vec2 kMenuAside{200, 0};  // keeps the menu buttons clear of the panels while decorating
constexpr Vec2 kOnBun{158, 58};
constexpr Rect kBiteZone{374, 239, 310, 250};
constexpr int kFilledTag = 10;
constexpr int kTopSlotZ = 5;
constexpr int kUnderSlotZ = 4;
constexpr std::uint8_t kTaken = 254;
constexpr int kEatHint = 4;
constexpr int kDoneHint = 25;

// One list of buttons in a panel: its pictures are `thumb` formatted with 1..count, placed
// from `firstY` downwards `spacing` apart, in a scroll container `innerHeight` high.
struct ButtonList {
    const char* thumb;  // printf format with the button's number, or a picture per button
    int count;
    float innerHeight;
    float firstY;
    float spacing;
};

// Category panels, in category order (index = category - 1).
struct ToppingCategory {
    ButtonList list;
    const char* onBun;  // printf format with the chosen number
    Vec2 slotAt;        // on the hot dog base
    int flyZ;
};
constexpr std::array<ToppingCategory, 3> kCategories{{
    {{"CheeseThumb_%d.png", 6, 550, 500, 90}, "UsedCheese_%d.png", {159, 56}, 5},
    {{"MeatThumb_%d.png", 5, 550, 500, 90}, "UsedMeat_%d.png", {160, 45}, 6},
    {{"VegetableThumb_%d.png", 7, 650, 600, 90}, "UsedVegetable_%d.png", {165, 52}, 5},
}};
// Where category `c` (also the number of its main button) stands in the tables by category.
constexpr std::size_t place(int c) { return std::size_t(c - kCheese); }

constexpr std::array<const char*, 3> kMainButtons{"cheese_Thumb.png", "meat_Thumb.png", "vegetable_Thumb.png"};
constexpr ButtonList kMainList{nullptr, 3, 450, 400, 150};

}  // namespace

class RScreen4 : public Screen<RScreen4, SauceAndEat> {
public:
    // Button handlers: each acts on a tap only (a release inside the button); a drag that
    // scrolls a list reaches its buttons as a cancel and chooses nothing.
    void TouchEventMain(Button* sender, TouchPhase phase) {
        if (!isTap(phase)) return;
        TapSound();
        slide(mainPanel_, kPanelHidden, 0.5f);
        if (openCategory_ != kNone) hidePanel(openCategory_);
        openCategory_ = sender->tag();
        showPanel(openCategory_);
    }
    void TouchEventCloth(Button* sender, TouchPhase phase) { choose(kCheese, sender, phase); }
    void TouchEventPlat(Button* sender, TouchPhase phase) { choose(kMeat, sender, phase); }
    void TouchEventStick(Button* sender, TouchPhase phase) { choose(kVegetable, sender, phase); }
    void TouchEventDone(Button*, TouchPhase phase) {
        if (!isTap(phase)) return;
        TapSound();
        if (openCategory_ != kNone) hidePanel(openCategory_);
        slide(mainPanel_, kPanelShown, 1.0f);
    }

    void visitWork() override {
        // The base's picture reaches higher than anything drawn on it: the food is its parts.
        eatingSnapshot(base_, drawnBox({bread_, bunTop_, bars_[0], bars_[1]}));
        base_->setVisible(false);
        for (Sprite* slot : slots_) slot->setVisible(false);
        bread_->setVisible(false);
        bunTop_->setVisible(false);
    }

    // Read by tests and dumps.
    int openCategory() const { return openCategory_; }

private:
    void create_playarea() override {
        mainPanel_ = makePanel(
            kMainList, [](int n) { return std::string(kMainButtons[place(n)]); }, &RScreen4::TouchEventMain,
            mainButtons_);
        using Handler = void (RScreen4::*)(Button*, TouchPhase);
        constexpr std::array<Handler, 3> listHandlers{&RScreen4::TouchEventCloth, &RScreen4::TouchEventPlat,
                                                      &RScreen4::TouchEventStick};
        for (std::size_t i = 0; i < kCategories.size(); ++i) {
            const ButtonList& list = kCategories[i].list;
            Sprite* panel = makePanel(
                list, [&list](int n) { return numbered(list.thumb, n); }, listHandlers[i], listButtons_[i]);
            Size ps = panel->contentSize();
            auto close = Button::create("btn_done.png");
            close->setPosition(ps.width + 5, ps.height - 30);
            close->setPressedActionEnabled(true);
            close->setTag(int(i) + 1);
            close->setHandler([this](Button* b, TouchPhase p) { TouchEventDone(b, p); });
            panel->addChild(close);
            closeButtons_[i] = close.get();
            commonExitEffect(panel, Side::Left);
            categoryPanels_[i] = panel;
        }

        createSprite(this, "Cloth.png", {554, 280}, 1, 1, 1);
        createSprite(this, "plate.png", {546, 288}, 2, 1, 1);
        base_ = createSprite(this, "MainBun_3.png", {559, 341}, 2, 1, 1);
        for (std::size_t i = 0; i < kCategories.size(); ++i) {
            slots_[i] = createSprite(base_, numbered(kCategories[i].onBun, 1), kCategories[i].slotAt, 2, 1, 1);
            slots_[i]->setVisible(false);
        }
        bread_ = createSprite(base_, "MainHotDogBread.png", {162, 100}, 8, 1, 1);
        bunTop_ = createSprite(base_, "MainBun_2.png", {156, 114}, 9, 1, 1);
        finish_ = createSprite(this, "btn_done.png", {1076, 573}, 2, 0, 0);
        for (std::size_t i = 0; i < centreSauces().size(); ++i)
            bars_[i] = addSauceBar(base_, centreSauces()[i], kOnBun, 50);
        red_ = addItem(centreSauces()[0].thumb);
        Sprite* yellow = addItem(centreSauces()[1].thumb);
        // After the decorating, both sauces go onto the hot dog.
        setStepsThenEating(
            {{.step = kDecorating, .hint = 1, .text = "Decorat Hot Dog"},
             saucing(kRed, 2, "Apply Red Sauce", centreSauces()[0], red_, bars_[0], [this] { advance(kYellow); }),
             saucing(kYellow, 3, "Apply Yellow Sauce", centreSauces()[1], yellow, bars_[1],
                     [this] {
                         setStep(kEating);
                         beginEating();
                     })},
            kEatHint);
        // Playable from the first frame: no opening pause, the first hint at once.
        announce(kDecorating);
        // The menu panel stands aside until the decorating ends.
        if (Setting) Setting->setPosition(kMenuAside);
    }

    Rect biteZone() const override { return kBiteZone; }
    void eaten() override { HintLabelCome(kDoneHint); }

    // A "Panel.png" on the screen holding a vertical list of buttons.
    template <class PictureOf>
    Sprite* makePanel(const ButtonList& list, PictureOf pictureOf, void (RScreen4::*handler)(Button*, TouchPhase),
                      std::vector<Button*>& buttons) {
        Sprite* panel = createSprite(this, "Panel.png", kPanelShown, 5, 1, 1);
        Size ps = panel->contentSize();
        auto view = ScrollView::create();
        view->setDirection(ScrollDirection::Vertical);
        view->setViewSize({ps.width, ps.height - 100});
        view->setInnerContainerSize({ps.width, list.innerHeight});
        view->setBounceEnabled(true);
        view->setScrollBarEnabled(false);
        view->setAnchorPoint({0.5f, 0.5f});
        view->setPosition(ps.width / 2, ps.height / 2);
        panel->addChild(view);
        for (int n = 1; n <= list.count; ++n) {
            auto b = Button::create(pictureOf(n));
            b->setPosition(ps.width / 2, list.firstY - list.spacing * float(n - 1));
            b->setPressedActionEnabled(true);
            b->setTag(n);
            b->setHandler([this, handler](Button* sender, TouchPhase p) { (this->*handler)(sender, p); });
            buttons.push_back(b.get());
            view->addItem(b);
        }
        return panel;
    }

    // Once the finish button is taken the decorating is over and the panels only leave.
    bool isTap(TouchPhase phase) const { return phase == TouchPhase::Ended && isLive(finish_); }

    static void slide(Node* panel, Vec2 to, float seconds) {
        // A panel sent on while still moving goes straight to its new place.
        panel->stopAllActions();
        panel->runAction(easeBackInOut(moveTo(seconds, to)));
    }
    void showPanel(int category) { slide(categoryPanels_[place(category)], kPanelShown, 1.0f); }
    void hidePanel(int category) { slide(categoryPanels_[place(category)], kPanelHidden, 0.5f); }

    void choose(Category c, Button* sender, TouchPhase phase) {
        if (!isTap(phase)) return;
        TapSound();
        const ToppingCategory& category = kCategories[place(c)];
        const int n = sender->tag();
        Sprite* panel = categoryPanels_[place(c)];
        Sprite* slot = slots_[place(c)];
        Size ps = panel->contentSize();
        Sprite* flying =
            createSprite(this, numbered(category.onBun, n), {ps.width / 2, ps.height / 2}, category.flyZ, 1, 1);
        Vec2 target = convertToNodeSpace(base_->convertToWorldSpace(slot->position()));
        flying->runAction(seq(moveTo(0.5f, target), call([this, c, n] { arrive(c, n); }), removeSelf()));
    }

    void arrive(Category c, int n) {
        const std::size_t i = place(c);
        Sprite* slot = slots_[i];
        slot->setTexture(numbered(kCategories[i].onBun, n));
        slot->setTag(kFilledTag);
        playSound("particle 1.mp3");
        for (Sprite* s : slots_) s->setLocalZOrder(s == slot ? kTopSlotZ : kUnderSlotZ);
        addParticles(this, "starSuccess.plist", convertToNodeSpace(base_->convertToWorldSpace(slot->position())));
        slot->setVisible(true);
        bool allFilled = true;
        for (Sprite* s : slots_) allFilled = allFilled && s->tag() == kFilledTag;
        // A topping still in flight when the finish button is taken does not bring it back.
        if (allFilled && isLive(finish_)) {
            finish_->stopAllActions();
            finish_->runAction(repeatForever(seq(scaleTo(0.2f, 1.1f), scaleTo(0.2f, 1.0f))));
        }
    }

    bool hitsFinish() const {
        // At scale 0 the button has no area and cannot be hit, even on its very anchor.
        Rect box = finish_->boundingBox();
        return isLive(finish_) && box.size.width > 0 && box.size.height > 0 && hits(finish_);
    }

    void endDecorating() {
        finish_->stopAllActions();
        finish_->setOpacity(kTaken);
        TapEffect(finish_);
        TapSound();
        slide(mainPanel_, kPanelHidden, 0.5f);
        // Only moved: the panel's own pending actions (a home or next already tapped) go on.
        if (Setting) Setting->runAction(easeBackInOut(moveTo(0.5f, {0, 0})));
        announce(kRed);
        for (Sprite* panel : categoryPanels_) slide(panel, kPanelHidden, 0.5f);
        after(categoryPanels_[place(kVegetable)], 0.5f, [this] {
            finish_->setScale(0);
            setStep(kRed);
            commonEntryEffect(red_, Side::Left);
        });
    }

    std::optional<Need> need() const override {
        if (done() || eating() || step() != kDecorating || !isLive(finish_)) return SauceAndEat::need();
        return decoratingNeed();
    }

    // The next tap of the decorating: a category from the main panel, a topping from its
    // list, the list's done button when another category is due, the finish at the end.
    std::optional<Need> decoratingNeed() const {
        int due = kNone;
        for (std::size_t i = 0; i < slots_.size() && due == kNone; ++i)
            if (slots_[i]->tag() != kFilledTag) due = int(i) + 1;
        if (due == kNone) return Need{Need::Way::Tap, finish_, {}};
        auto still = [](const Sprite* panel) {
            return panel->position() == kPanelShown && panel->numberOfRunningActions() == 0;
        };
        if (openCategory_ != kNone && still(categoryPanels_[place(openCategory_)])) {
            if (openCategory_ != due) return Need{Need::Way::Tap, closeButtons_[place(openCategory_)], {}};
            // Any topping in sight in the list.
            for (const Button* b : listButtons_[place(due)]) {
                const Node* view = b->parent()->parent();  // the list's scroll view, around its container
                const Rect box = view->boundingBox();
                const Rect shown{view->parent()->convertToWorldSpace(box.origin), box.size};
                if (shown.contains(b->parent()->convertToWorldSpace(b->position()))) return Need{Need::Way::Tap, b, {}};
            }
            return std::nullopt;
        }
        if (still(mainPanel_)) return Need{Need::Way::Tap, mainButtons_[place(due)], {}};
        return std::nullopt;
    }

    void onTouchBegan() override {
        if (hitsFinish()) endDecorating();
        else SauceAndEat::onTouchBegan();
    }

    Sprite* mainPanel_ = nullptr;
    std::array<Sprite*, 3> categoryPanels_{};  // cheese, meat, vegetable
    Sprite* base_ = nullptr;
    std::array<Sprite*, 3> slots_{};  // cheese, meat, vegetable
    Sprite* bread_ = nullptr;
    Sprite* bunTop_ = nullptr;
    Sprite* finish_ = nullptr;
    std::array<ProgressTimer*, 2> bars_{};
    Sprite* red_ = nullptr;  // the red sauce, to come in once the decorating is over
    std::vector<Button*> mainButtons_;
    std::array<std::vector<Button*>, 3> listButtons_{};  // by category
    std::array<Button*, 3> closeButtons_{};
    int openCategory_ = kNone;
};

HDK_REGISTER_SCENE(RScreen4);
