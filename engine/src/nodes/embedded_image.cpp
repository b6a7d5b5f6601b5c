/*
 * Turns PNG data into premultiplied RGBA8 pixels, whether it comes from memory, from disk or as
 * compressed base64 text. The embedded path chains decodeBase64, inflateAny and decodePng, each
 * step feeding the next, and the first failure ends it with a message. PngRows streams instead:
 * open reads the header through start, then read hands out bands and advances next_ until the last
 * row. Layouts the row path does not convert go through decodePngFile and are served from whole_.
 * Errors raised by libpng on the row path arrive by longjmp, so a live setjmp frame must surround
 * the decoding calls.
 */
#include "nodes/embedded_image.hpp"

#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <csetjmp>
#include <cstring>
#include <initializer_list>

#include "e2d/asset_file.hpp"

namespace e2d::detail {

namespace {
// Big enough for any texture a particle needs (4096 x 4096 RGBA), small enough that a
// hostile stream cannot exhaust memory.
constexpr std::size_t kMaxInflated = std::size_t(64) << 20;
constexpr auto kMaxEdge = std::uint32_t(kMaxPictureEdge);

// Gives -1 for '=' and whitespace too, so decodeBase64 has to deal with those before it calls
// this.
int base64Value(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

// Adding 127 makes the integer division round to nearest: 200 at alpha 128 is (25600 + 127) / 255
// = 100. Alpha 255 leaves a colour unchanged and alpha 0 clears it.
void premultiply(std::uint8_t* rgba, std::size_t bytes) {
    for (std::size_t i = 0; i + 3 < bytes; i += 4) {
        const unsigned a = rgba[i + 3];
        for (int c = 0; c < 3; ++c) rgba[i + c] = std::uint8_t((rgba[i + c] * a + 127) / 255);
    }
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
        // Six bits enter at the low end and a byte leaves as soon as eight are pending. For
        // "TWE=", T and W (19, 22) give 12 bits, so 77 goes out and 4 bits stay; E (4) makes 10,
        // so 97 goes out and 2 stay. Bits already used drift off the top of the unsigned value
        // harmlessly.
        acc = (acc << 6) | std::uint32_t(v);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out.push_back(std::uint8_t((acc >> bits) & 0xFF));
        }
    }
    // A last group of two or three characters leaves 4 or 2 spare bits; 6 means a lone character,
    // which cannot make a byte.
    if (padding > 2 || bits >= 6) return std::nullopt;
    return out;
}

std::optional<std::vector<std::uint8_t>> inflateAny(const std::vector<std::uint8_t>& data, std::size_t limit) {
    z_stream s{};
    // 15 is the largest window, and adding 32 makes zlib detect a gzip or zlib header by itself.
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
        // Checked after the append, so the buffer may pass the limit by up to one chunk before the
        // stream is refused, even if it had just ended. Exhausted input counts as truncation only
        // when the chunk was not filled; a full chunk may mean zlib still has output waiting.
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
    // Tested before the pixel buffer is sized, which caps it at 4096 x 4096 x 4 bytes. The image
    // must be freed here because the finishing read that would release it is not reached.
    if (img.width == 0 || img.height == 0 || img.width > kMaxEdge || img.height > kMaxEdge) {
        png_image_free(&img);
        error = "PNG of " + std::to_string(img.width) + "x" + std::to_string(img.height) + " is out of range";
        return std::nullopt;
    }
    // Must be set before PNG_IMAGE_SIZE, which computes the buffer size from it. This format has
    // straight alpha, hence the premultiply at the end.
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
    premultiply(out.rgba.data(), out.rgba.size());
    return out;
}

std::optional<DecodedImage> decodePngFile(const std::string& path, std::string& error) {
    FileError problem;
    const auto bytes = readAssetFile(path, kMaxPictureFileBytes, problem);
    if (!bytes) {
        error = "the file " + problem.what;
        return std::nullopt;
    }
    return decodePng(*bytes, error);
}

// ---- row by row ---------------------------------------------------------------------------

void PngRows::onError(png_structp png, const char* message) {
    auto* self = static_cast<PngRows*>(png_get_error_ptr(png));
    std::snprintf(self->message_, sizeof self->message_, "%s", message);
    // Does not return: control lands in the setjmp armed last, in start or readRaw, which then
    // returns false with message_ filled.
    png_longjmp(png, 1);
}

namespace {
void ignoreWarning(png_structp, const char*) {}

// libpng reports errors by longjmp: these two frames hold nothing that needs destroying.
bool readRaw(png_structp png, std::uint8_t* out, std::size_t stride, int count) {
    // Armed anew on each call, since a jump into a frame that has already returned is undefined.
    if (setjmp(png_jmpbuf(png))) return false;
    for (int i = 0; i < count; ++i) png_read_row(png, out + std::size_t(i) * stride, nullptr);
    return true;
}
}  // namespace

// Reads the header and sets the transforms to RGBA8; false (message_ set) on a broken
// header. Leaves wholeDecode_ set for files the row path does not cover.
bool PngRows::start() {
    if (setjmp(png_jmpbuf(png_))) return false;
    png_init_io(png_, file_);
    png_read_info(png_, info_);
    png_uint_32 w = 0, h = 0;
    int depth = 0, type = 0, interlace = 0;
    png_get_IHDR(png_, info_, &w, &h, &depth, &type, &interlace, nullptr, nullptr);
    if (w == 0 || h == 0 || w > kMaxEdge || h > kMaxEdge) {
        std::snprintf(message_, sizeof message_, "PNG of %ux%u is out of range", unsigned(w), unsigned(h));
        return false;
    }
    w_ = int(w);
    h_ = int(h);
    // The whole decode turns other gammas into sRGB, which the rows would not.
    const bool colourManaged = !png_get_valid(png_, info_, PNG_INFO_sRGB) &&
                               png_get_valid(png_, info_, PNG_INFO_gAMA | PNG_INFO_iCCP | PNG_INFO_cHRM) != 0;
    const bool plain = type == PNG_COLOR_TYPE_RGB_ALPHA || type == PNG_COLOR_TYPE_RGB || type == PNG_COLOR_TYPE_PALETTE;
    // Palette pictures of any depth stay on the row path because the expansion below brings them
    // to 8 bits.
    if (colourManaged || !plain || interlace != PNG_INTERLACE_NONE || (depth != 8 && type != PNG_COLOR_TYPE_PALETTE)) {
        wholeDecode_ = true;
        return true;
    }
    if (type == PNG_COLOR_TYPE_PALETTE) png_set_expand(png_);
    // Transparency from tRNS becomes the alpha channel; otherwise pixels without alpha get an
    // opaque 0xff byte, so each pixel takes four bytes either way.
    if (png_get_valid(png_, info_, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(png_);
    else if (type != PNG_COLOR_TYPE_RGB_ALPHA) png_set_filler(png_, 0xff, PNG_FILLER_AFTER);
    // Applies the transforms to the info, so that the row size checked next is the output size:
    // 400 bytes for a width of 100.
    png_read_update_info(png_, info_);
    if (png_get_rowbytes(png_, info_) != std::size_t(w_) * 4) {
        wholeDecode_ = true;  // a layout the transforms did not bring to RGBA8
        return true;
    }
    return true;
}

std::unique_ptr<PngRows> PngRows::open(const std::string& path, std::string& error) {
    std::unique_ptr<PngRows> r(new PngRows);
    FileError problem;
    r->file_ = openAssetStream(path, kMaxPictureFileBytes, problem);
    if (!r->file_) {
        error = "the file " + problem.what;
        return nullptr;
    }
    r->png_ = png_create_read_struct(PNG_LIBPNG_VER_STRING, r.get(), onError, ignoreWarning);
    if (r->png_) r->info_ = png_create_info_struct(r->png_);
    // Covers both creations, as info_ stays null when png_ could not be made. The early returns
    // clean up through the destructor.
    if (!r->info_) {
        error = "out of memory for the PNG decoder";
        return nullptr;
    }
    if (!r->start()) {
        error = std::string("not a readable PNG (") + r->message_ + ")";
        return nullptr;
    }
    if (!r->wholeDecode_) return r;
    // Releases the row decoder and its stream before the path is read again from the start.
    r->close();
    auto image = decodePngFile(path, error);
    if (!image) return nullptr;
    r->w_ = image->width;
    r->h_ = image->height;
    r->whole_ = std::move(image->rgba);
    return r;
}

PngRows::~PngRows() { close(); }

// Can be called repeatedly: each pointer is nulled once released, so the destructor may follow an
// earlier close.
void PngRows::close() {
    if (png_) png_destroy_read_struct(&png_, info_ ? &info_ : nullptr, nullptr);
    png_ = nullptr;
    info_ = nullptr;
    if (file_) std::fclose(file_);
    file_ = nullptr;
}

bool PngRows::read(std::uint8_t* out, int count, std::string& error) {
    // A request beyond the remaining rows is shortened and a negative one becomes zero, so callers
    // should work out the band from rowsLeft() first.
    count = std::clamp(count, 0, rowsLeft());
    const std::size_t stride = std::size_t(w_) * 4, bytes = stride * std::size_t(count);
    if (wholeDecode_) {
        std::memcpy(out, whole_.data() + stride * std::size_t(next_), bytes);
    } else {
        if (!png_) {
            error = "the rows before were broken";
            return false;
        }
        if (!readRaw(png_, out, stride, count)) {
            error = std::string("broken PNG data (") + message_ + ")";
            close();
            return false;
        }
        // Only streamed rows need this; those in whole_ were premultiplied by decodePng, and doing
        // it twice would darken them.
        premultiply(out, bytes);
    }
    next_ += count;
    if (next_ == h_) {
        close();
        // Swapping with an empty vector gives the memory back, where clear() would keep the
        // capacity.
        std::vector<std::uint8_t>().swap(whole_);
    }
    return true;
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
    // Looked for before the PNG test only to give a more precise error.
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
