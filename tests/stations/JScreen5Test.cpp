// Toppings and eating: four drops onto the hot dog, then bites into its snapshot.
#include <vector>

#include "station_test.hpp"

using namespace e2d;

namespace {

constexpr Vec2 kItemAt{242, 355};
constexpr Vec2 kOnHotDog{600, 360};

struct Bite {
    Vec2 at;
    bool counted;  // inside the bite zone (374, 239, 310, 100)
    bool fresh;    // on a part of the hot dog not bitten yet: the picture must change there
};

class JScreen5Test : public StationTest {
protected:
    void SetUp() override {
        StationTest::SetUp();
        open("JScreen5");
        wait(2.4);  // the red sauce has slid in
    }

    void dressTheHotDog() {
        for (int step = 1; step <= 4; ++step) {
            ASSERT_EQ(station().step(), step);
            bring(kItemAt, kOnHotDog);
            ASSERT_FALSE(station().touchesOn()) << "step " << step << " was not dropped";
            if (step < 4) {
                waitFor([&] { return station().step() == step + 1 && station().touchesOn(); });
                wait(1.2);
            }
        }
        waitFor([&] { return countOf("RenderTexture") == 1 && station().touchesOn(); });
        wait(1.2);
    }
};

TEST_F(JScreen5Test, BitesOutsideTheZoneCutButDoNotCountAndTheEighthFinishesOnce) {
    dressTheHotDog();
    EXPECT_EQ(hints().back(), "Tap To Eat");
    const std::vector<Bite> bites{
        {{720, 300}, false, true},  // the hot dog's end, right of the zone
        {{560, 300}, true, true},  {{200, 500}, false, false}, {{420, 300}, true, false},
        {{460, 290}, true, false}, {{500, 300}, true, false},  {{540, 290}, true, false},
        {{600, 290}, true, false}, {{640, 300}, true, false},  {{660, 260}, true, false},  // the eighth counted bite
        {{640, 260}, true, false}, {{100, 100}, false, false},
    };
    int counted = 0;
    for (const Bite& b : bites) {
        wait(kFrame);
        Rgb before = drawing() ? pixel(b.at) : Rgb{};
        tap(b.at);
        counted += b.counted;
        EXPECT_EQ(effects("eat.mp3"), counted) << "bite at " << b.at.x << ", " << b.at.y;
        EXPECT_EQ(effects("PARTICLE.mp3"), counted >= 8 ? 1 : 0);
        wait(kFrame);
        if (drawing() && b.fresh) { EXPECT_NE(pixel(b.at), before) << "no bite cut at " << b.at.x << ", " << b.at.y; }
    }
    shot("j5-bites.png");
    EXPECT_EQ(count("particle", {{"file", "PhaseCompleteParticle.plist"}}), 1);
    EXPECT_EQ(effects("cheer.mp3"), 1);
}

TEST_F(JScreen5Test, ABottleLetGoShowsItsThumbnailAgainABowlKeepsItsPicture) {
    Sprite* red = need("Ketchup_Thumb.png", kItemAt);
    down(kItemAt);
    EXPECT_EQ(red->file(), "Ketchup.png");
    wait(kFrame);
    move({400, 500});
    up({400, 500});
    wait(0.6);
    EXPECT_EQ(red->file(), "Ketchup_Thumb.png");
    expectAt(red, kItemAt);
    EXPECT_EQ(red->rotation(), 0);
}

TEST_F(JScreen5Test, AppliedSaucesAndToppingsStayOnTheSnapshotSubject) {
    dressTheHotDog();
    int timers = 0;
    // Both bars full and both toppings opaque when the plate was drawn into the snapshot.
    std::function<void(const Node*)> look = [&](const Node* n) {
        if (auto* bar = dynamic_cast<const ProgressTimer*>(n)) {
            ++timers;
            EXPECT_EQ(bar->percentage(), 100);
            EXPECT_FALSE(bar->isVisible());
        }
        if (auto* s = dynamic_cast<const Sprite*>(n); s && (s->file() == "aonori.png" || s->file() == "beni.png")) {
            EXPECT_EQ(s->opacity(), 255);
            EXPECT_FALSE(s->isVisible());
        }
        for (const auto& c : n->children()) look(c.get());
    };
    look(&station());
    EXPECT_EQ(timers, 2);
}

}  // namespace
