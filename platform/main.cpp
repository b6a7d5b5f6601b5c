// build/bin/hotdog: the game in a window, or with --headless a scenario played on
// simulated time. Either way the host starts the game through the bootstrap.
#include <cstring>

#include "desktop.hpp"
#include "hotdog_game.hpp"
#include "runner.hpp"

int main(int argc, char** argv) {
    hdk::GameEntry game = hdk::hotdogGame();
    game.defaultAssetDir = HDK_DEFAULT_ASSETS;

    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--headless") == 0) return hdk::runHeadless(argc, argv, game);
    return hdk::runDesktop(argc, argv, game);
}
