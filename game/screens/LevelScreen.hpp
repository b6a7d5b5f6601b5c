// The level selection: three level buttons on a horizontally scrolling strip, each with
// a rewarded-video badge, and a home button back to the title screen.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "screens/Screen.hpp"

class LevelScreen : public Screen<LevelScreen> {
public:
    static constexpr int kLevels = 3;

    // Handler of the level buttons and their badges: starts the level of the sender's tag.
    void TouchEvent(e2d::Button* sender, e2d::TouchPhase phase);
    // Handler of the home button: back to the title screen.
    void HomeOrMininGame(e2d::Button* sender, e2d::TouchPhase phase);
    // Hides the badge of every level whose rewarded video has been watched.
    void update(float dt) override;

    // The first station of each level (1-based); the loading screen routes the rest.
    static const char* firstStation(int level);
    // Every picture this screen shows, so that the loading screen can decode them ahead.
    static std::vector<std::string> pictures();

    e2d::ScrollView* strip() const { return scroll_; }

private:
    friend Screen;
    LevelScreen() = default;
    bool init();
    void makeLevels();
    void demonstrateScrolling();
    void onKeyReleased(e2d::KeyCode key);

    e2d::Sprite* background_ = nullptr;
    e2d::Button* home_ = nullptr;
    e2d::ScrollView* scroll_ = nullptr;
    std::array<e2d::Button*, kLevels> levels_{};
    std::array<e2d::Button*, kLevels> badges_{};
    e2d::Ptr<e2d::KeyListener> keyListener_;
    e2d::Vec2 touchPoint_;
    bool levelChosen_ = false;
    bool leaving_ = false;  // a way out was taken: the first one wins
};
