// Textures and the picture cache: picture files decoded to premultiplied RGBA8.
#include <png.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include <nlohmann/json.hpp>

#include "e2d/asset_file.hpp"
#include "e2d/director.hpp"
#include "e2d/renderer.hpp"
#include "e2d/texture.hpp"
#include "nodes/embedded_image.hpp"
#include "nodes/page_index.hpp"
#include "nodes/picture_mesh.hpp"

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
    auto image = detail::decodePngFile(path, error);
    if (!image) return false;
    w = image->width;
    h = image->height;
    out = std::move(image->rgba);
    return true;
}

// The picture's size from its header, without decoding it.
bool readPngSize(const std::string& path, int& w, int& h, std::string& error) {
    FileError problem;
    std::FILE* file = openAssetStream(path, kMaxPictureFileBytes, problem);
    if (!file) {
        error = "the file " + problem.what;
        return false;
    }
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    const bool read = png_image_begin_read_from_stdio(&image, file);
    if (read) {
        w = int(image.width);
        h = int(image.height);
    } else {
        error = image.message;
    }
    png_image_free(&image);
    std::fclose(file);
    if (!read) return false;
    if (w <= 0 || h <= 0 || w > detail::kMaxPictureEdge || h > detail::kMaxPictureEdge) {
        error = "a size of " + std::to_string(w) + "x" + std::to_string(h) + " is out of range";
        return false;
    }
    return true;
}

// A whole number of the index within [lo, hi]. A fraction, or a number past any range
// (which nlohmann keeps as a 64-bit or unsigned one), is refused rather than cut to fit.
int indexNumber(const nlohmann::json& v, int lo, int hi, const std::string& what) {
    bool fits = false;
    if (v.is_number_unsigned())
        fits = v.get<std::uint64_t>() >= std::uint64_t(std::max(lo, 0)) && v.get<std::uint64_t>() <= std::uint64_t(hi);
    else if (v.is_number_integer()) fits = v.get<std::int64_t>() >= lo && v.get<std::int64_t>() <= hi;
    if (!fits)
        throw std::out_of_range(what + " is " + v.dump() + ", not a whole number from " + std::to_string(lo) + " to " +
                                std::to_string(hi));
    return v.get<int>();
}

}  // namespace

namespace detail {

PageIndex parsePageIndex(std::string_view text) {
    const auto index = nlohmann::json::parse(text.begin(), text.end());
    const auto& pages = index.at("pages");
    constexpr int edge = kMaxPictureEdge;
    PageIndex out;
    for (const auto& [file, p] : index.at("pictures").items()) {
        const std::string name = "picture \"" + file + "\"";
        const auto& size = p.at("size");
        const int w = indexNumber(size.at(0), 1, edge, name + " width"),
                  h = indexNumber(size.at(1), 1, edge, name + " height");
        const auto& inner = p.at("inner");
        const int ix = indexNumber(inner.at(0), 0, edge, name + " inner x"),
                  iy = indexNumber(inner.at(1), 0, edge, name + " inner y"),
                  iw = indexNumber(inner.at(2), 1, edge, name + " inner width"),
                  ih = indexNumber(inner.at(3), 1, edge, name + " inner height");
        // Each at most the largest edge, so the sums cannot overflow.
        if (ix + iw > w || iy + ih > h) throw std::out_of_range(name + " has a part outside itself");
        PackedPicture entry{w, h, Rect(float(ix), float(iy), float(iw), float(ih)), {}};
        for (const auto& place : p.at("in")) {
            const std::string page = place.at("page").get<std::string>();
            if (page == file) {  // its own file, the whole picture
                entry.in.push_back({page, "", entry.inner.origin});
                continue;
            }
            const std::string where = name + " in page \"" + page + "\"";
            const auto& sheet = pages.at(page);
            const int pw = indexNumber(sheet.at("size").at(0), 1, edge, where + ": the page width"),
                      ph = indexNumber(sheet.at("size").at(1), 1, edge, where + ": the page height");
            const int ax = indexNumber(place.at("at").at(0), 0, edge, where + ": x"),
                      ay = indexNumber(place.at("at").at(1), 0, edge, where + ": y");
            if (ax + iw > pw || ay + ih > ph)
                throw std::out_of_range("picture \"" + file + "\" does not fit page \"" + page + "\"");
            entry.in.push_back({page, sheet.at("screen").get<std::string>(), Vec2(float(ax), float(ay))});
        }
        if (!entry.in.empty()) out.packed.emplace(file, std::move(entry));
    }
    for (const auto& [page, sheet] : pages.items()) {
        out.screens[page] = sheet.at("screen").get<std::string>();
        if (sheet.value("later", false)) out.later.insert(page);
    }
    if (const auto m = index.find("meshes"); m != index.end())
        for (const auto& [file, list] : m->items()) {
            const std::string name = "the mesh of \"" + file + "\"";
            std::vector<MeshPart>& parts = out.meshes[file];
            for (const auto& part : list) {
                if (parts.size() >= 3 * std::size_t(kMaxMeshBands))
                    throw std::out_of_range(name + " has too many parts");
                float v[6];
                for (std::size_t i = 0; i < 6; ++i) v[i] = float(indexNumber(part.at(i), 0, edge, name));
                if (v[0] > v[1] || v[2] > v[3] || v[4] > v[5]) throw std::out_of_range(name + " is out of order");
                parts.push_back({v[0], v[1], v[2], v[3], v[4], v[5], part.at(6).get<bool>()});
            }
        }
    return out;
}

}  // namespace detail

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

