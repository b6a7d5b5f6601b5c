// hdk_chaos TARGET|all FIRST [LAST] [--no-burst] [--verbose]
//
// Runs the chaos player (see chaos.hpp) on one target, or on every target, for each seed
// from FIRST to LAST (default FIRST). Exit status 1 when a run failed; every failure names
// its target and seed, and `hdk_chaos TARGET SEED` replays it exactly.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "chaos.hpp"

namespace {

// Returns 2 so that callers can write `return usage();`, which keeps a bad command line apart from
// status 1, a failed run.
int usage() {
    std::fprintf(stderr, "usage: hdk_chaos TARGET|all FIRST [LAST] [--no-burst] [--verbose]\n  targets:");
    for (const auto& t : hdk::chaos::targets()) std::fprintf(stderr, " %s", t.name.c_str());
    std::fprintf(stderr, "\n");
    return 2;
}

// Accepts the text only if strtoull consumed it to the end: "12" passes, "12x" leaves end at 'x'
// and fails, and an empty string fails on the first test. out is written even when the result is
// false.
bool number(const char* s, unsigned long long& out) {
    char* end = nullptr;
    out = std::strtoull(s, &end, 10);
    return *s && !*end;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args;
    bool burst = true, verbose = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--no-burst") burst = false;
        else if (a == "--verbose") verbose = true;
        else args.push_back(a);
    }
    unsigned long long first = 0, last = 0;
    if (args.size() < 2 || args.size() > 3 || !number(args[1].c_str(), first)) return usage();
    last = first;
    if (args.size() == 3 && (!number(args[2].c_str(), last) || last < first)) return usage();
    std::vector<const hdk::chaos::Target*> which;
    if (args[0] == "all") {
        for (const auto& t : hdk::chaos::targets()) which.push_back(&t);
    } else if (const auto* t = hdk::chaos::findTarget(args[0])) {
        which.push_back(t);
    } else {
        // A station that no level routes to yet has no path to play.
        std::fprintf(stderr, "hdk_chaos: no target %s (a station must be in a level's route)\n", args[0].c_str());
        return usage();
    }

    hdk::chaos::Player player(HDK_CHAOS_ASSETS, HDK_CHAOS_SCENARIOS);
    int failures = 0;
    long runs = 0;
    double simulated = 0;
    const auto start = std::chrono::steady_clock::now();
    for (const auto* t : which) {
        for (unsigned long long seed = first; seed <= last; ++seed) {
            const hdk::chaos::Result r = player.run(*t, seed, burst);
            ++runs;
            simulated += r.endedAt;
            if (verbose || !r.passed) {
                std::printf("chaos: %s seed %llu: %s (burst at %.2f s, ended at %.2f s)\n", t->name.c_str(), seed,
                            r.passed ? "passed" : ("FAILED: " + r.failure).c_str(), r.burstAt, r.endedAt);
                for (const auto& line : r.burst) std::printf("chaos:   %s\n", line.c_str());
                if (verbose && !r.passed) std::printf("chaos: the screen at the end: %s\n", r.screen.c_str());
            }
            if (!r.passed) {
                std::printf("chaos: replay with: hdk_chaos %s %llu\n", t->name.c_str(), seed);
                ++failures;
            }
            std::fflush(stdout);
        }
    }
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("chaos: %ld runs (%zu targets x %llu seeds), %.0f simulated s, %.1f s, %d failed\n", runs, which.size(),
                last - first + 1, simulated, wall, failures);
    return failures ? 1 : 0;
}
