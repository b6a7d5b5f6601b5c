// The in-game menu panel every station carries (menu, home, sound and next buttons),
// which also plays the station's and the level's completion celebrations.
#pragma once

#include <e2d/e2d.hpp>

class SettingPenal : public e2d::Layer {
public:
    static e2d::Ptr<SettingPenal> create();  // null when creation fails
    const char* className() const override { return "SettingPenal"; }

    void ShowSetting();     // all four buttons visible (next keeps its opacity)
    void ViewDone();        // a station is finished: celebrate and offer the next button
    void PhaseDone();       // a level is finished: celebrate, advance the level, offer home
    void EnabledKeyBack();

private:
    SettingPenal() = default;
    bool init();
    // Members and handlers are the panel's own; see SettingPenal.cpp.
};
