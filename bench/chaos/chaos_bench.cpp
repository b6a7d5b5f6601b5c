// The long chaos sweep: every target (see tests/chaos/chaos.hpp) for SEEDS seeds, one row
// per target: runs, failures (each with its replay line), simulated and wall seconds.
//
//   bench_chaos [SEEDS] [FIRST]      default 200 seeds from 1
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "chaos.hpp"

// Runs the chaos player over a range of consecutive seeds for each target and prints a table that
// ends in a totals row. One player serves all runs, failing seeds are listed above their target's
// row, and a single failure makes the exit code 1.
int main(int argc, char** argv) {
    const unsigned long long seeds = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 200;
    const unsigned long long first = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 1;
    // strtoull gives 0 for text that is no number, so a word in place of SEEDS also ends up here.
    if (seeds == 0) {
        std::fprintf(stderr, "usage: bench_chaos [SEEDS] [FIRST]\n");
        return 2;
    }
    hdk::chaos::Player player(HDK_CHAOS_ASSETS, HDK_CHAOS_SCENARIOS);
    std::printf("%-14s %6s %7s %12s %8s\n", "target", "runs", "failed", "simulated s", "wall s");
    int failed = 0;
    double allWall = 0, allSimulated = 0;
    for (const auto& t : hdk::chaos::targets()) {
        int bad = 0;
        double simulated = 0;
        const auto start = std::chrono::steady_clock::now();
        // With SEEDS 200 and FIRST 1 this covers seeds 1 to 200; a FIRST of 201 carries on from
        // there.
        for (unsigned long long seed = first; seed < first + seeds; ++seed) {
            const hdk::chaos::Result r = player.run(t, seed);
            simulated += r.endedAt;
            if (r.passed) continue;
            ++bad;
            std::printf("  %s seed %llu: %s\n  replay with: hdk_chaos %s %llu\n", t.name.c_str(), seed,
                        r.failure.c_str(), t.name.c_str(), seed);
        }
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        std::printf("%-14s %6llu %7d %12.0f %8.1f\n", t.name.c_str(), seeds, bad, simulated, wall);
        // Flushed so that a finished row shows at once, even when the output goes to a file or
        // pipe.
        std::fflush(stdout);
        failed += bad;
        allWall += wall;
        allSimulated += simulated;
    }
    std::printf("%-14s %6llu %7d %12.0f %8.1f\n", "all", seeds * hdk::chaos::targets().size(), failed, allSimulated,
                allWall);
    return failed ? 1 : 0;
}
