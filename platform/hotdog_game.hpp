// The game as every host of this repository reaches it: its application and its native
// callbacks, filled into a GameEntry.
#pragma once

#include <string>

#include "game_entry.hpp"

namespace hdk {

GameEntry hotdogGame(std::string defaultAssetDir);

}  // namespace hdk
