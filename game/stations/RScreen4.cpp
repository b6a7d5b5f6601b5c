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
#include "stations/Sauces.hpp"
#include "stations/StationScreen.hpp"

using namespace e2d;

namespace {

enum Step { kDecorating = 0, kRed = 1, kYellow = 2, kEating = 3 };
enum Category { kNone = 0, kCheese = 1, kMeat = 2, kVegetable = 3 };

constexpr Vec2 kPanelShown{91, 355};
constexpr Vec2 kPanelHidden{-809, 355};
constexpr Vec2 kMenuAside{200, 0};  // keeps the menu buttons clear of the panels while decorating
constexpr Vec2 kItemAt{242, 355};
constexpr Vec2 kOnBun{158, 58};
constexpr Rect kDropRect{568, 318, 80, 80};
constexpr Rect kBiteZone{374, 239, 310, 250};
constexpr int kFilledTag = 10;
constexpr int kTopSlotZ = 5;
constexpr int kUnderSlotZ = 4;
constexpr std::uint8_t kLive = 255;
constexpr std::uint8_t kTaken = 254;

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
constexpr std::array<const char*, 3> kMainButtons{"cheese_Thumb.png", "meat_Thumb.png", "vegetable_Thumb.png"};
constexpr ButtonList kMainList{nullptr, 3, 450, 400, 150};

}  // namespace

class RScreen4 : public Station<RScreen4> {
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

    // Starts the eating: the decorated hot dog becomes a snapshot that bites cut into.
    void visitWork() {
        eatMode_ = true;
        // The base's picture reaches higher than anything drawn on it: the food is its parts.
        takeSnapshot(base_, drawnBox({bread_, bunTop_, bars_[0], bars_[1]}));
        base_->setVisible(false);
        for (Sprite* slot : slots_) slot->setVisible(false);
        bread_->setVisible(false);
        bunTop_->setVisible(false);
    }

    // Read by tests and dumps.
    int openCategory() const { return openCategory_; }

private:
    const HintTable& hints() const override {
        static const HintTable table{
            {1, "Decorat Hot Dog"}, {2, "Apply Red Sauce"}, {3, "Apply Yellow Sauce"}, {4, "Tap To Eat"}};
        return table;
    }

