// Pictures as the renderer sees them: blend functions, meshes, textures, the page index they
// are drawn from and the cache that shares them. The renderer and the director work with
// these; a game meets them through the nodes that show pictures (sprite.hpp).
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "e2d/base.hpp"

namespace e2d {

// The factors of the usual blend equation (result = source x src + destination x dst);
// each renderer maps them onto its own API.
enum class BlendFactor : std::uint32_t {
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
    // For a picture whose pixels are straight alpha (not premultiplied): a sprite drawn
    // so takes its colour straight too.
    static constexpr BlendFunc straight() { return {BlendFactor::SrcAlpha, BlendFactor::OneMinusSrcAlpha}; }
    // What is drawn takes the place of what was there (renderers draw it unblended).
    static constexpr BlendFunc replace() { return {BlendFactor::One, BlendFactor::Zero}; }
};

// A part of a picture's mesh, in picture pixels (top row first): a band of rows from
// `top` to `bottom`, reaching from `topLeft` to `topRight` along its top and from
// `bottomLeft` to `bottomRight` along its bottom; `opaque` when every sample inside it is
// (drawn without blending when nothing fades it). Parts meet corner to corner.
struct MeshPart {
    float top = 0, bottom = 0, topLeft = 0, topRight = 0, bottomLeft = 0, bottomRight = 0;
    bool opaque = false;
    constexpr bool operator==(const MeshPart&) const = default;
};
// The most bands of rows a picture's mesh has; with its opaque middles split off, at most
// three parts a band.
inline constexpr int kMaxMeshBands = 8;

class TextureCache;
class Renderer;
namespace detail {
class PngRows;
// The page index as read (see TextureCache): where each packed picture may be drawn from.
struct PagePlacement {
    std::string page, screen;  // screen: "" for the picture's own file
    Vec2 at;
};
struct PackedPicture {
    int w, h;
    Rect inner;
    std::vector<PagePlacement> in;
};
struct PageIndex {
    std::unordered_map<std::string, PackedPicture> packed;
    std::unordered_map<std::string, std::string> screens;  // of each page
    std::unordered_set<std::string> later;                 // pages marked "later"
    std::unordered_map<std::string, std::vector<MeshPart>> meshes;
};
}  // namespace detail
// What a renderer keeps for one texture (its GPU names): made by the renderer, owned by the
// texture and freed with it. The engine core never looks inside.
class GpuData {
public:
    virtual ~GpuData() = default;
};

// A picture (premultiplied RGBA8) uploaded to GL on first draw. A picture file is read
// for its size when it is loaded and decoded when its pixels are first needed, or earlier
// by TextureCache::prepareAhead, which spreads that work over frames.
//
// A picture packed into texture pages (see TextureCache) keeps its own name and size but
// has no pixels of its own: a page holds the part of it that is not clear, and quads
// showing it are drawn from that page (detail::pictureQuad maps them).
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
    bool isPlaceholder() const { return page_ ? page_->isPlaceholder() : placeholder_; }
    // CPU copy of the pixels (decoding the file now if that has not happened yet); empty
    // for render targets, whose pixels live on the GPU.
    const std::vector<std::uint8_t>& pixels() const {
        if (pending_ || handedOver_) decode();
        return pixels_;
    }
    // Whether the CPU copy can go once the GPU has it: a picture read from a file can be
    // decoded again (a later renderer, pixels() asked for again), anything else cannot.
    bool canDecodeAgain() const { return !path_.empty() && !placeholder_; }
    // The pixels, moved out (decoding them first if need be); pixels() decodes the file
    // again when next asked. Only for a picture that canDecodeAgain().
    std::vector<std::uint8_t> takePixels();
    // For a renderer that uploads a picture file band by band: its rows, decoded as they
    // are read, and no CPU copy kept (pixels() decodes the file again if asked). Null for
    // any other picture, and when the file cannot be opened (pixels() then says why).
    std::unique_ptr<detail::PngRows> openRows();
    bool isDecoded() const { return page_ ? page_->isDecoded() : !pending_ && !choosing_; }
    // The page this picture is drawn from (chosen when first needed; for a packed picture
    // drawn alone, its own file), or null for a texture of its own.
    Texture* page() const;
    // The part of the picture the page stores (picture pixels, top row first; the rest is
    // clear) and where that part's top-left corner lies in the page.
    const Rect& inner() const { return inner_; }
    Vec2 atInPage() const { return at_; }
    // Where the picture shows (see MeshPart): from the asset build's index, or worked out
    // when the picture is decoded on the CPU. Empty: the whole rectangle.
    // A picture not decoded yet is decoded for it (its first draw would decode it anyway).
    const std::vector<MeshPart>& mesh() const;
    // A picture of the given size with no CPU pixels (render textures draw into it).
    static Ptr<Texture> makeTarget(int w, int h, std::string name);
    // A clear coverage picture: two bytes a texel, both the coverage, drawn as
    // premultiplied white (the labels' glyph page). editCoverage gives its pixels to change
    // in place, `rows` tall (rows added at the bottom start clear); the renderer uploads
    // them again when version() changes.
    static Ptr<Texture> makeCoverage(int w, std::string name);
    bool isCoverage() const { return coverage_; }
    std::vector<std::uint8_t>& editCoverage(int rows);
    std::uint32_t version() const { return version_; }
    bool isTarget() const { return target_; }
    // The renderer's data for this texture; null until a renderer first draws it.
    GpuData* gpuData() const { return gpu_.get(); }
    void setGpuData(std::unique_ptr<GpuData> data) { gpu_ = std::move(data); }

private:
    friend class TextureCache;
    Texture() = default;
    void decode() const;
    void setMesh(std::vector<MeshPart> parts) const;
    int w_ = 0, h_ = 0;
    std::string name_;
    mutable Ptr<Texture> page_;
    mutable Vec2 at_;
    Rect inner_;
    mutable std::vector<MeshPart> mesh_;
    mutable bool meshKnown_ = false;  // from the index, or worked out from the pixels
    // While a packed picture's page is still to be chosen: its cache and its entry there.
    mutable TextureCache* choosing_ = nullptr;
    const void* packed_ = nullptr;
    std::string path_;  // the file still to decode
    mutable std::vector<std::uint8_t> pixels_;
    mutable bool pending_ = false;
    mutable bool handedOver_ = false;  // pixels taken by the GPU; decoded again on demand
    mutable bool placeholder_ = false;
    bool ahead_ = false;  // preloaded for a screen to come
    bool target_ = false;
    std::unique_ptr<GpuData> gpu_;
    bool coverage_ = false;
    std::uint32_t version_ = 0;
};

