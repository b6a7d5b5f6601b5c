// A picture that nodes can be drawn into; drawn itself like a sprite.
#pragma once

#include <optional>

#include "e2d/sprite.hpp"

namespace e2d {

class RenderTexture : public Node {
public:
    // Size in points (one pixel per point).
    static Ptr<RenderTexture> create(int width, int height);
    // Start drawing into it, clearing to `clear` first, or keeping what is there.
    void begin(std::optional<Color4F> clear = std::nullopt);
    // Queue a node (with its children) in the texture's own coordinates.
    void drawNode(Node& n);
    // Finish and carry out everything at once.
    void end();
    Texture* texture() const { return texture_.get(); }

    void draw(Renderer& r, const Affine& nodeToWorld) override;
    const char* typeName() const override { return "RenderTexture"; }

protected:
    RenderTexture();
    Ptr<Texture> texture_;
    std::optional<Color4F> clear_;
    std::vector<Ptr<Node>> queued_;
    bool open_ = false;
};

}  // namespace e2d