    void create_playarea() override {
        mainPanel_ = makePanel(
            kMainList, [](int n) { return std::string(kMainButtons[std::size_t(n - 1)]); }, &RScreen4::TouchEventMain,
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
            commonExitEffect(panel, 2);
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
        for (std::size_t i = 0; i < centreSauces().size(); ++i) {
            items_[i] = createSprite(this, centreSauces()[i].thumb, kItemAt, 10, 1, 1);
            commonExitEffect(items_[i], 2);
        }
        // Playable from the first frame: no opening pause, the first hint at once.
        HintLabelCome(1);
        // The menu panel stands aside until the decorating ends.
        if (Setting) Setting->setPosition(kMenuAside);
        setRules();
    }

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
    bool isTap(TouchPhase phase) const { return phase == TouchPhase::Ended && finish_->opacity() == kLive; }

    static void slide(Node* panel, Vec2 to, float seconds) {
        // A panel sent on while still moving goes straight to its new place.
        panel->stopAllActions();
        panel->runAction(easeBackInOut(moveTo(seconds, to)));
    }
    void showPanel(int category) { slide(categoryPanels_[std::size_t(category - 1)], kPanelShown, 1.0f); }
    void hidePanel(int category) { slide(categoryPanels_[std::size_t(category - 1)], kPanelHidden, 0.5f); }

    void choose(Category c, Button* sender, TouchPhase phase) {
        if (!isTap(phase)) return;
        TapSound();
        const ToppingCategory& category = kCategories[std::size_t(c - 1)];
        const int n = sender->tag();
        Sprite* panel = categoryPanels_[std::size_t(c - 1)];
        Sprite* slot = slots_[std::size_t(c - 1)];
        Size ps = panel->contentSize();
        Sprite* flying =
            createSprite(this, numbered(category.onBun, n), {ps.width / 2, ps.height / 2}, category.flyZ, 1, 1);
        Vec2 target = convertToNodeSpace(base_->convertToWorldSpace(slot->position()));
        flying->runAction(seq(moveTo(0.5f, target), call([this, c, n] { arrive(c, n); }), removeSelf()));
    }

    void arrive(Category c, int n) {
        const std::size_t i = std::size_t(c - 1);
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
        if (allFilled && finish_->opacity() == kLive) {
            finish_->stopAllActions();
            finish_->runAction(repeatForever(seq(scaleTo(0.2f, 1.1f), scaleTo(0.2f, 1.0f))));
        }
    }

    bool hitsFinish() const {
        // At scale 0 the button has no area and cannot be hit, even on its very anchor.
        Rect box = finish_->boundingBox();
        return finish_->opacity() == kLive && box.size.width > 0 && box.size.height > 0 && hits(finish_);
    }

    void endDecorating() {
        finish_->stopAllActions();
        finish_->setOpacity(kTaken);
        TapEffect(finish_);
        TapSound();
        slide(mainPanel_, kPanelHidden, 0.5f);
        // Only moved: the panel's own pending actions (a home or next already tapped) go on.
        if (Setting) Setting->runAction(easeBackInOut(moveTo(0.5f, {0, 0})));
        HintLabelCome(2);
        for (Sprite* panel : categoryPanels_) slide(panel, kPanelHidden, 0.5f);
        after(categoryPanels_[kVegetable - 1], 0.5f, [this] {
            finish_->setScale(0);
            setStep(kRed);
            commonEntryEffect(items_[0], 2);
        });
    }

    Sprite* item() const { return step() == kRed || step() == kYellow ? items_[std::size_t(step() - 1)] : nullptr; }

    std::optional<Need> need() const override {
        if (done()) return std::nullopt;
        if (eatMode_) return Need{Need::Way::Bite, nullptr, kBiteZone};
        if (Sprite* it = item()) return Need{Need::Way::Drag, it, kDropRect};
        if (step() != kDecorating || finish_->opacity() != kLive) return std::nullopt;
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
        if (openCategory_ != kNone && still(categoryPanels_[std::size_t(openCategory_ - 1)])) {
            if (openCategory_ != due) return Need{Need::Way::Tap, closeButtons_[std::size_t(openCategory_ - 1)], {}};
            // Any topping in sight in the list.
            for (const Button* b : listButtons_[std::size_t(due - 1)]) {
                const Node* view = b->parent()->parent();  // the list's scroll view, around its container
                const Rect box = view->boundingBox();
                const Rect shown{view->parent()->convertToWorldSpace(box.origin), box.size};
                if (shown.contains(b->parent()->convertToWorldSpace(b->position()))) return Need{Need::Way::Tap, b, {}};
            }
            return std::nullopt;
        }
        if (still(mainPanel_)) return Need{Need::Way::Tap, mainButtons_[std::size_t(due - 1)], {}};
        return std::nullopt;
    }

    // After the decorating, both sauces go onto the hot dog; a bottle let go turns upright
    // and shows its thumbnail again.
    void setRules() {
        std::map<int, StepRule> rules;
        for (int s : {kRed, kYellow})
            rules[s] = {[this] { return takeBottle(); },
                        kDropRect,
                        [this] { applySauce(item(), std::size_t(step() - 1)); },
                        [this] { item()->setTexture(centreSauces()[std::size_t(step() - 1)].thumb); },
                        {},
                        true};
        setStepRules(std::move(rules));
    }

    void onTouchBegan() override {
        if (hitsFinish()) {
            endDecorating();
            return;
        }
        if (eatMode_) {
            if (eat(kBiteZone)) HintLabelCome(25);
            return;
        }
        StationScreen::onTouchBegan();
    }

    Node* takeBottle() {
        Sprite* it = item();
        if (!hits(it)) return nullptr;
        pickUp(it);
        it->setTexture(centreSauces()[std::size_t(step() - 1)].bottle);
        return it;
    }

    void applySauce(Sprite* bottle, std::size_t which) {
        bottle->runAction(drizzle(centreSauces()[which], bottle, bars_[which], goHome(),
                                  [this, which] { which == 0 ? beginYellow() : beginEating(); }));
    }

    void beginYellow() {
        setStep(kYellow);
        HintLabelCome(3);
        commonEntryEffect(items_[1], 2);
        TouchOn();
    }

    void beginEating() {
        setStep(kEating);
        visitWork();
        HintLabelCome(4);
        TouchOn();
    }

    Sprite* mainPanel_ = nullptr;
    std::array<Sprite*, 3> categoryPanels_{};  // cheese, meat, vegetable
    Sprite* base_ = nullptr;
    std::array<Sprite*, 3> slots_{};  // cheese, meat, vegetable
    Sprite* bread_ = nullptr;
    Sprite* bunTop_ = nullptr;
    Sprite* finish_ = nullptr;
    std::array<ProgressTimer*, 2> bars_{};
    std::array<Sprite*, 2> items_{};  // red sauce, yellow sauce
    std::vector<Button*> mainButtons_;
    std::array<std::vector<Button*>, 3> listButtons_{};  // by category
    std::array<Button*, 3> closeButtons_{};
    int openCategory_ = kNone;
    bool eatMode_ = false;
};

HDK_REGISTER_SCENE(RScreen4);
