// Labels: one line of TrueType text rasterised with FreeType into a texture.
#include "e2d/label.hpp"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <nlohmann/json.hpp>

#include "e2d/director.hpp"
#include "e2d/renderer.hpp"
#include "core/json_number.hpp"
#include "nodes/quad_util.hpp"

namespace e2d {

namespace {

// Beyond these a label is a mistake, not a text: keep its texture bounded.
constexpr float kMaxFontSize = 512;
constexpr int kMaxTextureEdge = 4096;

// FreeType and the faces opened so far (by full path; a face that failed stays null so
// it is reported once).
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
            if (face) FT_Done_Face(face);
        if (lib_) FT_Done_FreeType(lib_);
    }
    FontLibrary(const FontLibrary&) = delete;
    FontLibrary& operator=(const FontLibrary&) = delete;

    FT_Face face(const std::string& path) {
        auto it = faces_.find(path);
        if (it != faces_.end()) return it->second;
        FT_Face f = nullptr;
        if (!lib_ || FT_New_Face(lib_, path.c_str(), 0, &f) != 0 || !FT_IS_SCALABLE(f)) {
            if (f) FT_Done_Face(f);
            f = nullptr;
            logf("Label: cannot read the font file \"%s\"; labels in it draw nothing", path.c_str());
        }
        faces_.emplace(path, f);
        return f;
    }

private:
    FT_Library lib_ = nullptr;
    std::map<std::string, FT_Face> faces_;
};

FontLibrary& fontLibrary() {
    static FontLibrary lib;
    return lib;
}

std::string trim(const std::string& s) {
    const auto b = s.find_first_not_of(" \t\r");
    if (b == std::string::npos) return {};
    return s.substr(b, s.find_last_not_of(" \t\r") - b + 1);
}

struct FontAliases {
    std::map<std::string, std::string> byName;
    std::string defaultFont;  // the first alias target
};

