// The global game state shared by every screen for the whole process (nothing of it is
// saved: the settings keys the game keeps are written where they are used).
#pragma once

#include <string>

#include <e2d/base.hpp>

class SettingPenal;

// The space every screen is laid out in, in points: a landscape phone screen.
inline constexpr e2d::Size kDesignSize{1136, 640};

extern int WhichLevel;           // level being played, 1..3; 6 until one is chosen
extern int SubLevel;             // station index within the level
extern bool Music;               // sound switch: true = on
extern int FistLoad;             // next loading screen leads to: 1 title, 0 levels, 2 next station
extern SettingPenal* Setting;    // menu panel of the station on screen (not owning)
extern e2d::Vec2 ScrollMainten;  // saved scroll position of the level selection
extern bool isPopupTap;          // last exit dialog answered with the positive button

// The settings key of a level's rewarded-video state: "VedioAd1" for level 1.
std::string videoAdKey(int level);

// The host class paths (`AppActivityClassName`, ...) are app settings: app/AppConfig.hpp.

// Puts every global back to its start value and empties the alert callback table. Every
// start of the game does this first, so that a game started again in a process that lives
// on (a phone's activity made anew, a page playing again) is the launch a new process would
// make, decided by the settings alone.
void resetGameState();
