// Labels: one line of TrueType text, its glyphs rendered with FreeType into a shared glyph page.
#include "e2d/label.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <unordered_map>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <nlohmann/json.hpp>

#include "core/json_number.hpp"
#include "e2d/asset_file.hpp"
#include "e2d/debug.hpp"
#include "e2d/director.hpp"
#include "e2d/renderer.hpp"
#include "nodes/quad_util.hpp"

namespace e2d {

namespace {

// Beyond these a label is a mistake, not a text: keep its texture bounded.
constexpr float kMaxFontSize = 512;
constexpr int kMaxTextureEdge = 4096;

// FreeType and the faces opened so far (by full path; a face that failed stays null so
// it is reported once in a run).
class FontLibrary {
public:
    FontLibrary() {
        if (FT_Init_FreeType(&lib_) != 0) {
            lib_ = nullptr;
            log("Label: FreeType could not be initialised; labels draw nothing");
        }
    }
    ~FontLibrary() {
        for (auto& [path, face] : faces_)
            if (face.face) FT_Done_Face(face.face);
        if (lib_) FT_Done_FreeType(lib_);
    }
    FontLibrary(const FontLibrary&) = delete;
    FontLibrary& operator=(const FontLibrary&) = delete;

    // Read through the asset reader, and the face made from those bytes (FreeType reads
    // them for as long as the face lives).
    FT_Face face(const std::string& path) {
        auto it = faces_.find(path);
        if (it != faces_.end()) return it->second.face;
        Face& made = faces_[path];
        FileError problem;
        auto bytes = readAssetFile(path, kMaxFontFileBytes, problem);
        std::string why;
        if (!lib_) {
            why = "no FreeType";
        } else if (!bytes) {
            why = "the file " + problem.what;
        } else if (FT_New_Memory_Face(lib_, bytes->data(), FT_Long(bytes->size()), 0, &made.face) != 0) {
            made.face = nullptr;
            why = "not a font FreeType reads";
        } else if (!FT_IS_SCALABLE(made.face)) {
            FT_Done_Face(made.face);
            made.face = nullptr;
            why = "not a scalable font";
        } else {
            made.bytes = std::move(*bytes);
            return made.face;
        }
        logf("Label: cannot read the font file \"%s\" (%s); labels in it draw nothing", path.c_str(), why.c_str());
        return nullptr;
    }

private:
    struct Face {
        FT_Face face = nullptr;
        std::vector<std::uint8_t> bytes;
    };
    FT_Library lib_ = nullptr;
    std::map<std::string, Face> faces_;
};

// What this file learns of fonts in a run: the faces opened and the warnings given.
struct FontMemory {
    FontLibrary library;
    std::set<std::string> warned;
};
FontMemory& fontMemory();

std::string trim(const std::string& s) {
    const auto b = s.find_first_not_of(" \t\r");
    if (b == std::string::npos) return {};
    return s.substr(b, s.find_last_not_of(" \t\r") - b + 1);
}

struct FontAliases {
    std::map<std::string, std::string> byName;
    std::string defaultFont;  // the first alias target
};

// "fonts.txt": one "Name = File" per line; '#' starts a comment line. One that is there
// but cannot be read is said, once per folder.
FontAliases readAliases(const std::string& path) {
    FontAliases out;
    FileError problem;
    const auto text = readAssetFile(path, kMaxIndexFileBytes, problem);
    if (!text) {
        if (!problem.missing && fontMemory().warned.insert("list\n" + path).second)
            logf("Label: ignoring the font list \"%s\" (the file %s)", path.c_str(), problem.what.c_str());
        return out;
    }
    std::istringstream in(std::string(text->begin(), text->end()));
    std::string line;
    while (std::getline(in, line)) {
        line = trim(line);
        if (line.empty() || line[0] == '#') continue;
        const auto eq = line.find('=');
        if (eq == std::string::npos) continue;
        const std::string name = trim(line.substr(0, eq)), file = trim(line.substr(eq + 1));
        if (name.empty() || file.empty()) continue;
        if (out.defaultFont.empty()) out.defaultFont = file;
        out.byName.emplace(name, file);
    }
    return out;
}

// How `path` falls short of a font file: "" when it is a regular file.
std::string shortOfAFile(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        const int err = errno;
        if (err != ENOENT) return std::string("cannot be looked at (") + std::strerror(err) + ")";
        return ::lstat(path.c_str(), &st) == 0 ? "is a link to nothing" : "is not in the asset folder";
    }
    return S_ISREG(st.st_mode) ? "" : "is " + kindOfFile(st.st_mode);
}

bool isFile(const std::string& path) { return shortOfAFile(path).empty(); }

// Full path of the font to use for `name`, or "" when there is none. Warns once per
// asset folder and missing name.
std::string resolveFont(const std::string& name) {
    Director& d = director();
    const std::string why = name.empty() ? "is not in the asset folder" : shortOfAFile(d.assetPath(name));
    if (why.empty()) return d.assetPath(name);
    const FontAliases aliases = readAliases(d.assetPath("fonts.txt"));
    if (auto it = aliases.byName.find(name); it != aliases.byName.end() && isFile(d.assetPath(it->second)))
        return d.assetPath(it->second);
    const bool haveDefault = !aliases.defaultFont.empty() && isFile(d.assetPath(aliases.defaultFont));
    if (fontMemory().warned.insert("font\n" + d.assetDir() + '\n' + name).second) {
        if (haveDefault)
            logf("Label: font \"%s\" %s; using the default font \"%s\"", name.c_str(), why.c_str(),
                 aliases.defaultFont.c_str());
        else
            logf("Label: font \"%s\" %s and there is no default font in fonts.txt; the label draws nothing",
                 name.c_str(), why.c_str());
    }
    return haveDefault ? d.assetPath(aliases.defaultFont) : std::string();
}

// UTF-8 to code points; a broken sequence reads as U+FFFD.
std::u32string decodeUtf8(const std::string& s) {
    std::u32string out;
    for (std::size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        int extra = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
        char32_t cp = extra == 0 ? c : extra == 1 ? (c & 0x1F) : extra == 2 ? (c & 0x0F) : (c & 0x07);
        bool ok = extra >= 0;
        for (int k = 1; ok && k <= extra; ++k) {
            if (i + std::size_t(k) >= s.size()) {
                ok = false;
                break;
            }
            const auto cc = static_cast<unsigned char>(s[i + std::size_t(k)]);
            if ((cc >> 6) != 2) {
                ok = false;
                break;
            }
            cp = (cp << 6) | (cc & 0x3F);
        }
        if (!ok) {
            out.push_back(U'\uFFFD');
            ++i;
            continue;
        }
        out.push_back(cp);
        i += std::size_t(extra) + 1;
    }
    return out;
}

// A line laid out in font units (unscaled), so measuring does not depend on hinting.
struct LineLayout {
    struct Glyph {
        FT_UInt index;
        double penX;
    };
    std::vector<Glyph> glyphs;
    double advance = 0, inkLeft = 0, inkRight = 0;
    double inkTop = 0, inkBottom = 0;  // above / below the baseline (y up)
    bool anyInk = false;
};

LineLayout layoutLine(FT_Face face, const std::u32string& text) {
    LineLayout line;
    FT_UInt prev = 0;
    double pen = 0;
    for (char32_t cp : text) {
        const FT_UInt index = FT_Get_Char_Index(face, FT_ULong(cp));
        if (prev && FT_HAS_KERNING(face)) {
            FT_Vector k{};
            if (FT_Get_Kerning(face, prev, index, FT_KERNING_UNSCALED, &k) == 0) pen += double(k.x);
        }
        if (FT_Load_Glyph(face, index, FT_LOAD_NO_SCALE) != 0) continue;
        const FT_Glyph_Metrics& m = face->glyph->metrics;
        if (m.width > 0 && m.height > 0) {
            const double l = pen + double(m.horiBearingX), r = l + double(m.width);
            const double t = double(m.horiBearingY), b = t - double(m.height);
            line.inkLeft = line.anyInk ? std::min(line.inkLeft, l) : l;
            line.inkRight = line.anyInk ? std::max(line.inkRight, r) : r;
            line.inkTop = line.anyInk ? std::max(line.inkTop, t) : t;
            line.inkBottom = line.anyInk ? std::min(line.inkBottom, b) : b;
            line.anyInk = true;
        }
        line.glyphs.push_back({index, pen});
        pen += double(m.horiAdvance);
        prev = index;
    }
    line.advance = pen;
    return line;
}

// The glyph page: every glyph a label shows, rendered once at the size and sub-pixel
// offset it is drawn at, so all labels draw from one texture and each glyph's pixels are
// those its own rendering gives. Each glyph keeps a clear texel all round, which its quad
// covers too, so filtering at the bitmap's edge samples what it did in a texture of the
// whole line.
// The page grows a shelf at a time; a layout that would take it past kSoftRows starts a
// fresh page instead (labels laid out before keep the old one until they change), unless
// the page was empty when that layout began. A page no label uses any more is freed.
class GlyphPage {
public:
    struct Glyph {
        int x = 0, y = 0, w = 0, h = 0;  // in the page, rows top down
        int left = 0, top = 0;           // the bitmap's offset from the pen (FreeType's)
    };
    static constexpr int kWidth = 1024, kSoftRows = 96, kMaxRows = 2048, kStep = 32;

