/*
 * Holds the data of two sauces and turns a sauce into a bar and a bottle animation. drizzle() only
 * builds the sequence; nothing moves until the caller runs it on the bottle. Its lambdas keep
 * references to the sauce, which must therefore outlive the animation, as the static table does.
 */
#include "stations/Sauces.hpp"

#include "common/Helpers.hpp"

using namespace e2d;

const std::array<Sauce, 2>& centreSauces() {
    static const std::array<Sauce, 2> table{{
        {"Ketchup_Thumb.png",
         "Ketchup.png",
         "Ketchup_sauce.png",
         6.0f,
         {{{537, 348}, 0.5f},
          {{561, 399}, 0.5f},
          {{580, 342}, 0.5f},
          {{615, 401}, 0.5f},
          {{625, 340}, 0.5f},
          {{659, 404}, 0.5f},
          {{669, 343}, 0.5f},
          {{705, 400}, 0.5f},
          {{711, 342}, 0.0f},
          {{739, 396}, 0.5f},
          {{756, 346}, 0.5f},
          {{786, 399}, 0.5f},
          {{795, 349}, 0.5f},
          {{814, 393}, 0.5f}}},
        {"Mayonnaise_Thumb.png",
         "Mayonnaise.png",
         "Mayonnaise_sauce.png",
         6.5f,
         {{{540, 395}, 0.5f},
          {{563, 348}, 0.5f},
          {{578, 399}, 0.5f},
          {{612, 342}, 0.5f},
          {{626, 402}, 0.5f},
          {{657, 344}, 0.5f},
          {{667, 399}, 0.5f},
          {{704, 340}, 0.5f},
          {{711, 400}, 0.5f},
          {{736, 342}, 0.5f},
          {{753, 399}, 0.5f},
          {{786, 341}, 0.5f},
          {{794, 393}, 0.5f},
          {{810, 350}, 0.5f}}},
    }};
    return table;
}

ProgressTimer* addSauceBar(Node* parent, const Sauce& sauce, Vec2 at, int z) {
    auto bar = ProgressTimer::create(Sprite::create(sauce.bar));
    bar->setMidpoint({0, 0});
    bar->setBarChangeRate({1, 0});
    bar->setPercentage(0);
    bar->setPosition(at);
    parent->addChild(bar, z);
    // The parent keeps the bar alive; the caller gets only a borrowed pointer.
    return bar.get();
}

ActionPtr drizzle(const Sauce& sauce, Sprite* bottle, ProgressTimer* bar, ActionPtr goHome,
                  std::function<void()> done) {
    std::vector<ActionPtr> steps;
    // Tipping takes a fixed 0.5 s, so the first point's own seconds go unread; the path must not
    // be empty.
    steps.push_back(spawn(moveTo(0.5f, sauce.path.front().to), rotateTo(0.5f, -120)));
    // Runs on the bar itself, so the sequence goes straight on and both overlap: after its first
    // point red has 12 strokes of 0.5 s and one of 0, which makes the 6.0 s of its bar.
    steps.push_back(call([bar, &sauce] { bar->runAction(progressFromTo(sauce.barSeconds, 0, 100)); }));
    for (std::size_t i = 1; i < sauce.path.size(); ++i)
        steps.push_back(moveTo(sauce.path[i].seconds, sauce.path[i].to));
    steps.push_back(std::move(goHome));
    steps.push_back(call([bottle, &sauce] {
        commonExitWithEffect(bottle, Side::Left);
        bottle->setTexture(sauce.thumb);
    }));
    steps.push_back(delay(0.5f));
    steps.push_back(call(std::move(done)));
    return seq(std::move(steps));
}
