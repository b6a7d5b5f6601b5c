// Picture decoding: PNG files (every picture the engine loads), and pictures carried
// inside text files as base64 of a gzip- or zlib-compressed PNG, as particle
// descriptions embed their texture.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct png_struct_def;  // libpng's decoder state
struct png_info_def;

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
// The same for a PNG file on disk.
std::optional<DecodedImage> decodePngFile(const std::string& path, std::string& error);
// A PNG file decoded a band of rows at a time, so that a picture can reach the GPU with
// no whole decoded copy of it in memory. Rows come out as decodePng gives them. Files the
// row-by-row path does not cover (interlaced, grey, 16-bit, gamma or colour-profile
// chunks) are decoded whole when opened and handed out from that copy.
class PngRows {
public:
    // Null, with `error` set, when the file cannot be opened or its header is unusable.
    static std::unique_ptr<PngRows> open(const std::string& path, std::string& error);
    ~PngRows();
    PngRows(const PngRows&) = delete;
    PngRows& operator=(const PngRows&) = delete;
    int width() const { return w_; }
    int height() const { return h_; }
    int rowsLeft() const { return h_ - next_; }
    bool decodedWhole() const { return wholeDecode_; }  // the fallback: a whole copy is held
    // The next `count` rows (at most rowsLeft()) into `out`, width() * 4 bytes each.
    // False when the data turns out broken (`error` says how); then nothing more is read.
    bool read(std::uint8_t* out, int count, std::string& error);

private:
    PngRows() = default;
    bool start();
    void close();
    static void onError(png_struct_def* png, const char* message);
    std::FILE* file_ = nullptr;
    png_struct_def* png_ = nullptr;
    png_info_def* info_ = nullptr;
    std::vector<std::uint8_t> whole_;  // the fallback's decoded copy
    int w_ = 0, h_ = 0, next_ = 0;
    bool wholeDecode_ = false;
    char message_[256] = {};
};

// base64 -> inflate -> PNG. `error` says which step failed (and names TIFF, which older
// editors embed and we do not read).
std::optional<DecodedImage> decodeEmbeddedImage(std::string_view base64, std::string& error);

}  // namespace e2d::detail