    // Sides of a glyph the label's box cuts (texels cut away; `at` when the box edge meets
    // the bitmap, whose texel there then repeats outwards as at the edge of a texture of
    // the box).
    struct Cut {
        int left = 0, top = 0, right = 0, bottom = 0;
        bool atLeft = false, atTop = false, atRight = false, atBottom = false;
        bool operator==(const Cut&) const = default;
    };

    // The page, kept while a label uses it; a fresh one (its glyphs forgotten) once none
    // does. A layout holds it from beginLayout on.
    Ptr<Texture> beginLayout() {
        Ptr<Texture> held(texture_.get());
        if (!held) {
            held = Texture::makeCoverage(kWidth, "glyph page");
            texture_ = held;
            glyphs_.clear();
            shelves_.clear();
        }
        emptyAtLayout_ = glyphs_.empty();
        return held;
    }
    // The glyph `index` of `face` (sized for `size26` already), shifted right by dx/64 and
    // down by dy/64 of a pixel; null when it has no ink. Sets `startedOver` when the page
    // had to start afresh: what this layout placed before is then gone.
    const Glyph* get(FT_Face face, FT_UInt index, long size26, int dx, int dy, bool& startedOver) {
        const Key key{face, index, size26, dx, dy, {}};
        if (auto it = glyphs_.find(key); it != glyphs_.end()) return it->second.w > 0 ? &it->second : nullptr;
        Glyph g;
        FT_GlyphSlot slot = face->glyph;
        const bool rendered = FT_Load_Glyph(face, index, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) == 0 &&
                              slot->format == FT_GLYPH_FORMAT_OUTLINE &&
                              (FT_Outline_Translate(&slot->outline, FT_Pos(dx), FT_Pos(-dy)),
                               FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) == 0);
        const FT_Bitmap& bm = slot->bitmap;
        if (!rendered || bm.pixel_mode != FT_PIXEL_MODE_GRAY || bm.pitch <= 0 || bm.width == 0 || bm.rows == 0 ||
            int(bm.width) > kWidth - 2 || int(bm.rows) > kMaxRows - 2) {
            glyphs_.emplace(key, g);  // no ink: remembered as such
            return nullptr;
        }
        g.w = int(bm.width);
        g.h = int(bm.rows);
        g.left = slot->bitmap_left;
        g.top = slot->bitmap_top;
        if (!place(g)) {
            if (!emptyAtLayout_) startOver(), startedOver = true;
            return nullptr;
        }
        std::vector<std::uint8_t>& px = page().editCoverage(page().height());
        for (int r = 0; r < g.h; ++r) {
            const unsigned char* src = bm.buffer + std::size_t(r) * std::size_t(bm.pitch);
            std::uint8_t* dst = &px[(std::size_t(g.y + r) * std::size_t(kWidth) + std::size_t(g.x)) * 2];
            for (int c = 0; c < g.w; ++c) dst[2 * c] = dst[2 * c + 1] = src[c];
        }
        return &glyphs_.emplace(key, g).first->second;
    }

