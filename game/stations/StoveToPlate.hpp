// The shape two stations share: three raw pieces on the right plate go one after another
// onto the stove, cook there, and go onto the left plate. The station says what it cooks
// and how; this carries the drags, the let-gos and the deliveries.
#pragma once

#include <array>

#include "stations/StationScreen.hpp"

class StoveToPlate : public StationScreen {
public:
    struct Layout {
        const char* raw;     // picture of a raw piece, and of the piece on the stove
        const char* cooked;  // picture of a delivered piece
        std::array<e2d::Vec2, 3> rawAt, cookedAt;
        bool tapSoundOnPickUp;
        const char* toStoveHint;  // hint 1
        const char* toPlateHint;  // hint 2
        Touches served;           // how touches come back once a piece is cooked
        int finalHint;            // the "Good Job" number passed after the third delivery
    };

protected:
    enum Step { kToStove = 1, kToPlate = 2 };
    virtual const Layout& layout() const = 0;

    // Builds the stove, both plates, the pieces and the piece on the stove, and starts.
    void create_playarea() override;
    // The piece has landed on the stove: cook it, then call readyToServe().
    virtual void cook() = 0;
    // What else a delivered piece changes; `last` after the third.
    virtual void delivered(bool last) = 0;

    // Cooking is done: the piece can go to the plate, touches as the layout says.
    void readyToServe();

    e2d::Sprite* onStove() const { return onStove_; }

private:
    static constexpr e2d::Vec2 kOnStoveAt{593, 317};
    void setRules();
    const e2d::Node* rawDue() const;
    e2d::Node* takeRaw();
    void layOnStove();
    void rawBack();
    e2d::Node* takeCooked();
    void serve();
    void deliver();

    std::array<e2d::Sprite*, 3> raw_{};
    std::array<e2d::Sprite*, 3> cooked_{};
    e2d::Sprite* onStove_ = nullptr;
    std::size_t chosen_ = 0;
    std::size_t delivered_ = 0;
};
