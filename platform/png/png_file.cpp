/*
 * Writes and reads whole PNG files through libpng's simplified API, with a png_image on the stack
 * carrying size, format and any error message between calls.
 */
#include "png/png_file.hpp"

#include <png.h>

#include <cstring>

namespace hdk::png {

bool writePng(const std::string& path, int width, int height, const std::uint8_t* rgba, std::string& error,
              RowOrder order) {
    png_image img;
    // libpng requires the struct zeroed and its version set before the first call.
    std::memset(&img, 0, sizeof img);
    img.version = PNG_IMAGE_VERSION;
    img.width = png_uint_32(width);
    img.height = png_uint_32(height);
    img.format = PNG_FORMAT_RGBA;
    // A negative stride makes libpng walk the rows from the last one up.
    const png_int_32 stride = png_int_32(width) * 4 * (order == RowOrder::BottomUp ? -1 : 1);
    // The stride counts bytes here, four a pixel: width 100 gives 400, or -400 bottom up, with
    // rgba still the buffer's start.
    if (!png_image_write_to_file(&img, path.c_str(), 0, rgba, stride, nullptr)) {
        error = "cannot write \"" + path + "\": " + img.message;
        return false;
    }
    return true;
}

bool readPng(const std::string& path, int& width, int& height, std::vector<std::uint8_t>& rgba, std::string& error) {
    png_image img;
    std::memset(&img, 0, sizeof img);
    img.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&img, path.c_str())) {
        error = "cannot read \"" + path + "\": " + img.message;
        return false;
    }
    // Replaces the file's own format, so that finish_read converts to RGBA; PNG_IMAGE_SIZE depends
    // on it, giving 200 bytes for 10 x 5.
    img.format = PNG_FORMAT_RGBA;
    rgba.resize(PNG_IMAGE_SIZE(img));
    if (!png_image_finish_read(&img, nullptr, rgba.data(), 0, nullptr)) {
        error = "cannot decode \"" + path + "\": " + img.message;
        png_image_free(&img);
        return false;
    }
    width = int(img.width);
    height = int(img.height);
    return true;
}

}  // namespace hdk::png