    // The same glyph cut by the box as `cut` says (`whole` is what get gave for it).
    const Glyph* cut(const Glyph& whole, FT_Face face, FT_UInt index, long size26, int dx, int dy, const Cut& cut,
                     bool& startedOver) {
        const Key key{face, index, size26, dx, dy, cut};
        if (auto it = glyphs_.find(key); it != glyphs_.end()) return it->second.w > 0 ? &it->second : nullptr;
        Glyph g;
        g.w = whole.w - cut.left - cut.right;
        g.h = whole.h - cut.top - cut.bottom;
        g.left = whole.left + cut.left;
        g.top = whole.top - cut.top;
        if (g.w <= 0 || g.h <= 0) {
            glyphs_.emplace(key, g);
            return nullptr;
        }
        const std::vector<std::uint8_t>& from = page().pixels();
        std::vector<std::uint8_t> tile(std::size_t(g.w) * std::size_t(g.h));
        for (int r = 0; r < g.h; ++r) {
            const std::size_t row = std::size_t(whole.y + cut.top + r) * std::size_t(kWidth);
            for (int c = 0; c < g.w; ++c)
                tile[std::size_t(r * g.w + c)] = from[(row + std::size_t(whole.x + cut.left + c)) * 2];
        }
        if (!place(g)) {
            if (!emptyAtLayout_) startOver(), startedOver = true;
            return nullptr;
        }
        std::vector<std::uint8_t>& px = page().editCoverage(page().height());
        auto set = [&](int x, int y, std::uint8_t v) {
            px[(std::size_t(y) * std::size_t(kWidth) + std::size_t(x)) * 2] = v;
            px[(std::size_t(y) * std::size_t(kWidth) + std::size_t(x)) * 2 + 1] = v;
        };
        // The tile, and its edge texels repeated into the clear border where the box cuts.
        for (int r = -1; r <= g.h; ++r)
            for (int c = -1; c <= g.w; ++c) {
                const bool inside = r >= 0 && r < g.h && c >= 0 && c < g.w;
                const bool repeated = (c < 0 && cut.atLeft) || (c == g.w && cut.atRight) || (r < 0 && cut.atTop) ||
                                      (r == g.h && cut.atBottom);
                const bool clear = (c < 0 && !cut.atLeft) || (c == g.w && !cut.atRight) || (r < 0 && !cut.atTop) ||
                                   (r == g.h && !cut.atBottom);
                if (!inside && (!repeated || clear)) continue;
                const int cr = std::clamp(r, 0, g.h - 1), cc = std::clamp(c, 0, g.w - 1);
                set(g.x + c, g.y + r, tile[std::size_t(cr * g.w + cc)]);
            }
        return &glyphs_.emplace(key, g).first->second;
    }

