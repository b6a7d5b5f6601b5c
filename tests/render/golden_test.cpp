// A small scene of every drawing feature, compared with a reference picture. Set
// HDK_UPDATE_GOLDEN=1 to write the reference anew (then look at it before committing).
#include <cmath>

#include "e2d/progress.hpp"
#include "e2d/render_texture.hpp"
#include "render_fixture.hpp"

namespace render_test {
namespace {

TEST_F(RenderTest, GoldenScene) {
    // Backdrop: a 2x2 picture stretched over the window; linear filtering blends it.
    auto back = e2d::Sprite::create(picture("back.png", 2, 2, [](int x, int y) {
        return Rgba{40 + 60 * x, 50 + 40 * y, 90, 255};
    }));
    back->setAnchorPoint({0, 0});
    back->setScale(kW / 2.0f, kH / 2.0f);

    // A round, soft-edged "coin" drawn several times: rotated, faded, tinted, additive.
    const std::string coin = picture("coin.png", 48, 48, [](int x, int y) {
        const double d = std::hypot(x - 23.5, y - 23.5);
        const int a = int(std::lround(std::clamp((22.0 - d) * 128, 0.0, 255.0)));
        return Rgba{230, x * 4 + 40, 60 + y * 3, a};
    });
    auto scene = e2d::Scene::create();
    scene->addChild(back);
    const float angles[] = {0, 30, 60, 90, 135};
    for (int i = 0; i < 5; ++i) {
        auto s = e2d::Sprite::create(coin);
        s->setPosition(120 + 110 * i, 480);
        s->setRotation(angles[i]);
        s->setScale(1 + 0.25f * i, 1);
        s->setOpacity(std::uint8_t(255 - 40 * i));
        scene->addChild(s);
    }
    auto tinted = e2d::Sprite::create(coin);
    tinted->setColor({80, 160, 255, 255});
    tinted->setPosition(720, 480);
    scene->addChild(tinted);
    auto glow = e2d::Sprite::create(coin);
    glow->setBlendFunc(e2d::BlendFunc::additive());
    glow->setPosition(820, 480);
    glow->setScale(2);
    scene->addChild(glow);

    // A bar at 60 % with its frame behind it (a child at negative z draws before its parent).
    auto bar = e2d::ProgressTimer::create(e2d::Sprite::create(picture("fill.png", 294, 24, [](int x, int) {
        return Rgba{x / 2 + 60, 200, 40, 255};
    })));
    bar->setMidpoint({0, 0});
    bar->setBarChangeRate({1, 0});
    bar->setPercentage(60);
    bar->setPosition(300, 300);
    scene->addChild(bar);
    auto frameSprite = e2d::Sprite::create(picture("frame.png", 300, 30, [](int x, int y) {
        const bool edge = x < 3 || x > 296 || y < 3 || y > 26;
        return edge ? Rgba{250, 250, 250, 255} : Rgba{20, 20, 20, 200};
    }));
    frameSprite->setPosition(147, 12);
    bar->addChild(frameSprite, -1);

    // A plate in a render texture with three bites taken out of it, turned a little.
    auto plate = e2d::RenderTexture::create(160, 120);
    plate->setPosition(800, 250);
    plate->setRotation(-10);
    scene->addChild(plate);
    e2d::director().runWithScene(scene);
    auto dish = e2d::Sprite::create(picture("dish.png", 160, 120, [](int x, int y) {
        return Rgba{200 + x % 40, 120 + y, 60, 255};
    }));
    dish->setAnchorPoint({0, 0});
    plate->begin(e2d::Color4F{0, 0, 0, 0});
    plate->drawNode(*dish);
    plate->end();
    auto bite = e2d::Sprite::create(coin);
    bite->setBlendFunc(e2d::BlendFunc::erase());
    for (e2d::Vec2 p : {e2d::Vec2(0, 120), e2d::Vec2(160, 60), e2d::Vec2(70, 0)}) {
        bite->setPosition(p);
        plate->begin();
        plate->drawNode(*bite);
        plate->end();
    }
    frame();

    const std::string goldenPath = std::string(HDK_GOLDEN_DIR) + "/scene.png";
    const std::string actualPath = std::string(HDK_ACTUAL_DIR) + "/scene.actual.png";
    std::string error;
    if (const char* update = std::getenv("HDK_UPDATE_GOLDEN"); update && *update == '1') {
        ASSERT_TRUE(hdk::png::writePng(goldenPath, kW, kH, pixels_.data(), error)) << error;
        GTEST_SKIP() << "wrote " << goldenPath;
    }
    int w = 0, h = 0;
    std::vector<std::uint8_t> golden;
    ASSERT_TRUE(hdk::png::readPng(goldenPath, w, h, golden, error)) << error;
    ASSERT_EQ(w, kW);
    ASSERT_EQ(h, kH);
    // Rasterisers may round edges differently; allow small differences on few pixels.
    int worst = 0;
    std::size_t off = 0;
    for (std::size_t i = 0; i < golden.size(); ++i) {
        const int d = std::abs(int(golden[i]) - int(pixels_[i]));
        worst = std::max(worst, d);
        off += d > 8;
    }
    const bool same = off <= golden.size() / 1000;
    if (!same) hdk::png::writePng(actualPath, kW, kH, pixels_.data(), error);
    EXPECT_TRUE(same) << off << " channel values differ by more than 8 (worst " << worst
                      << "); actual picture: " << actualPath;
}

}  // namespace
}  // namespace render_test
