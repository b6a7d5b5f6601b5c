// The game as every host starts it: Hot Dog Kitchen's application, design size and callbacks.
#pragma once

#include "bootstrap.hpp"

namespace hdk {

GameEntry hotdogGame();

}  // namespace hdk
