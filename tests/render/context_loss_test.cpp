// A lost GL context: everything the renderer made in it (shaders, buffers, pictures from
// pages and from their own files, the glyph page, particle pictures, render targets and what
// was drawn into them) comes back in the next context, pixel for pixel.
#include "e2d/label.hpp"
#include "e2d/particles.hpp"
#include "e2d/render_texture.hpp"
#include "render_fixture.hpp"

namespace render_test {
namespace {

class ContextLoss : public RenderTest {
protected:
    void SetUp() override {
        RenderTest::SetUp();
        if (!gl_) return;
        // The game's own assets: pages, fonts and particle descriptions as they ship.
        e2d::Services s;
        s.assetDir = HDK_TEST_ASSETS;
        s.trace = &trace_;
        e2d::Director& d = e2d::Director::start(std::move(s));
        d.setRenderer(renderer_.get());
        auto view = std::make_unique<e2d::View>(e2d::Size(kW, kH));
        view->setDesignResolution(e2d::Size(kW, kH));
        d.setView(std::move(view));
    }

    // The window as the scene stands now, drawn without running a frame.
    std::vector<std::uint8_t> shown() {
        e2d::director().drawFrame();
        return renderer_->readPixels();
    }

    static std::size_t differing(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
        std::size_t n = 0;
        for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) n += a[i] != b[i];
        return n + (a.size() > b.size() ? a.size() - b.size() : b.size() - a.size());
    }

    // A picture of one colour in the test's own folder, by its full path.
    std::string writtenPicture(const std::string& name, int w, int h, Rgba c) {
        return (assets_ / RenderTest::picture(name, w, h, [c](int, int) { return c; })).string();
    }

    // A bite out of `plate` at its own point `at`, keeping what is there.
    // The dish drawn into the plate cleared to `clear`, as the eating stations snapshot it.
    static void snapshot(e2d::RenderTexture& plate, e2d::Node& dish, e2d::Color4F clear) {
        plate.begin(clear);
        plate.drawNode(dish);
        plate.end();
    }

