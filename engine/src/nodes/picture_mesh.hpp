// Where a picture shows: a few rectangles around its non-clear texels, so that drawing
// it shades less of the screen than its whole rectangle. The asset build writes the same
// kind of mesh for the pictures it ships (tools/build_assets.py); this one is for
// pictures decoded on the CPU that it did not see.
#pragma once

#include <cstdint>
#include <vector>

#include "e2d/texture.hpp"

namespace e2d::detail {

// Parts for a w x h picture of RGBA8 texels (alpha in the fourth byte), top row first:
// covering every texel that linear filtering can pull a non-clear texel into, in at most
// kMaxMeshBands bands of rows, each band's opaque middle apart where that is large. Empty when the whole
// rectangle does as well; one empty part when the picture is clear throughout.
std::vector<MeshPart> pictureMesh(const std::uint8_t* rgba, int w, int h);

}  // namespace e2d::detail
