// Every station the levels reach, in the order they reach them, each once with the first
// level that reaches it. The routing tables of the level selection and the loading screen
// are the one list of stations: a test that goes through every station goes by this, so a
// new station is checked as soon as a level routes to it.
#pragma once

#include <string>
#include <vector>

#include "screens/LevelScreen.hpp"
#include "screens/LoadingScreen.hpp"

struct RoutedStation {
    std::string name;
    int level;
};

inline std::vector<RoutedStation> routedStations() {
    std::vector<RoutedStation> out;
    auto add = [&out](const char* name, int level) {
        for (const RoutedStation& s : out)
            if (s.name == name) return;
        out.push_back({name, level});
    };
    for (int level = 1; level <= LevelScreen::kLevels; ++level) {
        if (const char* first = LevelScreen::firstStation(level)) add(first, level);
        for (int s = 0; const char* next = LoadingScreen::nextStation(level, s); ++s) add(next, level);
    }
    return out;
}
