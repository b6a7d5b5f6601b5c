// Particle systems: our fixture descriptions in both modes, bad files, emission over
// fixed frames, stop and restart, the trace, and drawing on real GL.
#include <cmath>

#include "widgets_fixture.hpp"

using namespace e2d;
using widgets_test::Rgba;

namespace {

// Adds a placement helper and a scene check to the shared widget fixture, whose scene, clock and
// recorded trace the tests below use. Half a second of its fixed frames counts as 30, so expected
// particle counts can be worked out by hand.
class ParticleTest : public widgets_test::WidgetTest {
protected:
    // Adds to the given parent, or to the scene root when none is given, at z-order 1000. The
    // caller keeps the returned Ptr, so a system can still be queried after it has taken itself
    // out of the scene.
    Ptr<ParticleSystem> add(const std::string& file, Vec2 at, Node* parent = nullptr) {
        auto ps = ParticleSystem::create(file);
        (parent ? parent : scene_.get())->addChild(ps, 1000);
        // Placing the system after adding it replaces the position read from the description. It
        // also means the position is not final when addChild runs, which is why the trace event
        // has to wait for a frame.
        ps->setPosition(at);
        return ps;
    }
    bool inScene(const Ptr<ParticleSystem>& ps) const { return ps->parent() != nullptr; }
};

}  // namespace

// Both systems are created directly rather than through add(), because add() would overwrite the
// position that the description supplies and that is checked here.
TEST_F(ParticleTest, ReadsBothModesFromOurDescriptions) {
    auto gravity = ParticleSystem::create("fx/gravity.plist");
    ASSERT_TRUE(gravity->isLoaded());
    EXPECT_EQ(gravity->maxParticles(), 50);
    EXPECT_FLOAT_EQ(gravity->emissionRate(), 50.0f);  // max / lifespan
    EXPECT_FLOAT_EQ(gravity->duration(), -1.0f);
    EXPECT_EQ(gravity->position(), Vec2(160, 240)) << "the source position is the starting position";
    ASSERT_NE(gravity->texture(), nullptr);
    EXPECT_EQ(gravity->texture()->name(), "fx/dot.png") << "texture file beside the description";
    // SRC_ALPHA over premultiplied pictures is ONE: additive stays additive.
    EXPECT_EQ(gravity->blendFunc(), (BlendFunc{BlendFactor::One, BlendFactor::One}));

    auto radius = ParticleSystem::create("radius.plist");
    ASSERT_TRUE(radius->isLoaded());
    EXPECT_EQ(radius->maxParticles(), 40) << "counts written as <real> read as numbers";
    // 40 particles at 20 a second means a lifespan of 2 s, by the same max / lifespan rule as
    // above.
    EXPECT_FLOAT_EQ(radius->emissionRate(), 20.0f);
    EXPECT_FLOAT_EQ(radius->duration(), 0.5f);
    EXPECT_EQ(radius->blendFunc(), BlendFunc::premultiplied());
    ASSERT_NE(radius->texture(), nullptr);
    EXPECT_EQ(radius->texture()->width(), 8);
    EXPECT_EQ(radius->texture()->height(), 8);
    // The embedded picture decodes premultiplied: a half-transparent white rim texel.
    const Rgba rim = widgets_test::texel(*radius->texture(), 0, 3);
    // White at alpha 128 is stored with its colour already multiplied: 255 * 128 / 255 = 128 in
    // each colour channel. A straight-alpha decode would give 255, 255, 255, 128 instead.
    EXPECT_EQ(rim, (Rgba{128, 128, 128, 128}));
    EXPECT_EQ(widgets_test::texel(*radius->texture(), 3, 3), (Rgba{255, 255, 255, 255}));
    EXPECT_EQ(trace_.of("log").size(), 0u) << "good descriptions load without a word";
}