Ptr<Texture> Texture::makeCoverage(int w, std::string name) {
    Ptr<Texture> t = fromPixels(w, 0, {}, std::move(name));
    t->coverage_ = true;
    return t;
}

std::vector<std::uint8_t>& Texture::editCoverage(int rows) {
    h_ = rows;
    pixels_.resize(std::size_t(w_) * std::size_t(rows) * 2, 0);
    ++version_;
    return pixels_;
}

Texture::~Texture() = default;

std::vector<std::uint8_t> Texture::takePixels() {
    pixels();
    handedOver_ = true;
    return std::move(pixels_);
}

std::unique_ptr<detail::PngRows> Texture::openRows() {
    if (path_.empty() || placeholder_ || !pixels_.empty()) return nullptr;
    std::string error;
    auto rows = detail::PngRows::open(path_, error);
    if (!rows || rows->width() != w_ || rows->height() != h_) return nullptr;
    pending_ = false;
    handedOver_ = true;
    return rows;
}

const std::vector<MeshPart>& Texture::mesh() const {
    // A packed picture has the index's mesh; a picture on the GPU without its pixels
    // here keeps what it has (none, unless the index gave one).
    if (meshKnown_ || packed_ || target_ || coverage_ || placeholder_) return mesh_;
    if (pending_) decode();  // works the mesh out too
    else if (!handedOver_ && pixels_.size() == std::size_t(w_) * std::size_t(h_) * 4)
        setMesh(detail::pictureMesh(pixels_.data(), w_, h_));
    return mesh_;
}

void Texture::setMesh(std::vector<MeshPart> parts) const {
    mesh_ = std::move(parts);
    meshKnown_ = true;
}

void Texture::decode() const {
    pending_ = false;
    handedOver_ = false;
    int w = 0, h = 0;
    std::string error;
    if (loadPng(path_, w, h, pixels_, error) && w == w_ && h == h_) {
        if (!meshKnown_) setMesh(detail::pictureMesh(pixels_.data(), w_, h_));
        return;
    }
    setMesh({});
    if (error.empty()) error = "its size changed";
    logf("texture: cannot decode picture \"%s\" (%s); it shows as magenta", name_.c_str(), error.c_str());
    pixels_.assign(std::size_t(w_) * std::size_t(h_) * 4, 0);
    for (std::size_t i = 0; i < pixels_.size(); i += 4) {
        pixels_[i] = 255;
        pixels_[i + 2] = 255;
        pixels_[i + 3] = 255;
    }
    placeholder_ = true;
}

Texture* Texture::page() const {
    if (choosing_) choosing_->choosePage(*this);
    return page_.get();
}

TextureCache::TextureCache(std::string assetDir) : dir_(std::move(assetDir)) {}

// Pictures that outlive the cache keep drawing: each gets its page now.
TextureCache::~TextureCache() {
    for (auto& entry : cache_)
        if (entry.second->choosing_) choosePage(*entry.second);
}

