// Textures and the picture cache: picture files decoded to premultiplied RGBA8.
#include <fstream>
#include <iterator>

#include "e2d/director.hpp"
#include "e2d/sprite.hpp"
#include "nodes/embedded_image.hpp"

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

// Reads a picture file whole and decodes it with the engine's one PNG decoder.
bool loadPng(const std::string& path, int& w, int& h, std::vector<std::uint8_t>& out, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot open the file";
        return false;
    }
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto image = detail::decodePng(bytes, error);
    if (!image) return false;
    w = image->width;
    h = image->height;
    out = std::move(image->rgba);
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
    if (loadPng(path, w, h, px, error)) {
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
