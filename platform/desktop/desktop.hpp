// The window run: the game in a resizable SDL2 window with a GLES2 context.
#pragma once

#include "bootstrap.hpp"

namespace hdk {

// Runs `hotdog [--data DIR] [--assets DIR] [--record FILE] [--video-fails]`. Returns the
// exit status: 0 when the window was closed or the game ended itself, 2 for a bad
// command line, 1 when no window or GL context can be had.
int runDesktop(int argc, char** argv, const GameEntry& game);

}  // namespace hdk
