// TrueType text labels.
#pragma once

#include <string>
#include <vector>

#include "e2d/renderer.hpp"

#include "e2d/sprite.hpp"

namespace e2d {

enum class HAlign { Left, Center, Right };
enum class VAlign { Top, Center, Bottom };
enum class Overflow { None, Shrink };

// A line of text rendered with a TrueType font from the asset folder.
//
// Font lookup: the file itself in the asset folder; else an alias line "Name = File" of
// the asset folder's "fonts.txt"; else the shipped default font (the first alias target
// of "fonts.txt"), with one warning per missing name. With no usable font at all the
// label draws nothing (one warning) but keeps its box and text.
//
// Each glyph is rendered once (at the size and sub-pixel offset it is drawn at, in screen
// pixels: the director's content scale) into the glyph page that all labels share, white
// on clear, and drawn from there as one quad; the text colour and the shadow colour tint
// the glyphs, the shadow's first (under the text).
// The pixels are those of the whole line rendered into a texture of the box.
// With a box (setDimensions) the content size is the box; without one it is the text's
// natural size. The anchor is the centre.
//
// Trace: a `label` event {text, x, y} (world position of the anchor) is written once per
// label, when it first joins the running scene (a label added to a scene still being made
// is written when that scene starts): place a label before adding it to a running scene.
class Label : public Sprite {
public:
    static Ptr<Label> create(const std::string& text, const std::string& fontFile, float size);
    void setString(const std::string& text);
    const std::string& string() const { return text_; }
    float fontSize() const { return size_; }
    // A fixed box: text is aligned inside it; with Overflow::Shrink text that does not
    // fit is scaled down to fit (never wrapped, never spilling out).
    void setDimensions(float width, float height);
    void setAlignment(HAlign h, VAlign v);
    void setOverflow(Overflow o);
    void setTextColor(Color4B c);
    Color4B textColor() const { return textColor_; }
    // A hard shadow: the text again in `c`, `offset` points away, beneath it.
    void enableShadow(Color4B c, Size offset);
    // The scale applied to fit the box (1 when the text fits).
    float shrinkFactor() const { return shrink_; }
    // The font file actually used (full path; empty when none could be loaded).
    const std::string& fontPath() const { return fontPath_; }

    void onEnter() override;
    void draw(Renderer& r, const Affine& nodeToWorld) override;
    const char* typeName() const override { return "Label"; }
    void dump(NodeDump& into) const override;

protected:
    Label();
    void rebuild();
    std::string text_, font_, fontPath_;
    float size_ = 12;
    Size box_;
    HAlign h_ = HAlign::Left;
    VAlign v_ = VAlign::Top;
    Overflow overflow_ = Overflow::None;
    Color4B textColor_;
    bool shadow_ = false;
    Color4B shadowColor_{0, 0, 0, 255};
    Size shadowOffset_;
    float shrink_ = 1;
    float builtScale_ = 1;  // the director's content scale the glyphs were rendered at
    bool traced_ = false;
    // Each glyph's area in the box (points, y up) and its place in the glyph page
    // (texels, rows top down); texture_ is the page they were placed in.
    struct PlacedGlyph {
        Rect area, texel;
    };
    std::vector<PlacedGlyph> glyphs_;
    std::vector<Quad> quads_;
};

}  // namespace e2d
