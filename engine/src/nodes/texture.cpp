// Textures and the picture cache: PNG decoding (libpng) to premultiplied RGBA8.
#include <png.h>

#include <cstring>

#include "e2d/director.hpp"
#include "e2d/sprite.hpp"

namespace e2d {

namespace {

std::vector<std::uint8_t> placeholderPixels() {
    const int n = Texture::kPlaceholderSize;
    std::vector<std::uint8_t> px(std::size_t(n) * std::size_t(n) * 4);
    for (std::size_t i = 0; i < px.size(); i += 4) {
        px[i] = 255;
        px[i + 1] = 0;
        px[i + 2] = 255;
        px[i + 3] = 255;
    }
    return px;
}

// Decodes any PNG (palette, grey, 16-bit, with or without alpha) to premultiplied RGBA8.
bool decodePng(const std::string& path, int& w, int& h, std::vector<std::uint8_t>& out, std::string& error) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) {
        error = image.message;
        png_image_free(&image);
        return false;
    }
    image.format = PNG_FORMAT_RGBA;
    out.assign(PNG_IMAGE_SIZE(image), 0);
    if (!png_image_finish_read(&image, nullptr, out.data(), 0, nullptr)) {
        error = image.message;
        png_image_free(&image);
        return false;
    }
    w = int(image.width);
    h = int(image.height);
    for (std::size_t i = 0; i < out.size(); i += 4) {
        const unsigned a = out[i + 3];
        if (a == 255) continue;
        out[i] = std::uint8_t((out[i] * a + 127) / 255);
        out[i + 1] = std::uint8_t((out[i + 1] * a + 127) / 255);
        out[i + 2] = std::uint8_t((out[i + 2] * a + 127) / 255);
    }
    return true;
}

}  // namespace

Ptr<Texture> Texture::fromPixels(int w, int h, std::vector<std::uint8_t> premultipliedRgba, std::string name) {
    Ptr<Texture> t(new Texture);
    t->w_ = w;
    t->h_ = h;
    t->pixels_ = std::move(premultipliedRgba);
    t->name_ = std::move(name);
    return t;
}

Ptr<Texture> Texture::makeTarget(int w, int h, std::string name) {
    Ptr<Texture> t(new Texture);
    t->w_ = w;
    t->h_ = h;
    t->name_ = std::move(name);
    t->target_ = true;
    return t;
}

Texture::~Texture() = default;

TextureCache::TextureCache(std::string assetDir) : dir_(std::move(assetDir)) {}

TextureCache::~TextureCache() = default;

Ptr<Texture> TextureCache::get(const std::string& file) {
    if (auto it = cache_.find(file); it != cache_.end()) return it->second;
    const std::string path = (file.empty() || file.front() == '/' || dir_.empty()) ? file : dir_ + "/" + file;
    int w = 0, h = 0;
    std::vector<std::uint8_t> px;
    std::string error;
    Ptr<Texture> t;
    if (decodePng(path, w, h, px, error)) {
        t = Texture::fromPixels(w, h, std::move(px), file);
    } else {
        if (reported_.insert(file).second)
            logf("texture: cannot load picture \"%s\" (%s); using a %dx%d placeholder", file.c_str(), error.c_str(),
                 Texture::kPlaceholderSize, Texture::kPlaceholderSize);
        t = Texture::fromPixels(Texture::kPlaceholderSize, Texture::kPlaceholderSize, placeholderPixels(), file);
        t->placeholder_ = true;
    }
    cache_.emplace(file, t);
    return t;
}

void TextureCache::purgeUnused() {
    std::erase_if(cache_, [](const auto& entry) { return entry.second->referenceCount() == 1; });
}

}  // namespace e2d
