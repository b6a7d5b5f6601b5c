// The in-game menu panel every station carries (menu, home, sound and next buttons),
// which also plays the station's and the level's completion celebrations.
#pragma once

#include <array>

#include <e2d/e2d.hpp>

class SettingPenal : public e2d::Layer {
public:
    static e2d::Ptr<SettingPenal> create();  // null when creation fails
    // The global `Setting` never points at a panel that is gone.
    ~SettingPenal() override;
    const char* className() const override { return "SettingPenal"; }

    void ShowSetting();  // all four buttons visible (next keeps its opacity)
    void ViewDone();     // a station is finished: celebrate and offer the next button
    void PhaseDone();    // a level is finished: celebrate, advance the level, offer home
    void EnabledKeyBack();

    enum ButtonIndex { kMenu = 0, kHome = 1, kSound = 2, kNext = 3 };
    // The menu button's tag while home and sound are folded out.
    static constexpr int kOpenTag = 10;
    static constexpr int kClosedTag = 101;
    e2d::Sprite* button(ButtonIndex i) const { return buttons_[i]; }
    bool isOpen() const { return buttons_[kMenu]->tag() == kOpenTag; }

private:
    SettingPenal() = default;
    bool init();
    void onTouchBegan(const e2d::Touch& touch);
    void onKeyReleased(e2d::KeyCode key);
    // A button answers only while it is visible and fully opaque (254 makes it inert
    // without a visible change).
    bool answers(const e2d::Sprite* b) const;
    void open(bool pulseHome);
    void close();
    void toggleMusic();
    void leave(float after, int fistLoad, float fade);

    std::array<e2d::Sprite*, 4> buttons_{};
    e2d::Ptr<e2d::KeyListener> keyListener_;
    e2d::Ptr<e2d::TouchListener> touchListener_;
    e2d::Vec2 touchPoint_;
};
