// Picture decoding: PNG files (every picture the engine loads), and pictures carried
// inside text files as base64 of a gzip- or zlib-compressed PNG, as particle
// descriptions embed their texture.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace e2d::detail {

// Larger pictures are refused (no phone texture is that big, and it bounds memory).
inline constexpr int kMaxPictureEdge = 4096;

struct DecodedImage {
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgba;  // premultiplied, top row first
};

// Standard base64; whitespace is skipped. nullopt on any other character or bad padding.
std::optional<std::vector<std::uint8_t>> decodeBase64(std::string_view text);
// Inflates a gzip or zlib stream (the header is detected); nullopt when corrupt, or when
// the result would exceed `limit` bytes.
std::optional<std::vector<std::uint8_t>> inflateAny(const std::vector<std::uint8_t>& data, std::size_t limit);
// A whole PNG file in memory to premultiplied RGBA8.
std::optional<DecodedImage> decodePng(const std::vector<std::uint8_t>& file, std::string& error);
// base64 -> inflate -> PNG. `error` says which step failed (and names TIFF, which older
// editors embed and we do not read).
std::optional<DecodedImage> decodeEmbeddedImage(std::string_view base64, std::string& error);

}  // namespace e2d::detail
