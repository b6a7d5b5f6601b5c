// The headless run: a scenario script played on simulated time, written as a trace
// (the contract: doc/headless.md).
#pragma once

#include "bootstrap.hpp"

namespace hdk {

// Runs `hotdog --headless ...` (argv as main got it). Returns the exit status:
// 0 the script ran to its end (or the game ended itself), 2 a malformed command line or
// script (nothing was run), 1 any other failure. Messages go to standard error.
int runHeadless(int argc, char** argv, const GameEntry& game);

}  // namespace hdk