    // Forgets every glyph; labels still holding the old page keep it.
    void startOver() {
        texture_ = Weak<Texture>();
        glyphs_.clear();
        shelves_.clear();
    }

private:
    struct Key {
        FT_Face face;
        FT_UInt index;
        long size26;
        int dx, dy;
        Cut cut;
        bool operator==(const Key&) const = default;
    };
    struct KeyHash {
        std::size_t operator()(const Key& k) const {
            std::size_t h = std::hash<const void*>()(k.face);
            const Cut& c = k.cut;
            for (long v :
                 {long(k.index), k.size26, long(k.dx), long(k.dy), long(c.left), long(c.top), long(c.right),
                  long(c.bottom), long(c.atLeft) | long(c.atTop) << 1 | long(c.atRight) << 2 | long(c.atBottom) << 3})
                h = h * 1000003u ^ std::hash<long>()(v);
            return h;
        }
    };
    struct Shelf {
        int y, h, x;
    };

    // A spot for g on a shelf as tall (or a new one), growing the page if it may.
    bool place(Glyph& g) {
        for (Shelf& s : shelves_)
            if (g.h <= s.h && s.x + g.w + 1 <= kWidth) {
                g.x = s.x;
                g.y = s.y;
                s.x += g.w + 2;
                return true;
            }
        const int y = shelves_.empty() ? 1 : shelves_.back().y + shelves_.back().h + 2;
        const int rows = (y + g.h + 1 + kStep - 1) / kStep * kStep;
        if (rows > kMaxRows || (rows > kSoftRows && !emptyAtLayout_)) return false;
        if (rows > page().height()) page().editCoverage(rows);
        shelves_.push_back({y, g.h, 1 + g.w + 2});
        g.x = 1;
        g.y = y;
        return true;
    }

    Texture& page() { return *texture_.get(); }

    Weak<Texture> texture_;
    std::unordered_map<Key, Glyph, KeyHash> glyphs_;
    std::vector<Shelf> shelves_;
    bool emptyAtLayout_ = true;
};

GlyphPage& glyphPage() {
    static GlyphPage page;
    return page;
}

// A new start of the engine forgets what an earlier run learnt, as a fresh process would:
// a font that failed may be there now, and the new run's log says again what is missing.
// Called before a layout begins, never inside one.
FontMemory& fontMemory() {
    static std::unique_ptr<FontMemory> memory;
    static unsigned long learntIn = 0;
    if (!memory || learntIn != Director::startCount()) {
        memory.reset();  // its faces closed before a new library opens any
        memory = std::make_unique<FontMemory>();
        learntIn = Director::startCount();
        glyphPage().startOver();  // its glyphs were keyed by the closed faces
    }
    return *memory;
}