// A broken index is one message and no pages: every picture is then read from its own
// file, which the asset build ships beside the pages.
// Read at the first picture asked for, when the director is up to hear a complaint.
void TextureCache::readPages() {
    pagesRead_ = true;
    if (dir_.empty()) return;
    const std::string path = dir_ + "/pages.json";
    FileError problem;
    const auto text = readAssetFile(path, kMaxIndexFileBytes, problem);
    std::string why = "the file " + problem.what;
    if (text) {
        try {
            detail::PageIndex index =
                detail::parsePageIndex(std::string_view(reinterpret_cast<const char*>(text->data()), text->size()));
            packed_ = std::move(index.packed);
            meshes_ = std::move(index.meshes);
            screens_ = std::move(index.screens);
            later_ = std::move(index.later);
            return;
        } catch (const std::exception& e) { why = e.what(); }
    } else if (problem.missing) {
        return;  // an asset folder without pages
    }
    logf("texture: ignoring the page index \"%s\" (%s); pictures are read from their own files", path.c_str(),
         why.c_str());
}

Ptr<Texture> TextureCache::get(const std::string& file) {
    if (auto it = cache_.find(file); it != cache_.end()) return it->second;
    if (!pagesRead_) readPages();
    Ptr<Texture> t;
    if (auto p = packed_.find(file); p != packed_.end()) {
        t = Ptr<Texture>(new Texture);
        t->w_ = p->second.w;
        t->h_ = p->second.h;
        t->name_ = file;
        t->inner_ = p->second.inner;
        t->choosing_ = this;
        t->packed_ = &p->second;
        t->setMesh(meshFor(file, Rect(0, 0, float(t->w_), float(t->h_))));
        pending_.emplace_back(t.get());
    } else {
        t = load(file, (file.empty() || file.front() == '/' || dir_.empty()) ? file : dir_ + "/" + file);
    }
    cache_.emplace(file, t);
    return t;
}

void TextureCache::choosePage(const Texture& t) {
    auto placesOf = [](const Texture& x) -> const std::vector<Placement>& {
        return static_cast<const Packed*>(x.packed_)->in;
    };
    auto placementIn = [&](const Texture& x, const std::string& page) -> const Placement* {
        for (const Placement& p : placesOf(x))
            if (p.page == page) return &p;
        return nullptr;
    };
    auto drawnAlone = [&](const Texture& x) {
        return std::any_of(placesOf(x).begin(), placesOf(x).end(), [](const Placement& p) { return p.screen.empty(); });
    };
    // Each screen counts the pictures its pages serve now and the waiting ones its pages
    // hold; the picture takes its place in a page of the screen that counts most. A
    // picture that may be drawn from its own file does not vote, and takes a page only
    // where that costs no page more: one serving already, or one of the screen that
    // counts most (the screen being made).
    std::unordered_map<std::string, std::size_t> count;
    std::size_t most = 0;
    for (const auto& entry : cache_) {
        const Texture& x = *entry.second;
        if (x.page_) {
            if (auto s = screens_.find(x.page_->name()); s != screens_.end()) most = std::max(most, ++count[s->second]);
        } else if (x.choosing_ && !drawnAlone(x)) {
            std::unordered_set<std::string> seen;
            for (const Placement& p : placesOf(x))
                if (seen.insert(p.screen).second) most = std::max(most, ++count[p.screen]);
        }
    }
    const bool mayBeAlone = drawnAlone(t);
    const Placement* best = nullptr;
    const Placement* alone = nullptr;
    for (const Placement& p : placesOf(t)) {
        if (p.screen.empty()) alone = &p;
        else if (mayBeAlone && !pages_.count(p.page) && (most == 0 || count[p.screen] < most)) continue;
        else if (!best || count[p.screen] > count[best->screen]) best = &p;
    }
    if (!best) best = alone;
    const std::string page = best->page;
    Ptr<Texture>& texture = pages_[page];
    if (!texture) {
        texture = load(page, dir_ + "/" + page);
        texture->setMesh({});  // drawn from by its pictures, each with its own mesh
    }
    auto take = [&](const Texture& x) {
        if (const Placement* at = placementIn(x, page)) {
            x.page_ = texture;
            x.at_ = at->at;
            x.choosing_ = nullptr;
        }
    };
    for (const auto& entry : cache_)
        if (entry.second.get() != &t && entry.second->choosing_) take(*entry.second);
    take(t);
}

