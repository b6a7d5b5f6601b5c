/*
 * Defines the screens' shared globals; resetGameState repeats their initial values, so change both
 * together.
 */
#include "app/GameState.hpp"

#include "app/NativeAlert.hpp"

int WhichLevel = 6;
int SubLevel = 0;
bool Music = true;
int FistLoad = 1;
SettingPenal* Setting = nullptr;
e2d::Vec2 ScrollMainten{0, 0};
bool isPopupTap = false;

std::string videoAdKey(int level) { return "VedioAd" + std::to_string(level); }

void resetGameState() {
    WhichLevel = 6;
    SubLevel = 0;
    Music = true;
    FistLoad = 1;
    Setting = nullptr;
    ScrollMainten = {0, 0};
    isPopupTap = false;
    // A late dismissal then finds no entry and leaves isPopupTap alone.
    NativeAlert::forgetAll();
}
