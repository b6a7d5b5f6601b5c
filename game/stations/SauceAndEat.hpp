// The shape three stations share: items brought one by one onto a hot dog in the middle
// of the screen, red and yellow sauce among them, and then the hot dog eaten bite by bite.
// The station says which items come in which steps and what its own items do; this
// carries the drags, the let-gos, the drizzles and the bites.
#pragma once

#include <functional>

#include "stations/Sauces.hpp"
#include "stations/StationScreen.hpp"

class SauceAndEat : public StationScreen {
public:
    // Starts the eating: the finished hot dog becomes a snapshot that bites cut into.
    // A station makes it with eatingSnapshot().
    virtual void visitWork() = 0;

protected:
    static constexpr e2d::Rect kHotDogTarget{568, 318, 80, 80};
    static constexpr e2d::Vec2 kItemAt{242, 355};

    // An item of a step, made at `at` and sent off to the left, to slide in when its
    // step begins.
    e2d::Sprite* addItem(const char* picture, e2d::Vec2 at = kItemAt);

    // A step that brings `item` onto the hot dog, where `apply` runs. It slides in from
    // the left as the step begins, with touches on; let go, it turns upright on its way
    // back.
    StepRow bringing(int step, int hint, const char* text, e2d::Sprite* item, std::function<void()> apply);
    // The same for a sauce: its thumbnail `thumb` shows the bottle while held and again
    // the thumbnail when let go; on the hot dog it drizzles while `bar` grows, and `then`
    // runs once the bottle has gone (see drizzle()).
    StepRow saucing(int step, int hint, const char* text, const Sauce& sauce, e2d::Sprite* thumb,
                    e2d::ProgressTimer* bar, std::function<void()> then);

    // The station's steps, and after them the eating, announced by hint `eatHint`
    // ("Tap To Eat").
    void setStepsThenEating(std::vector<StepRow> rows, int eatHint);
    // The eating begins: visitWork(), its hint, touches on.
    void beginEating();
    // What visitWork() does first: eat mode on, and the snapshot of `subject` to bite, the
    // hot dog lying at `food` in it (see takeSnapshot()).
    e2d::RenderTexture* eatingSnapshot(e2d::Node* subject, const e2d::Rect& food);
    bool eating() const { return eatMode_; }
    // Where a bite counts.
    virtual e2d::Rect biteZone() const = 0;
    // The eighth counted bite has finished the level.
    virtual void eaten() {}

    // Bites while eating, else the step's row.
    std::optional<Need> need() const override;
    // In eat mode a touch bites; before it, the rows' rules run.
    void onTouchBegan() override;

private:
    e2d::Node* takeItem(e2d::Sprite* item, const Sauce* sauce);
    bool eatMode_ = false;
    int eatHint_ = 0;
};
