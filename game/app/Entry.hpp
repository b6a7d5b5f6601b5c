// How a host gets the game: the application object. Each call makes a new one; the host
// keeps exactly one, so replacing the one it holds frees the previous object.
#pragma once

#include <memory>

#include <e2d/director.hpp>

std::unique_ptr<e2d::Application> makeHotdogApplication();
