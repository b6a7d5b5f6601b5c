// The window's frame clock on simulated displays: a swap that waits for the next refresh
// of a display at some rate (with a little jitter in when it comes back), or one that
// does not wait at all, and frames that take some time to make, now and then too long.
// A minute of frames each, played in no time.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "frame_clock.hpp"

namespace {

constexpr double kStep = 1.0 / 60;

struct Display {
    double hz;              // refresh rate; 0: the swap does not wait
    double reportedHz;      // what the display mode says (0: unknown)
    double jitterMs = 0.3;  // how late a swap may come back after its refresh
    // Time to make frame i (seconds): a frame longer than a refresh misses it.
    std::function<double(int)> work = [](int) { return 0.004; };
};

struct Played {
    std::vector<double> shown;  // when each frame came back
    std::vector<int> steps;     // the steps the clock gave then, for the time since the frame before
    bool displayPaced = false;
    double period = 0;  // as the clock measured it

    double seconds() const { return shown.back() - shown.front(); }
    double speed() const {
        double game = 0;
        for (std::size_t i = 1; i < steps.size(); ++i) game += steps[i] * kStep;
        return game / seconds();
    }
    // Game time run minus real time, in steps, from `from` on: its range is how unevenly
    // the steps are spread (one step is the least any pattern can have).
    double spread(std::size_t from) const {
        double game = 0, lo = 1e9, hi = -1e9;
        for (std::size_t i = from + 1; i < steps.size(); ++i) {
            game += steps[i] * kStep;
            const double lead = (game - (shown[i] - shown[from])) / kStep;
            lo = std::min(lo, lead);
            hi = std::max(hi, lead);
        }
        return hi - lo;
    }
    double fps(std::size_t from) const { return double(shown.size() - 1 - from) / (shown.back() - shown[from]); }
    int most(std::size_t from) const { return *std::max_element(steps.begin() + std::ptrdiff_t(from), steps.end()); }
};

// The window's loop: make a frame, swap (which waits for a refresh or not), sleep to the
// clock's wake time when it has one, tell the clock.
Played play(const Display& d, double seconds = 60) {
    hdk::FrameClock clock(kStep, d.reportedHz);
    std::mt19937 random(7);
    std::uniform_real_distribution<double> jitter(0, d.jitterMs * 1e-3);
    const double phase = 0.0031;
    Played r;
    double now = 1.0;
    for (int i = 0; now < 1.0 + seconds; ++i) {
        double back = now + d.work(i);
        if (d.hz > 0) back = phase + std::ceil((back - phase) * d.hz) / d.hz + jitter(random);
        now = std::max(back, clock.wakeAt());
        r.shown.push_back(now);
        r.steps.push_back(clock.frameShown(now));
    }
    r.displayPaced = clock.displayPaces();
    r.period = clock.period();
    return r;
}

// Frames shown 2 s on (the clock measures the display meanwhile).
std::size_t settled(const Played& r) {
    return std::size_t(std::lower_bound(r.shown.begin(), r.shown.end(), r.shown.front() + 2) - r.shown.begin());
}

TEST(FrameClock, EveryRateKeepsRealTimeWithStepsSpreadEvenly) {
    struct Case {
        const char* name;
        Display display;
        double fps;     // frames shown a second
        int mostSteps;  // the most steps a frame runs
        double seconds = 60;
    };
    const Case cases[] = {
        {"60 Hz", {60, 60}, 60, 1},
        {"59.94 Hz, reported as 59", {59.94, 59}, 59.94, 2},
        {"75 Hz", {75, 75}, 75, 1},
        {"144 Hz", {144, 144}, 144, 1},
        {"120 Hz", {120, 120}, 120, 1},
        {"50 Hz", {50, 50}, 50, 2},
        {"no vsync", {0, 60}, 60, 1},
        {"no vsync on a 144 Hz display", {0, 144}, 60, 1},
        // The first frames are slow (the game starting): the display is found after them.
        {"75 Hz after a slow start", {75, 75, 0.3, [](int i) { return i < 30 ? 0.030 : 0.004; }}, 75, 1},
        // Ten minutes of swaps that come back up to 1.5 ms late: the measured period is a
        // hair off each time, and neither the steps nor the game's time may wander.
        {"75 Hz, rough swaps, ten minutes", {75, 75, 1.5}, 75, 1, 600},
        {"144 Hz, rough swaps, ten minutes", {144, 144, 1.5}, 144, 1, 600},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Played r = play(c.display, c.seconds);
        EXPECT_NEAR(r.speed(), 1.0, 0.001);
        EXPECT_NEAR(r.fps(settled(r)), c.fps, 0.5);
        EXPECT_EQ(r.most(settled(r)), c.mostSteps);
        EXPECT_EQ(r.displayPaced, c.display.hz > 0);
        // The least a pattern of whole steps can spread is one step, reached when every
        // repeat or double falls where it is due; the swaps' own lateness adds to it.
        EXPECT_LT(r.spread(settled(r)), 1.05 + c.display.jitterMs * 1e-3 / kStep);
    }
}

TEST(FrameClock, PatternsRepeatAsTheRatesDivide) {
    struct Case {
        const char* name;
        double hz;
        std::size_t frames;  // of one turn of the pattern
        int steps;           // steps in that many frames
    };
    const Case cases[] = {{"75 Hz", 75, 5, 4}, {"144 Hz", 144, 12, 5}, {"120 Hz", 120, 2, 1}, {"50 Hz", 50, 5, 6}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Played r = play({c.hz, c.hz});
        for (std::size_t i = settled(r); i + c.frames < r.steps.size(); ++i) {
            int sum = 0;
            for (std::size_t j = i; j < i + c.frames; ++j) sum += r.steps[j];
            ASSERT_NEAR(sum, c.steps, 1) << "at frame " << i;
        }
    }
}

TEST(FrameClock, ALateFrameIsCaughtUpAtOnce) {
    // At 60 Hz every tenth frame takes 20 ms and so misses its refresh.
    const Played r = play({60, 60, 0.3, [](int i) { return i % 10 == 9 ? 0.020 : 0.004; }});
    EXPECT_NEAR(r.speed(), 1.0, 0.001);
    EXPECT_NEAR(r.fps(settled(r)), 60.0 * 10 / 11, 0.5) << "one refresh missed per ten frames";
    for (std::size_t i = settled(r); i < r.shown.size(); ++i) {
        const double interval = r.shown[i] - r.shown[i - 1];
        ASSERT_EQ(r.steps[i], interval > 1.5 * kStep ? 2 : 1) << "at frame " << i;
    }
}

TEST(FrameClock, FramesTooSlowForEveryRefreshRunTwoStepsEach) {
    // 25 ms a frame: every frame takes two refreshes at 60 Hz.
    const Played r = play({60, 60, 0.3, [](int) { return 0.025; }});
    EXPECT_NEAR(r.speed(), 1.0, 0.001);
    EXPECT_TRUE(r.displayPaced);
    EXPECT_EQ(r.most(settled(r)), 2);
    EXPECT_LT(r.spread(settled(r)), 1.05);
}

TEST(FrameClock, ABusyMachineStillMeasuresThePeriodAndKeepsTheStepsEven) {
    // 144 Hz on a loaded machine: swaps up to 2 ms late, and frames now and then too slow
    // for their refresh. The period is still measured to a thousandth, so the steps fall
    // where they are due.
    std::mt19937 random(11);
    std::uniform_real_distribution<double> work(0.002, 0.009);
    const Played r = play({144, 144, 2.0, [&](int) { return work(random); }});
    EXPECT_NEAR(r.period, 1.0 / 144, 0.001 / 144);
    EXPECT_NEAR(r.speed(), 1.0, 0.001);
    EXPECT_LT(r.spread(settled(r)), 1.05 + 2.0e-3 / kStep);
}

TEST(FrameClock, AStallOrARestartIsNotRacedThrough) {
    hdk::FrameClock clock(kStep, 60);
    double now = 0;
    for (int i = 0; i < 60; ++i) clock.frameShown(now += kStep);
    EXPECT_EQ(clock.frameShown(now += 2.0), 1) << "two seconds stalled";
    EXPECT_EQ(clock.frameShown(now += kStep), 1);
    clock.restart();
    EXPECT_EQ(clock.frameShown(now += 5.0), 1) << "five seconds hidden";
    EXPECT_EQ(clock.frameShown(now += kStep), 1);
}

TEST(FrameClock, ADisplayOfUnknownRateKeepsRealTimeAtItsOwnPace) {
    // The mode says nothing, so a 75 Hz swap is not known for one that waits: frames come
    // at the swap's pace and the steps follow the time they took.
    const Played r = play({75, 0});
    EXPECT_FALSE(r.displayPaced);
    EXPECT_NEAR(r.speed(), 1.0, 0.005);
    EXPECT_NEAR(r.fps(settled(r)), 75, 0.5);
    EXPECT_EQ(r.most(settled(r)), 1);
}

TEST(PaceStats, SaysFramesSpeedAndSpread) {
    hdk::PaceStats stats;
    double now = 0;
    stats.frame(now, 1, kStep);
    for (int i = 0; i < 30; ++i) {
        stats.frame(now += 0.015, 1, kStep);
        stats.frame(now += 0.025, 2, kStep);
    }
    EXPECT_NEAR(stats.span(), 1.2, 1e-9);
    EXPECT_EQ(stats.line(),
              "pace: 50.0 frames/s, game at 1.2500x real time, intervals 20.00 ms (sd 5.00, 15.00..25.00)");
}

}  // namespace
