// The title screen: a kitchen scene that assembles itself, the background music, the
// play button, the sound switch, the privacy-policy button and the exit dialog.
#pragma once

#include <string>
#include <vector>

#include "screens/Screen.hpp"

class MainScreen : public Screen<MainScreen> {
public:
    // Ends the game when the last exit dialog was answered with its positive button.
    void ExitGame();

    // Every picture this screen shows, so that the loading screen can decode them ahead.
    static std::vector<std::string> pictures();

private:
    friend Screen;
    MainScreen() = default;
    bool init();
    void makeKitchen();
    void startIntro();
    void makePrivacyButton();
    void onTouchBegan();
    void onKeyReleased(e2d::KeyCode key);
    void toggleSound();

    e2d::Sprite* background_ = nullptr;
    e2d::Sprite* plate_ = nullptr;
    e2d::Sprite* hotDog_ = nullptr;
    e2d::Sprite* hand_ = nullptr;
    e2d::Sprite* tomato_ = nullptr;
    e2d::Sprite* dish_ = nullptr;
    e2d::Sprite* title_ = nullptr;
    e2d::Sprite* play_ = nullptr;
    e2d::Sprite* sound_ = nullptr;
    e2d::Sprite* privacy_ = nullptr;
    e2d::Ptr<e2d::KeyListener> keyListener_;
    e2d::Vec2 touchPoint_;
};
