// TrueType text labels.
#pragma once

#include <string>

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
// The text is rasterised once per change into a white-on-transparent texture; the text
// colour and the shadow colour tint it when drawn, the shadow first (under the text).
// With a box (setDimensions) the content size is the box; without one it is the text's
// natural size. The anchor is the centre.
//
// Trace: a `label` event {text, x, y} (world position of the anchor) is written once per
// label, at the first scheduler tick after it first joins the running scene, so that a
// position set right after adding the label is the one reported.
class Label : public Sprite {
public:
    static Ptr<Label> create(const std::string& text, const std::string& fontFile, float size);
    void setString(const std::string& text);
    const std::string& string() const { return text_; }
    void setFontSize(float size);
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
    void dump(nlohmann::json& out) const override;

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
    bool traced_ = false;
};

}  // namespace e2d