// "fonts.txt": one "Name = File" per line; '#' starts a comment line.
FontAliases readAliases(const std::string& path) {
    FontAliases out;
    std::ifstream in(path);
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

bool isFile(const std::string& path) {
    std::error_code ec;
    return std::filesystem::is_regular_file(path, ec);
}

// Full path of the font to use for `name`, or "" when there is none. Warns once per
// asset folder and missing name.
std::string resolveFont(const std::string& name) {
    static std::set<std::string> warned;
    Director& d = director();
    if (!name.empty() && isFile(d.assetPath(name))) return d.assetPath(name);
    const FontAliases aliases = readAliases(d.assetPath("fonts.txt"));
    if (auto it = aliases.byName.find(name); it != aliases.byName.end() && isFile(d.assetPath(it->second)))
        return d.assetPath(it->second);
    const bool haveDefault = !aliases.defaultFont.empty() && isFile(d.assetPath(aliases.defaultFont));
    if (warned.insert(d.assetDir() + '\n' + name).second) {
        if (haveDefault)
            logf("Label: font \"%s\" is not in the asset folder; using the default font \"%s\"", name.c_str(),
                 aliases.defaultFont.c_str());
        else
            logf("Label: font \"%s\" is not in the asset folder and there is no default font in fonts.txt; "
                 "the label draws nothing",
                 name.c_str());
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
            if (i + std::size_t(k) >= s.size()) { ok = false; break; }
            const auto cc = static_cast<unsigned char>(s[i + std::size_t(k)]);
            if ((cc >> 6) != 2) { ok = false; break; }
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
    struct Glyph { FT_UInt index; double penX; };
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

// Coverage of one rendered glyph composited ("over") into an 8-bit mask, rows top down.
void blendGlyph(const FT_Bitmap& bm, int left, int top, std::vector<std::uint8_t>& mask, int w, int h) {
    if (bm.pixel_mode != FT_PIXEL_MODE_GRAY || bm.pitch <= 0) return;
    for (unsigned r = 0; r < bm.rows; ++r) {
        const int y = top + int(r);
        if (y < 0 || y >= h) continue;
        const unsigned char* src = bm.buffer + std::size_t(r) * std::size_t(bm.pitch);
        for (unsigned c = 0; c < bm.width; ++c) {
            const int x = left + int(c);
            if (x < 0 || x >= w || src[c] == 0) continue;
            std::uint8_t& d = mask[std::size_t(y) * std::size_t(w) + std::size_t(x)];
            d = std::uint8_t(d + (unsigned(src[c]) * (255u - d) + 127) / 255);
        }
    }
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

void Label::setFontSize(float size) {
    size_ = sane(size, kMaxFontSize);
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
    texture_ = nullptr;
    shrink_ = 1;
    const bool boxed = box_.width > 0 && box_.height > 0;
    FT_Face face = fontPath_.empty() ? nullptr : fontLibrary().face(fontPath_);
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
    const double baselineFromTop = boxH - baseline;
    const double originX = x0 - left * s;

    const int tw = int(std::ceil(boxW)), th = int(std::ceil(boxH));
    std::vector<std::uint8_t> mask(std::size_t(tw) * std::size_t(th), 0);
    const double px = double(size_) * s;
    if (FT_Set_Char_Size(face, 0, FT_F26Dot6(std::lround(px * 64)), 72, 72) != 0) return;
    const double penScale = px / double(face->units_per_EM);
    const int baseRow = int(std::floor(baselineFromTop));
    const double fracDown = baselineFromTop - baseRow;
    for (const auto& g : line.glyphs) {
        if (FT_Load_Glyph(face, g.index, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0) continue;
        FT_GlyphSlot slot = face->glyph;
        if (slot->format != FT_GLYPH_FORMAT_OUTLINE) continue;
        // Sub-pixel placement: shift the outline by the fractional pen position.
        const double x = originX + g.penX * penScale;
        const int col = int(std::floor(x));
        FT_Outline_Translate(&slot->outline, FT_Pos(std::lround((x - col) * 64)), FT_Pos(-std::lround(fracDown * 64)));
        if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0) continue;
        blendGlyph(slot->bitmap, col + slot->bitmap_left, baseRow - slot->bitmap_top, mask, tw, th);
    }

    // Premultiplied white: every channel carries the coverage.
    std::vector<std::uint8_t> rgba(mask.size() * 4);
    for (std::size_t i = 0; i < mask.size(); ++i)
        rgba[4 * i] = rgba[4 * i + 1] = rgba[4 * i + 2] = rgba[4 * i + 3] = mask[i];
    texture_ = Texture::fromPixels(tw, th, std::move(rgba), "label:" + text_);
}

void Label::onEnter() {
    Sprite::onEnter();
    if (traced_) return;
    scheduleOnce(
        [this] {
            if (traced_) return;
            traced_ = true;
            const Size cs = contentSize();
            const Vec2 p = convertToWorldSpace({anchorPoint().x * cs.width, anchorPoint().y * cs.height});
            traceEvent("label", {{"text", text_}, {"x", detail::tidy(p.x)}, {"y", detail::tidy(p.y)}});
        },
        0, "label-trace");
}

void Label::draw(Renderer& r, const Affine& nodeToWorld) {
    if (!texture_) return;
    const Rect area(0, 0, float(texture_->width()), float(texture_->height()));
    Quad quads[2];
    std::size_t n = 0;
    if (shadow_) {
        const Rect shadowArea(area.origin + Vec2(shadowOffset_.width, shadowOffset_.height), area.size);
        quads[n++] = detail::rectQuad(shadowArea, nodeToWorld, detail::premultiplied(shadowColor_, opacity()));
    }
    quads[n++] = detail::rectQuad(area, nodeToWorld, detail::premultiplied(textColor_, opacity()));
    r.drawQuads(texture_.get(), blendFunc(), globalZOrder(), quads, n);
}

void Label::dump(nlohmann::json& out) const {
    Node::dump(out);
    out["text"] = text_;
}

}  // namespace e2d