float sane(float v, float hi) { return std::isfinite(v) ? std::clamp(v, 0.0f, hi) : 0.0f; }

}  // namespace

Label::Label() { setAnchorPoint({0.5f, 0.5f}); }

Ptr<Label> Label::create(const std::string& text, const std::string& fontFile, float size) {
    Ptr<Label> l(new Label());
    l->text_ = text;
    l->font_ = fontFile;
    l->size_ = sane(size, kMaxFontSize);
    l->fontPath_ = resolveFont(fontFile);
    l->rebuild();
    return l;
}

void Label::setString(const std::string& text) {
    if (text == text_) return;
    text_ = text;
    rebuild();
}

void Label::setDimensions(float width, float height) {
    box_ = Size(sane(width, kMaxTextureEdge), sane(height, kMaxTextureEdge));
    rebuild();
}

void Label::setAlignment(HAlign h, VAlign v) {
    h_ = h;
    v_ = v;
    rebuild();
}

void Label::setOverflow(Overflow o) {
    overflow_ = o;
    rebuild();
}

void Label::setTextColor(Color4B c) { textColor_ = c; }

void Label::enableShadow(Color4B c, Size offset) {
    shadow_ = true;
    shadowColor_ = c;
    shadowOffset_ = offset;
}

void Label::rebuild() {
    builtScale_ = Director::exists() ? director().contentScale() : 1.0f;
    texture_ = nullptr;
    shrink_ = 1;
    const bool boxed = box_.width > 0 && box_.height > 0;
    FT_Face face = fontPath_.empty() ? nullptr : fontMemory().library.face(fontPath_);
    if (!face || size_ <= 0) {
        setContentSize(boxed ? box_ : Size());
        return;
    }
    const std::u32string text = decodeUtf8(text_);
    const LineLayout line = layoutLine(face, text);
    const double perUnit = double(size_) / double(face->units_per_EM);
    const double ascent = double(face->ascender) * perUnit, descent = double(-face->descender) * perUnit;
    const double left = std::min(0.0, line.inkLeft) * perUnit;
    const double right = std::max(line.advance, line.inkRight) * perUnit;
    const double naturalW = right - left, naturalH = ascent + descent;

    const double boxW = boxed ? box_.width : std::min(std::ceil(naturalW), double(kMaxTextureEdge));
    const double boxH = boxed ? box_.height : std::min(std::ceil(naturalH), double(kMaxTextureEdge));
    // Fitting goes by the ink actually drawn (the line's full ascent and descent would
    // shrink every text of a tall font); placement goes by the font's line, then the ink
    // is kept inside the box.
    const double inkH = line.anyInk ? (line.inkTop - line.inkBottom) * perUnit : 0.0;
    if (boxed && overflow_ == Overflow::Shrink && naturalW > 0)
        shrink_ = float(std::min({1.0, boxW / naturalW, inkH > 0 ? boxH / inkH : 1.0}));
    setContentSize(Size(float(boxW), float(boxH)));
    if (line.glyphs.empty() || boxW < 1 || boxH < 1) return;

    const double s = shrink_;
    const double w = naturalW * s, h = naturalH * s;
    const double x0 = h_ == HAlign::Left ? 0 : h_ == HAlign::Center ? (boxW - w) / 2 : boxW - w;
    const double lineTop = v_ == VAlign::Top ? boxH : v_ == VAlign::Center ? (boxH + h) / 2 : h;
    double baseline = lineTop - ascent * s;  // from the bottom of the box
    if (line.anyInk) {
        const double top = baseline + line.inkTop * perUnit * s, bottom = baseline + line.inkBottom * perUnit * s;
        if (bottom < 0) baseline -= bottom;
        else if (top > boxH) baseline -= std::min(top - boxH, bottom);
    }
    // From here on in screen pixels (c per point): the glyphs are rendered at the size they
    // are shown, and placed back in points.
    const double c = builtScale_;
    const double baselineFromTop = (boxH - baseline) * c;
    const double originX = (x0 - left * s) * c;

    const int tw = int(std::ceil(boxW * c)), th = int(std::ceil(boxH * c));
    const double px = double(size_) * s * c;
    const long size26 = std::lround(px * 64);
    if (FT_Set_Char_Size(face, 0, FT_F26Dot6(size26), 72, 72) != 0) return;
    const double penScale = px / double(face->units_per_EM);
    const int baseRow = int(std::floor(baselineFromTop));
    const int dy = int(std::lround((baselineFromTop - baseRow) * 64));
    GlyphPage& page = glyphPage();
    // A second pass when the page had to start afresh half-way through this text.
    Ptr<Texture> held;
    for (int pass = 0; pass < 2; ++pass) {
        bool startedOver = false;
        glyphs_.clear();
        held = page.beginLayout();
        for (const auto& g : line.glyphs) {
            // Sub-pixel placement: the glyph rendered shifted by the fractional pen position.
            const double x = originX + g.penX * penScale;
            const int col = int(std::floor(x));
            const int dx = int(std::lround((x - col) * 64));
            const GlyphPage::Glyph* at = page.get(face, g.index, size26, dx, dy, startedOver);
            if (startedOver) break;
            if (!at) continue;
            // A glyph the box's edge meets or cuts is stored cut, its edge repeated there.
            const int bx = col + at->left, by = baseRow - at->top;
            GlyphPage::Cut cut;
            cut.left = std::max(0, -bx);
            cut.top = std::max(0, -by);
            cut.right = std::max(0, bx + at->w - tw);
            cut.bottom = std::max(0, by + at->h - th);
            cut.atLeft = bx <= 0;
            cut.atTop = by <= 0;
            cut.atRight = bx + at->w >= tw;
            cut.atBottom = by + at->h >= th;
            if (!(cut == GlyphPage::Cut())) {
                at = page.cut(*at, face, g.index, size26, dx, dy, cut, startedOver);
                if (startedOver) break;
                if (!at) continue;
            }
            // Where its bitmap and the clear texel round it land in the box (rows top down),
            // cut to the box.
            const int x0 = col + at->left - 1, y0 = baseRow - at->top - 1;
            const int cx0 = std::max(x0, 0), cy0 = std::max(y0, 0);
            const int cx1 = std::min(x0 + at->w + 2, tw), cy1 = std::min(y0 + at->h + 2, th);
            if (cx0 >= cx1 || cy0 >= cy1) continue;
            glyphs_.push_back(
                {Rect(float(cx0 / c), float((th - cy1) / c), float((cx1 - cx0) / c), float((cy1 - cy0) / c)),
                 Rect(float(at->x - 1 + cx0 - x0), float(at->y - 1 + cy0 - y0), float(cx1 - cx0), float(cy1 - cy0))});
        }
        if (!startedOver) break;
    }
    if (!glyphs_.empty()) texture_ = held;
}

