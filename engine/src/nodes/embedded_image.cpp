#include "nodes/embedded_image.hpp"

#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <initializer_list>

namespace e2d::detail {

namespace {
// Big enough for any texture a particle needs (4096 x 4096 RGBA), small enough that a
// hostile stream cannot exhaust memory.
constexpr std::size_t kMaxInflated = std::size_t(64) << 20;
constexpr auto kMaxEdge = std::uint32_t(kMaxPictureEdge);

int base64Value(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}
}  // namespace

std::optional<std::vector<std::uint8_t>> decodeBase64(std::string_view text) {
    std::vector<std::uint8_t> out;
    out.reserve(text.size() / 4 * 3);
    std::uint32_t acc = 0;
    int bits = 0, padding = 0;
    for (char c : text) {
        if (c == ' ' || c == '\n' || c == '\r' || c == '\t') continue;
        if (c == '=') {
            ++padding;
            continue;
        }
        const int v = base64Value(c);
        if (v < 0 || padding > 0) return std::nullopt;  // data after padding is not base64
        acc = (acc << 6) | std::uint32_t(v);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out.push_back(std::uint8_t((acc >> bits) & 0xFF));
        }
    }
    if (padding > 2 || bits >= 6) return std::nullopt;
    return out;
}

std::optional<std::vector<std::uint8_t>> inflateAny(const std::vector<std::uint8_t>& data, std::size_t limit) {
    z_stream s{};
    if (inflateInit2(&s, 15 + 32) != Z_OK) return std::nullopt;
    std::vector<std::uint8_t> out;
    s.next_in = const_cast<Bytef*>(data.data());
    s.avail_in = uInt(data.size());
    int rc = Z_OK;
    std::uint8_t chunk[16384];
    while (rc == Z_OK) {
        s.next_out = chunk;
        s.avail_out = sizeof chunk;
        rc = inflate(&s, Z_NO_FLUSH);
        if (rc != Z_OK && rc != Z_STREAM_END) break;
        out.insert(out.end(), chunk, chunk + (sizeof chunk - s.avail_out));
        if (out.size() > limit) rc = Z_MEM_ERROR;
        else if (rc == Z_OK && s.avail_in == 0 && s.avail_out != 0) rc = Z_DATA_ERROR;  // truncated
    }
    inflateEnd(&s);
    if (rc != Z_STREAM_END) return std::nullopt;
    return out;
}

std::optional<DecodedImage> decodePng(const std::vector<std::uint8_t>& file, std::string& error) {
    png_image img;
    std::memset(&img, 0, sizeof img);
    img.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&img, file.data(), file.size())) {
        error = std::string("not a readable PNG (") + img.message + ")";
        return std::nullopt;
    }
    if (img.width == 0 || img.height == 0 || img.width > kMaxEdge || img.height > kMaxEdge) {
        png_image_free(&img);
        error = "PNG of " + std::to_string(img.width) + "x" + std::to_string(img.height) + " is out of range";
        return std::nullopt;
    }
    img.format = PNG_FORMAT_RGBA;
    DecodedImage out;
    out.width = int(img.width);
    out.height = int(img.height);
    out.rgba.resize(PNG_IMAGE_SIZE(img));
    if (!png_image_finish_read(&img, nullptr, out.rgba.data(), 0, nullptr)) {
        error = std::string("broken PNG data (") + img.message + ")";
        png_image_free(&img);
        return std::nullopt;
    }
    for (std::size_t i = 0; i + 3 < out.rgba.size(); i += 4) {
        const unsigned a = out.rgba[i + 3];
        for (int c = 0; c < 3; ++c) out.rgba[i + c] = std::uint8_t((out.rgba[i + c] * a + 127) / 255);
    }
    return out;
}

std::optional<DecodedImage> decodeEmbeddedImage(std::string_view base64, std::string& error) {
    const auto packed = decodeBase64(base64);
    if (!packed || packed->empty()) {
        error = "textureImageData is not base64";
        return std::nullopt;
    }
    const auto file = inflateAny(*packed, kMaxInflated);
    if (!file) {
        error = "textureImageData does not inflate (not gzip/zlib, truncated or too large)";
        return std::nullopt;
    }
    const auto starts = [&](std::initializer_list<std::uint8_t> magic) {
        return file->size() >= magic.size() && std::equal(magic.begin(), magic.end(), file->begin());
    };
    if (starts({0x49, 0x49, 0x2A, 0x00}) || starts({0x4D, 0x4D, 0x00, 0x2A})) {
        error = "textureImageData holds a TIFF picture; only PNG is supported";
        return std::nullopt;
    }
    if (!starts({0x89, 0x50, 0x4E, 0x47})) {
        error = "textureImageData is not a PNG picture";
        return std::nullopt;
    }
    return decodePng(*file, error);
}

}  // namespace e2d::detail
