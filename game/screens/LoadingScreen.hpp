// The loading screen: an animated loading word and a spinning timer for 3 s, then the
// title screen, the level selection or the next station of the level, by `FistLoad`.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "screens/Screen.hpp"

class LoadingScreen : public Screen<LoadingScreen> {
public:
    // The station that follows station `s` (0-based) of `level`, or null when the level
    // has none there. The first station of each level is the level selection's.
    static const char* nextStation(int level, int s);

    void EnabledKeyBack();

private:
    friend Screen;
    LoadingScreen() = default;
    bool init();
    void makeLetters();
    void makeTimer();
    void routeToNextStation();
    static void preload(const std::vector<std::string>& pictures);
    // Runs `then` once the assets `screen` needs are there: at once where the asset folder
    // is whole, otherwise on the first frame they are (under `key`), this screen playing on.
    void whenHere(const char* screen, const char* key, std::function<void()> then);

    e2d::Sprite* background_ = nullptr;
    std::array<e2d::Sprite*, 9> letters_{};
    e2d::Sprite* timer_ = nullptr;
    e2d::Ptr<e2d::KeyListener> keyListener_;
    e2d::Vec2 touchPoint_;
    // The next station, made while the word jumps.
    e2d::Ptr<e2d::Scene> next_;
};