void Label::onEnter() {
    Sprite::onEnter();
    if (traced_) return;
    traced_ = true;
    const Size cs = contentSize();
    const Vec2 p = convertToWorldSpace({anchorPoint().x * cs.width, anchorPoint().y * cs.height});
    traceEvent("label", {{"text", text_}, {"x", detail::tidy(p.x)}, {"y", detail::tidy(p.y)}});
}

void Label::draw(Renderer& r, const Affine& nodeToWorld) {
    if (Director::exists() && director().contentScale() != builtScale_) rebuild();
    if (!texture_) return;
    // The shadow's glyphs first, under the text's.
    const float pw = float(texture_->width()), ph = float(texture_->height());
    quads_.clear();
    auto emit = [&](Vec2 offset, Color4B colour) {
        for (const PlacedGlyph& g : glyphs_) {
            Quad q = detail::rectQuad(Rect(g.area.origin + offset, g.area.size), nodeToWorld, colour);
            for (Vertex& v : q.v) {
                v.u = (g.texel.minX() + v.u * g.texel.size.width) / pw;
                v.v = (g.texel.minY() + v.v * g.texel.size.height) / ph;
            }
            quads_.push_back(q);
        }
    };
    if (shadow_) emit(Vec2(shadowOffset_.width, shadowOffset_.height), detail::premultiplied(shadowColor_, opacity()));
    emit(Vec2(), detail::premultiplied(textColor_, opacity()));
    r.drawQuads(texture_.get(), blendFunc(), globalZOrder(), quads_.data(), quads_.size());
}

void Label::dump(NodeDump& into) const {
    Node::dump(into);
    into.fields["text"] = text_;
}

}  // namespace e2d
