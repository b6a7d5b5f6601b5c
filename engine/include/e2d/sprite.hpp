// Sprites: a node showing a picture.
#pragma once

#include <string>

#include "e2d/node.hpp"
#include "e2d/texture.hpp"

namespace e2d {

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
    void setColor(Color4B c) { color_ = c; }  // multiplied with the picture (alpha unused)
    // Draws only where the picture shows (its mesh); on by default. Off, the whole
    // rectangle is drawn, as some benchmarks compare.
    void setMeshed(bool on) { meshed_ = on; }
    Color4B color() const { return color_; }

    void draw(Renderer& r, const Affine& nodeToWorld) override;
    const char* typeName() const override { return "Sprite"; }
    void dump(NodeDump& into) const override;

protected:
    Sprite();
    Ptr<Texture> texture_;
    std::string file_;
    BlendFunc blend_;
    Color4B color_;
    // Picture rows are top row first (v = 0 at the top); render targets hold theirs bottom
    // row first, so sprites showing them are flipped.
    bool flipY_ = false;
    bool meshed_ = true;
};

}  // namespace e2d
