// Pictures packed into the asset build's texture pages draw as they did from their own
// files: same size, and the same pixels however they are scaled, turned or uncovered.
#include <algorithm>

#include "e2d/node.hpp"
#include "e2d/progress.hpp"
#include "render_fixture.hpp"

namespace render_test {
namespace {

class PackedPictures : public RenderTest {
protected:
    // One frame of the pictures as `make` gives them, each turned, scaled and placed off
    // the pixel grid, and half of each as a bar beside it.
    std::vector<std::uint8_t> draw(const std::function<e2d::Ptr<e2d::Texture>(const std::string&)>& make) {
        auto scene = e2d::Scene::create();
        float x = 90;
        for (const char* name : kPictures) {
            auto sprite = e2d::Sprite::createWithTexture(make(name));
            sprite->setPosition(x + 0.3f, 420.6f);
            sprite->setRotation(33);
            sprite->setScale(140 / std::max(sprite->contentSize().width, sprite->contentSize().height) * 1.37f);
            scene->addChild(sprite);
            auto bar = e2d::ProgressTimer::create(e2d::Sprite::createWithTexture(make(name)));
            bar->setMidpoint({1, 0});
            bar->setBarChangeRate({1, 1});
            bar->setPercentage(63);
            bar->setPosition(x, 160.25f);
            bar->setScale(0.55f);
            scene->addChild(bar);
            x += 190;
        }
        e2d::director().runWithScene(scene);
        frame();
        return pixels_;
    }

    static constexpr const char* kPictures[] = {"Ketchup.png", "LV_1.png",       "particle_star.png",
                                                "spatula.png", "FryPlant_2.png", "Main_Hot Dog.png"};
};

TEST_F(PackedPictures, DrawAsFromTheirOwnFiles) {
    e2d::TextureCache cache(HDK_TEST_ASSETS);
    for (const char* name : kPictures) {
        auto packed = cache.get(name);
        auto own = cache.get(std::string(HDK_TEST_ASSETS) + "/" + name);
        ASSERT_NE(packed->page(), nullptr) << name << " is in no page";
        EXPECT_EQ(own->page(), nullptr);
        EXPECT_EQ(packed->size(), own->size()) << name;
        EXPECT_EQ(packed->name(), name);
    }
    const auto fromPages = draw([&](const std::string& name) { return cache.get(name); });
    const auto fromFiles =
        draw([&](const std::string& name) { return cache.get(std::string(HDK_TEST_ASSETS) + "/" + name); });
    ASSERT_EQ(fromPages.size(), fromFiles.size());
    int worst = 0;
    std::size_t differing = 0, drawn = 0;
    for (std::size_t i = 0; i < fromPages.size(); ++i) {
        const int d = std::abs(int(fromPages[i]) - int(fromFiles[i]));
        worst = std::max(worst, d);
        differing += d > 0;
        drawn += fromFiles[i] > 0;
    }
    EXPECT_GT(drawn, fromFiles.size() / 10) << "the pictures should cover much of the window";
    // Texture coordinates into a page round a little differently from those into a
    // picture of its own; filtering may then land one step of 255 apart, nowhere more.
    EXPECT_LE(worst, 1) << differing << " channels differ";
}

}  // namespace
}  // namespace render_test
