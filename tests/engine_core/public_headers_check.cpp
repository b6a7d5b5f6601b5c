// A game's include of the engine brings no JSON library with it: traces and scene dumps are
// behind e2d/debug.hpp. Built with the engine's tests, so a public header that starts to
// include nlohmann/json fails the build here.
#include <e2d/e2d.hpp>
#include <e2d/gl_renderer.hpp>
#include <e2d/renderer.hpp>

#if defined(INCLUDE_NLOHMANN_JSON_HPP_) || defined(INCLUDE_NLOHMANN_JSON_FWD_HPP_)
#error "a public engine header includes nlohmann/json; keep it to e2d/debug.hpp"
#endif
