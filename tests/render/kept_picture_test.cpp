// A window that keeps its picture (a browser's canvas) is not drawn again by a frame that
// would draw exactly the same; anything that changes what a frame shows draws it.
#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "e2d/gl_renderer.hpp"
#include "e2d/texture.hpp"
#include "egl/headless_gl.hpp"

namespace {

constexpr int kSide = 16;

e2d::Quad square(float x, e2d::Color4B c) {
    const float y = 0, s = 8;
    return {{{x, y, 0, 1, c}, {x + s, y, 1, 1, c}, {x, y + s, 0, 0, c}, {x + s, y + s, 1, 0, c}}};
}

struct Fixture {
    std::unique_ptr<hdk::egl::HeadlessGl> gl;
    std::unique_ptr<e2d::GlRenderer> renderer;
    e2d::Ptr<e2d::Texture> picture = e2d::Texture::fromPixels(1, 1, {0, 0, 255, 255}, "blue");
    e2d::Ptr<e2d::Texture> target = e2d::Texture::makeTarget(4, 4, "target");

    // One frame: a white square at x, and the blue picture beside it.
    void frame(float x = 0) {
        renderer->beginFrame(e2d::Color4F{0, 0, 0, 1});
        const e2d::Quad q[2] = {square(x, {255, 255, 255, 255}), square(8, {255, 255, 255, 255})};
        renderer->drawQuads(nullptr, e2d::BlendFunc::replace(), 0, &q[0], 1);
        renderer->drawQuads(picture.get(), e2d::BlendFunc::replace(), 0, &q[1], 1);
        renderer->endFrame();
        renderer->present();
    }

    // The window painted red behind the renderer's back: still red after a frame means
    // that frame was not drawn.
    void paintRed() {
        glClearColor(1, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    bool drawnOver() {
        const std::vector<std::uint8_t> px = renderer->readPixels();
        const std::uint8_t* bottomLeft = &px[(kSide - 1) * kSide * 4];
        return !(bottomLeft[0] == 255 && bottomLeft[1] == 0 && bottomLeft[2] == 0);
    }
};

TEST(KeptPicture, OnlyAFrameThatChangesSomethingIsDrawn) {
    const struct {
        std::string what;
        bool keeps;
        std::function<void(Fixture&)> between;
        float x;  // of the second frame's square
        bool drawn;
    } cases[] = {
        {"the same frame again", true, [](Fixture&) {}, 0, false},
        {"a window that keeps nothing", false, [](Fixture&) {}, 0, true},
        {"a square moved", true, [](Fixture&) {}, 1, true},
        {"a picture made anew", true,
         [](Fixture& f) {
             f.picture = e2d::Texture::fromPixels(1, 1, {0, 0, 255, 255}, "blue");
         },
         0, true},
        {"a render-texture pass", true,
         [](Fixture& f) {
             f.renderer->renderToTexture(*f.target, e2d::Color4F{0, 0, 0, 0}, [](e2d::Renderer&) {});
         },
         0, true},
        {"the host's own GL", true, [](Fixture& f) { f.renderer->withContext([] {}); }, 0, true},
        {"the context lost and back", true,
         [](Fixture& f) {
             f.renderer->contextLost();
             f.renderer->contextRestored();
         },
         0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Fixture f;
        std::string error;
        f.gl = hdk::egl::HeadlessGl::create(kSide, kSide, error);
        if (!f.gl) GTEST_SKIP() << "no headless GL (" << error << ")";
        e2d::GlContext context;
        context.keepsPicture = c.keeps;
        f.renderer =
            e2d::makeGlRenderer(e2d::Size(kSide, kSide), e2d::Size(kSide, kSide), e2d::GlThreading::Inline, context);
        f.frame();  // uploads the picture
        f.frame();
        ASSERT_TRUE(f.drawnOver());
        c.between(f);
        f.paintRed();
        f.frame(c.x);
        EXPECT_EQ(f.drawnOver(), c.drawn);
        f.renderer.reset();
    }
}

}  // namespace