// Pictures by file name, shared. Policy: a picture stays cached while any node uses it;
// after each scene change, pictures no node references any more are freed, and so are
// pages none of whose pictures is used.
//
// The asset folder's "pages.json" (written by the asset build) lists the pictures packed
// into texture pages: {"pages": {page file: {"size": [w, h], "screen"}}, "pictures":
// {file: {"size": [w, h], "inner": [x, y, w, h], "in": [{"page", "at": [x, y]}, ...]}}}.
// Such a picture is drawn from a region of a page; any other is read from its own file.
// A screen has a page of what it shows when it opens (and maybe one of what it shows
// later), so a picture several screens show is in several pages. When its pixels are
// first needed it takes a page of the screen that counts most pictures: those still
// waiting for a page that its pages hold (the screen being made) and those its pages
// serve already; every waiting picture that page holds takes it too. After each scene change the
// pictures still in use choose afresh, so none keeps the page of a screen that has gone.
// A picture may also list its own file as a place ({"page": the picture's file}): a large
// picture one screen draws from its page and others from that file. It takes a page only
// when that page serves already or belongs to the screen counting most, and votes for
// none, so that a screen showing it never loads another screen's page for it.
// Its "meshes": {file: [[top, bottom, topLeft, topRight, bottomLeft, bottomRight, opaque],
// ...]} give each shipped picture's mesh (see MeshPart); a mesh reaching outside its
// picture is said once and not used.
class TextureCache {
public:
    explicit TextureCache(std::string assetDir);
    ~TextureCache();
    // Loads (or returns the cached) picture: its size now, its pixels when first needed.
    // A missing or unreadable file logs one warning naming the file and yields a magenta
    // placeholder of kPlaceholderSize (a file that turns out broken when it is decoded
    // keeps its size and shows magenta).
    Ptr<Texture> get(const std::string& file);
    // Loads a picture ahead of time, for a screen still to come: prepareAhead readies it
    // before it is drawn, and until then a scene change does not free it.
    void preload(const std::string& file);
    // Readies up to `count` loaded pictures nobody drew yet, oldest first: the renderer
    // prepares them (without one, they are decoded). The director calls it once a frame,
    // so pictures made ahead of their screen (while a loading screen or a fade runs) are
    // ready when it opens. A page marked "later" waits until its screen, `shownAlone`, is
    // the only one shown: it holds what that screen shows only after it opens. A picture
    // preloaded for a screen to come (no node shows it yet) waits while a fade (`fading`)
    // shows two screens: the pictures of both are held then, and it would add a third's.
    void prepareAhead(std::size_t count, Renderer* renderer, std::string_view shownAlone, bool fading = false);
    // Bytes of picture pixels held on the CPU now: decoded, not yet handed to a GPU.
    std::size_t cpuBytes() const;
    void purgeUnused();
    std::size_t size() const { return cache_.size(); }

private:
    friend class Texture;
    using Placement = detail::PagePlacement;
    using Packed = detail::PackedPicture;
    Ptr<Texture> load(const std::string& file, const std::string& path);
    std::vector<MeshPart> meshFor(const std::string& file, const Rect& within);
    void choosePage(const Texture& t);
    void readPages();
    std::string dir_;
    std::unordered_map<std::string, std::vector<MeshPart>> meshes_;  // from the index
    std::unordered_map<std::string, Ptr<Texture>> cache_, pages_;
    std::unordered_map<std::string, Packed> packed_;
    std::unordered_map<std::string, std::string> screens_;  // of each page
    std::unordered_set<std::string> later_;                 // pages marked "later"
    bool pagesRead_ = false;
    std::deque<Weak<Texture>> pending_;         // loaded, not readied yet
    std::unordered_set<std::string> reported_;  // failures already logged
};

}  // namespace e2d
