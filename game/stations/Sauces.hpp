// Red and yellow sauce, as three stations lay it along a hot dog: a thumbnail that turns
// into its bottle while held, a bar that uncovers the sauce picture from the left, and
// the bottle's zigzag over the hot dog that takes exactly as long as the bar grows.
#pragma once

#include <array>
#include <functional>
#include <vector>

#include <e2d/e2d.hpp>

struct SauceStroke {
    e2d::Vec2 to;
    float seconds;
};

struct Sauce {
    const char* thumb;
    const char* bottle;
    const char* bar;
    float barSeconds;
    std::vector<SauceStroke> path;  // the first point is reached while the bottle tips
};

// The sauces for a hot dog lying across the middle of the screen (toppings and eating,
// decorating and eating).
const std::array<Sauce, 2>& centreSauces();

// A bar of the sauce's picture at `at` on `parent`, empty.
e2d::ProgressTimer* addSauceBar(e2d::Node* parent, const Sauce& sauce, e2d::Vec2 at, int z = 0);

// The bottle tips over its first point, lays the sauce along the path while the bar
// grows, goes home by `goHome`, slides out to the left as its thumbnail again, and
// `done` runs 0.5 s later.
e2d::ActionPtr drizzle(const Sauce& sauce, e2d::Sprite* bottle, e2d::ProgressTimer* bar, e2d::ActionPtr goHome,
                       std::function<void()> done);
