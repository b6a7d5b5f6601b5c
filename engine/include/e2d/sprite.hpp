// Textures and sprites.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "e2d/node.hpp"

namespace e2d {

// The factors of the usual blend equation (result = source x src + destination x dst);
// each renderer maps them onto its own API.
enum class BlendFactor : std::uint8_t {
    Zero,
    One,
    SrcColor,
    OneMinusSrcColor,
    SrcAlpha,
    OneMinusSrcAlpha,
    DstAlpha,
    OneMinusDstAlpha,
    DstColor,
    OneMinusDstColor,
};
struct BlendFunc {
    BlendFactor src = BlendFactor::One;  // premultiplied alpha
    BlendFactor dst = BlendFactor::OneMinusSrcAlpha;
    constexpr bool operator==(const BlendFunc&) const = default;
    static constexpr BlendFunc premultiplied() { return {}; }
    static constexpr BlendFunc additive() { return {BlendFactor::SrcAlpha, BlendFactor::One}; }
    static constexpr BlendFunc erase() { return {BlendFactor::Zero, BlendFactor::OneMinusSrcAlpha}; }
};

// What a renderer keeps for one texture (its GPU names): made by the renderer, owned by the
// texture and freed with it. The engine core never looks inside.
class GpuData {
public:
    virtual ~GpuData() = default;
};

// A picture (premultiplied RGBA8) uploaded to GL on first draw. A picture file is read
// for its size when it is loaded and decoded when its pixels are first needed, or earlier
// by TextureCache::decodePending, which spreads that work over frames.
class Texture : public Ref {
public:
    // Size of a placeholder used for a missing or broken picture.
    static constexpr int kPlaceholderSize = 64;
    static Ptr<Texture> fromPixels(int w, int h, std::vector<std::uint8_t> premultipliedRgba, std::string name);
    ~Texture() override;
    int width() const { return w_; }
    int height() const { return h_; }
    Size size() const { return Size(float(w_), float(h_)); }
    const std::string& name() const { return name_; }
    bool isPlaceholder() const { return placeholder_; }
    // CPU copy of the pixels (decoding the file now if that has not happened yet); empty
    // for render targets, whose pixels live on the GPU.
    const std::vector<std::uint8_t>& pixels() const {
        if (pending_) decode();
        return pixels_;
    }
    bool isDecoded() const { return !pending_; }
    // A picture of the given size with no CPU pixels (render textures draw into it).
    static Ptr<Texture> makeTarget(int w, int h, std::string name);
    bool isTarget() const { return target_; }
    // The renderer's data for this texture; null until a renderer first draws it.
    GpuData* gpuData() const { return gpu_.get(); }
    void setGpuData(std::unique_ptr<GpuData> data) { gpu_ = std::move(data); }

private:
    friend class TextureCache;
    Texture() = default;
    void decode() const;
    int w_ = 0, h_ = 0;
    std::string name_;
    std::string path_;  // the file still to decode
    mutable std::vector<std::uint8_t> pixels_;
    mutable bool pending_ = false;
    mutable bool placeholder_ = false;
    bool target_ = false;
    std::unique_ptr<GpuData> gpu_;
};

// Pictures by file name, shared. Policy: a picture stays cached while any node uses it;
// after each scene change, pictures no node references any more are freed.
class TextureCache {
public:
    explicit TextureCache(std::string assetDir);
    ~TextureCache();
    // Loads (or returns the cached) picture: its size now, its pixels when first needed.
    // A missing or unreadable file logs one warning naming the file and yields a magenta
    // placeholder of kPlaceholderSize (a file that turns out broken when it is decoded
    // keeps its size and shows magenta).
    Ptr<Texture> get(const std::string& file);
    // Loads a picture ahead of time; decodePending decodes it before it is drawn.
    void preload(const std::string& file) { get(file); }
    // Decodes up to `count` loaded pictures whose pixels nobody needed yet, oldest first.
    // The director calls it once a frame, so pictures made ahead of their screen (while a
    // loading screen runs) are ready when it opens.
    void decodePending(std::size_t count);
    void purgeUnused();
    std::size_t size() const { return cache_.size(); }

private:
    std::string dir_;
    std::unordered_map<std::string, Ptr<Texture>> cache_;
    std::deque<Weak<Texture>> pending_;         // loaded, not decoded yet
    std::unordered_set<std::string> reported_;  // failures already logged
};

class Sprite : public Node {
public:
    // From a picture file in the asset folder.
    static Ptr<Sprite> create(const std::string& file);
    static Ptr<Sprite> createWithTexture(Ptr<Texture> t);
    // Changes the picture by file name; the content size follows the new picture.
    void setTexture(const std::string& file);
    void setTexture(Ptr<Texture> t);
    Texture* texture() const { return texture_.get(); }
    const std::string& file() const { return file_; }
    void setBlendFunc(BlendFunc b) { blend_ = b; }
    BlendFunc blendFunc() const { return blend_; }
    // Picture rows are top row first (v = 0 at the top); render targets hold theirs bottom
    // row first, so sprites showing them are flipped.
    void setFlippedY(bool f) { flipY_ = f; }
    void setColor(Color4B c) { color_ = c; }  // multiplied with the picture (alpha unused)
    Color4B color() const { return color_; }

    void draw(Renderer& r, const Affine& nodeToWorld) override;
    const char* typeName() const override { return "Sprite"; }
    void dump(nlohmann::json& out) const override;

protected:
    Sprite();
    Ptr<Texture> texture_;
    std::string file_;
    BlendFunc blend_;
    Color4B color_;
    bool flipY_ = false;
};

}  // namespace e2d
