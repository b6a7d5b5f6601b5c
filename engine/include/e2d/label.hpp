// TrueType text labels.
#pragma once

#include <string>

#include "e2d/sprite.hpp"

namespace e2d {

enum class HAlign { Left, Center, Right };
enum class VAlign { Top, Center, Bottom };
enum class Overflow { None, Shrink };

// A line of text rendered with a TrueType font from the asset folder. A font name the
// asset folder does not have is looked up in its alias file ("fonts.txt") and otherwise
// replaced by the shipped default font, with one warning. Creating a label writes a
// `label` trace event (its text and world position, taken when it joins the scene).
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
    void enableShadow(Color4B c, Size offset, int blur = 0);
    // The scale applied to fit the box (1 when the text fits).
    float shrinkFactor() const { return shrink_; }

    void onEnter() override;
    const char* typeName() const override { return "Label"; }
    void dump(nlohmann::json& out) const override;

protected:
    Label();
    void rebuild();
    std::string text_, font_;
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
