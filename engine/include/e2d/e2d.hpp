// Everything a game uses of the engine, in one include. A host adds the renderer it
// drives: renderer.hpp (the interface) and gl_renderer.hpp (the GLES2 one, library e2d_gl),
// debug.hpp for its trace and scene dumps (the one header that brings in nlohmann/json),
// and asset_file.hpp where it reads asset files itself (sounds, scripts) within the
// engine's caps.
#pragma once

#include "e2d/action.hpp"
#include "e2d/base.hpp"
#include "e2d/director.hpp"
#include "e2d/input.hpp"
#include "e2d/label.hpp"
#include "e2d/node.hpp"
#include "e2d/particles.hpp"
#include "e2d/progress.hpp"
#include "e2d/render_texture.hpp"
#include "e2d/scheduler.hpp"
#include "e2d/services.hpp"
#include "e2d/sprite.hpp"
#include "e2d/texture.hpp"
#include "e2d/ui.hpp"