// Unreadable descriptions must give an unloaded system, while readable ones with bad values must
// give a loaded one. In both cases the object has to survive being added, run for a second and
// removed.
TEST_F(ParticleTest, BadDescriptionsWarnOnceAndNeverCrash) {
    struct Case {
        const char* file;
        bool loaded;        // a usable system (possibly capped or untextured)
        const char* words;  // what the one warning says
    };
    const Case cases[] = {
        {"missing.plist", false, "missing"},
        {"truncated.plist", false, "not well-formed XML"},
        {"notplist.plist", false, "not a property list"},
        {"badtype.plist", false, "emitterType 3"},
        {"tiff.plist", true, "TIFF"},
        {"absurd.plist", true, "not finite"},
        {"huge.plist", true, "capped at 10000"},
        {"negative.plist", true, "negative"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        // The trace gathers events across cases, so it is emptied to make the count of one below
        // belong to this file alone.
        trace_.events.clear();
        auto ps = add(c.file, {568, 320});
        // A system that ends early would otherwise leave the scene by itself; this keeps it there
        // until the explicit removal at the end of the case.
        ps->setAutoRemoveOnFinish(false);
        EXPECT_EQ(ps->isLoaded(), c.loaded);
        EXPECT_LE(ps->maxParticles(), ParticleSystem::kMaxParticles);
        // The frames run before the log is counted, so a warning repeated on each frame would fail
        // the test just as a missing one would.
        seconds(1);
        EXPECT_LE(ps->particleCount(), std::size_t(ParticleSystem::kMaxParticles));
        const auto logs = trace_.of("log");
        // This has to be an ASSERT because logs[0] is read straight afterwards.
        ASSERT_EQ(logs.size(), 1u);
        const std::string text = logs[0].fields["text"];
        EXPECT_NE(text.find(c.file), std::string::npos) << text;
        EXPECT_NE(text.find(c.words), std::string::npos) << text;
        ps->removeFromParent();
    }
}

// Runs with real GL so that the extreme values also go through drawing, not just through the
// simulation.
TEST_F(ParticleTest, AbsurdCountsAreCappedAndNothingBecomesNaN) {
    useGl();
    auto huge = add("huge.plist", {568, 320});
    EXPECT_EQ(huge->maxParticles(), ParticleSystem::kMaxParticles);
    // With lives of 0.5 s the capped pool of 10000 is emitted at 20000 a second, so it fills in
    // about half a second and one second is ample.
    seconds(1);
    EXPECT_GT(huge->particleCount(), 9000u) << "the pool fills up to the cap";
    EXPECT_LE(huge->particleCount(), std::size_t(ParticleSystem::kMaxParticles));

    auto absurd = add("absurd.plist", {100, 100});
    EXPECT_EQ(absurd->maxParticles(), ParticleSystem::kMaxParticles);
    // The rate is max over lifespan, and dividing by NaN would give NaN; the expected result is a
    // plain zero, which the empty pool below confirms.
    EXPECT_FLOAT_EQ(absurd->emissionRate(), 0.0f) << "a NaN lifespan emits nothing";
    EXPECT_EQ(absurd->duration(), -1.0f) << "any negative duration is forever";
    frames(2);
    EXPECT_EQ(absurd->particleCount(), 0u);
}

// A frame makes at most what the pool holds, and none that would die before they are ever
// drawn: microsecond lives at 1e10 a second once made a whole pool every frame for nothing.
TEST_F(ParticleTest, AFrameMakesNoMoreThanThePoolAndNoneThatCannotBeSeen) {
    struct Case {
        const char* file;
        std::uint64_t madeInASecond;
    };
    const Case cases[] = {
        {"flash.plist", 0},        // lives of a microsecond: none outlives its frame
        {"huge.plist", 20000},     // 10000 a pool, lives of 0.5 s: twice the pool in a second
        {"fx/gravity.plist", 50},  // 50 a second
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        auto ps = add(c.file, {568, 320});
        // particlesMade() is a running total that also counts particles already dead, so the
        // previous total is kept and the difference is what this one frame made.
        std::uint64_t before = 0;
        // 60 fixed frames make one second, which is what lets the total be compared with
        // madeInASecond. For huge.plist that is about 333 a frame, far below its pool of 10000.
        for (int frame = 0; frame < 60; ++frame) {
            frames(1);
            ASSERT_LE(ps->particlesMade() - before, std::uint64_t(ps->maxParticles()));
            before = ps->particlesMade();
        }
        // At 50 a second a frame is owed 0.83 of a particle, so the total may be one off depending
        // on how the fractions fall.
        EXPECT_NEAR(double(ps->particlesMade()), double(c.madeInASecond), 1.0);
        ps->removeFromParent();
    }
}

TEST_F(ParticleTest, EmitsAtMaxOverLifespanOnFixedFrames) {
    auto ps = add("fx/gravity.plist", {568, 100});
    // 50 particles a second, each living exactly 1 s: the pool fills in a second and
    // then stays full, one born for each one that dies.
    const std::pair<int, std::size_t> checkpoints[] = {{6, 5}, {30, 25}, {45, 37}};
    // Checkpoints are counted from the start, so only the difference is run each time: 6, then 24,
    // then 15 frames. The expected counts are frame / 60 * 50, giving 5, 25 and 37.5.
    int done = 0;
    for (auto [frame, expected] : checkpoints) {
        frames(frame - done);
        done = frame;
        EXPECT_NEAR(double(ps->particleCount()), double(expected), 1.0) << "after " << frame << " frames";
    }
    // Two more seconds cover two whole lifespans. The upper bound is checked on each frame because
    // a brief overshoot would be gone by the end.
    for (int i = 0; i < 120; ++i) {
        frames(1);
        ASSERT_LE(ps->particleCount(), 50u);
    }
    // One below full is allowed, since a death and the birth that replaces it need not fall in the
    // same frame.
    EXPECT_GE(ps->particleCount(), 49u);
}

TEST_F(ParticleTest, StopLetsParticlesFinishAndResetStartsAgainWithATrace) {
    auto ps = add("fx/gravity.plist", {300, 200});
    // Half of the 1 s lifespan gives about 25 particles, none of them old enough to have died, so
    // the count at the stop is known.
    seconds(0.5);
    ps->stopSystem();
    EXPECT_FALSE(ps->isActive());
    const std::size_t live = ps->particleCount();
    EXPECT_GT(live, 20u);
    frames(1);
    EXPECT_LE(ps->particleCount(), live) << "no new particles";
    seconds(1.1);
    EXPECT_EQ(ps->particleCount(), 0u) << "live ones finish their 1 s life";
    EXPECT_TRUE(inScene(ps)) << "a stopped system stays, so it can be restarted";

    // Moved before the restart so that the second trace event must carry the new position and
    // cannot pass by repeating the first.
    ps->setPosition(400, 250);
    ps->resetSystem();
    EXPECT_TRUE(ps->isActive());
    seconds(0.5);
    EXPECT_NEAR(double(ps->particleCount()), 25, 1);

    const auto events = trace_.of("particle");
    ASSERT_EQ(events.size(), 2u) << "creation and restart";
    EXPECT_EQ(events[0].fields["file"], "fx/gravity.plist");
    EXPECT_FLOAT_EQ(events[0].fields["x"].get<float>(), 300);
    EXPECT_FLOAT_EQ(events[0].fields["y"].get<float>(), 200);
    EXPECT_FLOAT_EQ(events[1].fields["x"].get<float>(), 400);
    EXPECT_FLOAT_EQ(events[1].fields["y"].get<float>(), 250);
}

TEST_F(ParticleTest, TraceHasTheWorldPositionSetRightAfterAdding) {
    auto holder = Node::create();
    holder->setPosition(200, 100);
    scene_->addChild(holder);
    auto stopped = add("fx/gravity.plist", {368, 220}, holder.get());
    // Stopping before the first frame must suppress the particles but not the creation event,
    // which is still expected one frame later.
    stopped->stopSystem();  // created stopped, as a station's frying particles are
    EXPECT_TRUE(trace_.of("particle").empty()) << "not before it has been placed";
    frames(1);
    const auto events = trace_.of("particle");
    ASSERT_EQ(events.size(), 1u);
    // World position, not the one set on the node: holder at (200, 100) plus (368, 220) gives
    // (568, 320).
    EXPECT_FLOAT_EQ(events[0].fields["x"].get<float>(), 568);
    EXPECT_FLOAT_EQ(events[0].fields["y"].get<float>(), 320);
    EXPECT_EQ(stopped->particleCount(), 0u);

    const nlohmann::json dump = dumpOf(*stopped);
    EXPECT_EQ(dump["type"], "ParticleSystem");
    EXPECT_EQ(dump["file"], "fx/gravity.plist");
}

// Two identical bursts run side by side and differ only in auto-removal, so whatever separates
// them at the end comes from that setting.
TEST_F(ParticleTest, FiniteSystemRemovesItselfWhenDone) {
    auto burst = add("burst.plist", {568, 320});
    auto kept = add("burst.plist", {568, 320});
    kept->setAutoRemoveOnFinish(false);
    // 3 frames are 0.05 s, inside the 0.1 s of emission. The waits below bring the total to 0.25
    // s, when emission is over, and then to 0.85 s, when the particles are gone too.
    frames(3);
    EXPECT_GT(burst->particleCount(), 0u);
    seconds(0.2);
    EXPECT_FALSE(burst->isActive()) << "emission ends after its 0.1 s";
    EXPECT_TRUE(inScene(burst)) << "while its particles still live";
    seconds(0.6);
    EXPECT_FALSE(inScene(burst));
    EXPECT_TRUE(inScene(kept));
    EXPECT_EQ(kept->particleCount(), 0u);
    // A finished system that stayed in the scene can be started again, even though its pool had
    // run empty.
    kept->resetSystem();
    frames(3);
    EXPECT_GT(kept->particleCount(), 0u);
}

TEST_F(ParticleTest, RadiusModeDrawsARingAroundTheEmitter) {
    useGl();
    auto ps = add("radius.plist", {568, 320});
    // 0.4 s is still inside the 0.5 s duration, and at 20 a second about 8 particles are alive to
    // be found on the circle.
    seconds(0.4);
    int ring = 0;
    for (int deg = 0; deg < 360; deg += 5) {
        const double a = deg * 3.14159265358979 / 180;
        const Rgba c = at(568 + int(std::lround(100 * std::cos(a))), 320 + int(std::lround(100 * std::sin(a))));
        if (c.r > 100) ++ring;
    }
    EXPECT_GT(ring, 4) << "particles sit on the circle of radius 100";
    // The corner pixel stands for the background, and the box encloses what differs from it. The 8
    // points of slack below leave room for the size of a particle around the circle.
    const Rect ink = inkBox(at(0, 0));
    EXPECT_GE(ink.minX(), 568 - 100 - 8);
    EXPECT_LE(ink.maxX(), 568 + 100 + 8);
    EXPECT_EQ(at(568, 320), at(0, 0)) << "nothing at the centre";
    EXPECT_LE(renderer_->drawCallsLastFrame(), 1u) << "all particles in one batch";
}

TEST_F(ParticleTest, EmitterRotationAndScaleTurnAndStretchTheStream) {
    useGl();
    struct Case {
        float rotation, scale;
        Rect expectInside;  // where the stream must lie
    };
    // The stream goes 300 points a second to the right; after 0.5 s it is 150 long.
    const Case cases[] = {
        {0, 1, Rect(560, 310, 170, 20)},
        {90, 1, Rect(556, 150, 24, 180)},  // clockwise: to the right becomes downwards
        {0, 2, Rect(550, 300, 330, 40)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "rotation " << c.rotation << " scale " << c.scale);
        auto ps = add("stream.plist", {568, 320});
        ps->setRotation(c.rotation);
        ps->setScale(c.scale);
        seconds(0.5);
        const Rect ink = inkBox(at(0, 0));
        // The box bounds the stream from outside. Unscaled it should reach 568 + 150 = 718 against
        // a limit of 730, and at scale 2 it should reach 868 against 880.
        EXPECT_GE(ink.minX(), c.expectInside.minX());
        EXPECT_LE(ink.maxX(), c.expectInside.maxX());
        EXPECT_GE(ink.minY(), c.expectInside.minY());
        EXPECT_LE(ink.maxY(), c.expectInside.maxY());
        // Keeps an empty or stunted stream from passing the containment checks: at least 120 of
        // the 150 points must be drawn, or 240 of 300 at scale 2.
        EXPECT_GT(std::max(ink.size.width, ink.size.height), 120 * c.scale);
        ps->removeFromParent();
    }
}

TEST_F(ParticleTest, FreeParticlesStayWhereTheyWereEmittedGroupedOnesFollow) {
    useGl();
    for (auto type : {ParticlePositionType::Free, ParticlePositionType::Grouped}) {
        auto ps = add("stream.plist", {100, 500});
        // Set before the first frame, so that no particle is emitted under the default type.
        ps->setPositionType(type);
        seconds(0.3);
        // Emission stops before the move; otherwise new particles born at y 100 would mix with the
        // old ones and spoil the Free case.
        ps->stopSystem();
        ps->setPosition(100, 100);  // the emitter jumps down 400 points
        frames(1);
        const Rect ink = inkBox(at(0, 0));
        if (type == ParticlePositionType::Free) EXPECT_GT(ink.minY(), 450);
        else EXPECT_LT(ink.maxY(), 150);
        ps->removeFromParent();
        // Draws the scene once without the system before the next type is tried.
        frames(1);
    }
}

TEST_F(ParticleTest, TextureFromAnotherSpriteAndRunsRepeatExactly) {
    useGl();
    auto redSprite = Sprite::create(picture("red.png", 4, 4, {255, 0, 0, 255}));
    // Builds a fresh system each time and returns the last drawn frame by value. Removing the
    // system draws nothing, so pixels_ still shows the burst at frame 12.
    auto run = [&] {
        auto ps = add("burst.plist", {568, 320});
        ps->setTexture(Ptr<Texture>(redSprite->texture()));
        EXPECT_EQ(ps->texture(), redSprite->texture());
        frames(12);
        ps->removeFromParent();
        return pixels_;
    };
    const auto first = run();
    int red = 0, other = 0;
    // Scans 100 points to each side of the emitter at (568, 320). No frame has been drawn since
    // run(), so at() still reads the first burst.
    for (int y = 220; y < 420; ++y)
        for (int x = 468; x < 668; ++x) {
            const Rgba c = at(x, y);
            if (c.r > 60) ++red;
            if (c.g > 30 || c.b > 30) ++other;
        }
    EXPECT_GT(red, 20) << "drawn with the red picture";
    EXPECT_EQ(other, 0);
    frames(1);
    // The second system starts later than the first, so a result that depended on elapsed time or
    // on random numbers already used up would break the exact match.
    EXPECT_EQ(run(), first) << "the same description at the same place draws the same frame";
}
