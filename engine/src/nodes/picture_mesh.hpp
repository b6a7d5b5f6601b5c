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

// How far past a picture's border a part drawn sampled where each pixel lies (see
// Renderer::drawPictureParts) reaches where the picture's colour reaches that border:
// so that no pixel the whole quad covers is missed where the rasteriser rounds the two
// edges apart (what lies past the border is left clear). In picture pixels.
inline constexpr float kPastBorder = 0.25f;

// One part around every texel linear filtering can pull a non-clear texel into, as
// small as a part of straight sides can be, for a picture drawn sampled where each pixel
// lies: a side along a border the colour reaches lies kPastBorder past it. Its top and
// bottom are equal when the picture is clear throughout.
MeshPart pictureHull(const std::uint8_t* rgba, int w, int h);

// Where a picture is solid: in each of up to kMaxSolidBands equal bands of the rows
// that have any, the longest run of texels opaque with all their neighbours in the band's
// first row, narrowed by those of its other rows (the border texels left out, as a page
// may hold other texels beside them); bands of fewer than kMinSolid texels are dropped.
std::vector<SolidRect> pictureSolid(const std::uint8_t* rgba, int w, int h);

}  // namespace e2d::detail