    void bite(e2d::RenderTexture& plate, e2d::Vec2 at) {
        auto b = e2d::Sprite::create("eating.png");
        b->setBlendFunc(e2d::BlendFunc::erase());
        b->setPosition(at);
        plate.begin();
        plate.drawNode(*b);
        plate.end();
    }
};

TEST_F(ContextLoss, EverythingDrawnComesBackTheSame) {
    auto scene = e2d::Scene::create();
    auto back = e2d::Sprite::create("Main_SCreen_BG.png");  // a picture of its own
    back->setAnchorPoint({0, 0});
    scene->addChild(back);
    auto packed = e2d::Sprite::create("spatula.png");  // from a texture page
    packed->setPosition(200, 400);
    scene->addChild(packed);
    auto label = e2d::Label::create("Drag the bun", "MyriadPro-Bold.otf", 40);
    label->setPosition(568, 560);
    label->enableShadow({0, 0, 0, 255}, e2d::Size(2, -2));
    scene->addChild(label);
    auto stars = e2d::ParticleSystem::create("starSuccess.plist");
    stars->setPosition(900, 420);
    scene->addChild(stars);
    // A snapshot of a sprite, cut into by two bites.
    auto plate = e2d::RenderTexture::create(300, 200);
    plate->setPosition(568, 200);
    scene->addChild(plate);
    auto dish = e2d::Sprite::create("Main_Hot Dog.png");
    dish->setPosition(150, 100);
    e2d::director().runWithScene(scene);
    for (int i = 0; i < 20; ++i) e2d::director().runFrame(1.0 / 60);  // the stars are out
    snapshot(*plate, *dish, e2d::Color4F{0, 0, 0, 0});
    bite(*plate, {60, 60});
    bite(*plate, {200, 120});

    const std::vector<std::uint8_t> before = shown();
    ASSERT_GT(differing(before, std::vector<std::uint8_t>(before.size())), before.size() / 2);
    loseContext();
    EXPECT_EQ(differing(shown(), before), 0u);
    // Lost again while nothing drew in between: the second context has it all as well.
    loseContext();
    EXPECT_EQ(differing(shown(), before), 0u);
    EXPECT_EQ(trace_.logsMentioning("renderer:"), 0);
}

// A bite taken after the loss, before the snapshot is drawn again, lands on what was there.
TEST_F(ContextLoss, DrawingIntoARenderTargetAfterTheLossKeepsWhatItHeld) {
    auto scene = e2d::Scene::create();
    auto plate = e2d::RenderTexture::create(300, 200);
    plate->setPosition(568, 320);
    scene->addChild(plate);
    auto dish = e2d::Sprite::create("Main_Hot Dog.png");
    dish->setPosition(150, 100);
    e2d::director().runWithScene(scene);
    snapshot(*plate, *dish, e2d::Color4F{0, 1, 0, 1});
    bite(*plate, {60, 60});
    bite(*plate, {200, 120});
    const std::vector<std::uint8_t> reference = shown();

    snapshot(*plate, *dish, e2d::Color4F{0, 1, 0, 1});
    bite(*plate, {60, 60});
    loseContext();
    bite(*plate, {200, 120});
    EXPECT_EQ(differing(shown(), reference), 0u);

    // A pass that clears needs nothing of the old drawing.
    loseContext();
    plate->begin(e2d::Color4F{0, 0, 1, 1});
    plate->end();
    pixels_ = shown();
    EXPECT_TRUE(near(at(568, 320), {0, 0, 255, 255}, 0)) << at(568, 320);
}

// Bites by the hundred into a small target: what comes back is its pixels as they were,
// however the renderer keeps them (the passes, or the pixels once those take less).
TEST_F(ContextLoss, ATargetBittenManyTimesComesBackAsItWas) {
    auto scene = e2d::Scene::create();
    auto plate = e2d::RenderTexture::create(40, 30);
    plate->setPosition(568, 320);
    plate->setScale(8);
    scene->addChild(plate);
    auto dish = e2d::Sprite::create("Main_Hot Dog.png");
    dish->setPosition(20, 15);
    dish->setScale(0.2f);
    auto bite = e2d::Sprite::create(writtenPicture("crumb.png", 3, 3, Rgba{0, 0, 0, 200}));
    bite->setBlendFunc(e2d::BlendFunc::erase());
    e2d::director().runWithScene(scene);
    plate->begin(e2d::Color4F{0, 0.5f, 0, 1});
    plate->drawNode(*dish);
    plate->end();
    for (int i = 0; i < 300; ++i) {
        bite->setPosition(float((i * 7) % 40) + 0.5f, float((i * 11) % 30) + 0.5f);
        plate->begin();
        plate->drawNode(*bite);
        plate->end();
    }
    const std::vector<std::uint8_t> before = shown();
    loseContext();
    bite->setPosition(20.5f, 15.5f);  // one more after the loss
    plate->begin();
    plate->drawNode(*bite);
    plate->end();
    const std::vector<std::uint8_t> after = shown();
    EXPECT_GT(differing(after, before), 0u) << "the last bite shows";
    EXPECT_LT(differing(after, before), 9u * 8 * 8 * 4) << "and nothing else changed";
}

// While there is no context nothing is played to GL, and the game's frames and render
// textures go on; what they drew shows once the new context is there.
TEST_F(ContextLoss, FramesWhileLostAreDrawnOnceRestored) {
    auto scene = e2d::Scene::create();
    auto plate = e2d::RenderTexture::create(100, 100);
    plate->setPosition(568, 320);
    scene->addChild(plate);
    e2d::director().runWithScene(scene);
    frame();
    renderer_->contextLost();
    plate->begin(e2d::Color4F{1, 0, 0, 1});
    plate->end();
    frame();
    EXPECT_TRUE(near(at(568, 320), {0, 0, 0, 0}, 0)) << "read back while lost: " << at(568, 320);
    gl_.reset();
    std::string error;
    gl_ = hdk::egl::HeadlessGl::create(kW, kH, error);
    ASSERT_TRUE(gl_) << error;
    if (threaded()) gl_->release();
    renderer_->contextRestored();
    frame();
    EXPECT_TRUE(near(at(568, 320), {255, 0, 0, 255}, 0)) << at(568, 320);
}

}  // namespace
}  // namespace render_test