// The index's mesh for a picture, if it lies within the picture; one that does not is
// said once and the whole picture is drawn.
std::vector<MeshPart> TextureCache::meshFor(const std::string& file, const Rect& within) {
    const auto m = meshes_.find(file);
    if (m == meshes_.end()) return {};
    for (const MeshPart& p : m->second)
        if (p.top < within.minY() || p.bottom > within.maxY() || std::min(p.topLeft, p.bottomLeft) < within.minX() ||
            std::max(p.topRight, p.bottomRight) > within.maxX()) {
            if (reported_.insert(file + "#mesh").second)
                logf("texture: the mesh of picture \"%s\" reaches outside it; drawing the whole picture", file.c_str());
            return {};
        }
    return m->second;
}

Ptr<Texture> TextureCache::load(const std::string& file, const std::string& path) {
    int w = 0, h = 0;
    std::string error;
    Ptr<Texture> t;
    if (readPngSize(path, w, h, error)) {
        t = Ptr<Texture>(new Texture);
        t->w_ = w;
        t->h_ = h;
        t->name_ = file;
        t->path_ = path;
        t->pending_ = true;
        if (meshes_.count(file)) t->setMesh(meshFor(file, Rect(0, 0, float(w), float(h))));
        pending_.emplace_back(t.get());
    } else {
        if (reported_.insert(file).second)
            logf("texture: cannot load picture \"%s\" (%s); using a %dx%d placeholder", file.c_str(), error.c_str(),
                 Texture::kPlaceholderSize, Texture::kPlaceholderSize);
        t = Texture::fromPixels(Texture::kPlaceholderSize, Texture::kPlaceholderSize, placeholderPixels(), file);
        t->placeholder_ = true;
    }
    return t;
}

void TextureCache::preload(const std::string& file) { get(file)->ahead_ = true; }

void TextureCache::prepareAhead(std::size_t count, Renderer* renderer, std::string_view shownAlone, bool fading) {
    // Pictures that wait keep their place in line (and the line its storage). Choosing a
    // page loads it, which joins the line: hence indices.
    for (std::size_t i = 0; count > 0 && i < pending_.size();) {
        Texture* t = pending_[i].get();
        if (!t || t->isDecoded()) {
            pending_.erase(pending_.begin() + std::ptrdiff_t(i));
            continue;
        }
        if (fading && t->ahead_ && t->referenceCount() == 1) {
            ++i;
            continue;
        }
        // Choosing the page may pick one that is decoded already (on the GPU, even).
        Texture* holder = t->page() ? t->page() : t;
        if (later_.count(holder->name()) && screens_[holder->name()] != shownAlone) {
            ++i;
            continue;
        }
        pending_.erase(pending_.begin() + std::ptrdiff_t(i));
        if (renderer) renderer->prepare(*holder);
        else if (!holder->isDecoded()) holder->pixels();
        --count;
    }
}

std::size_t TextureCache::cpuBytes() const {
    std::size_t bytes = 0;
    for (const auto& entry : cache_) bytes += entry.second->pixels_.size();
    for (const auto& entry : pages_) bytes += entry.second->pixels_.size();
    return bytes;
}

void TextureCache::purgeUnused() {
    // A picture preloaded and not readied yet is for a screen still to come (a loading
    // screen's next, whose fade in has just ended).
    std::erase_if(cache_, [](const auto& entry) {
        const Texture& t = *entry.second;
        return t.referenceCount() == 1 && !(t.ahead_ && !t.isDecoded());
    });
    // Pictures the last screen shared with this one still draw from its page: they choose
    // again, so the page of the screen now running serves them and the old one can go.
    for (const auto& entry : cache_)
        if (entry.second->packed_) {
            entry.second->choosing_ = this;
            entry.second->page_ = nullptr;
        }
    for (const auto& entry : cache_)
        if (entry.second->choosing_) choosePage(*entry.second);
    std::erase_if(pages_, [](const auto& entry) { return entry.second->referenceCount() == 1; });
}

}  // namespace e2d
