// Texture pages: a packed picture keeps its name and size and draws from the page of the
// screen that shows it, chosen when its pixels are first needed and again after a scene
// change; a broken page index leaves every picture to its own file.
#include <png.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>

#include <nlohmann/json.hpp>

#include "engine_test.hpp"

using namespace e2d;
namespace fs = std::filesystem;

namespace {

class Pages : public hdk_test::EngineTest {
protected:
    // The director is not started here but by start() or the test itself, once the pictures and
    // the index have been written.
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("hdk-pages-" + std::to_string(::getpid()));
        fs::create_directories(dir_);
    }
    void TearDown() override {
        // The base class cleans up while the pictures are still there, then the folder goes.
        EngineTest::TearDown();
        fs::remove_all(dir_);
    }
    void writePng(const std::string& name, int w, int h) {
        // Four bytes of 255 per pixel: opaque white, which premultiplying leaves unchanged.
        std::vector<std::uint8_t> px(std::size_t(w) * std::size_t(h) * 4, 255);
        png_image img;
        std::memset(&img, 0, sizeof img);
        img.version = PNG_IMAGE_VERSION;
        img.width = png_uint_32(w);
        img.height = png_uint_32(h);
        img.format = PNG_FORMAT_RGBA;
        // The row stride 0 tells libpng that the rows are packed tightly. A failed ASSERT returns
        // from this helper, not from the test calling it.
        ASSERT_TRUE(png_image_write_to_file(&img, (dir_ / name).c_str(), 0, px.data(), 0, nullptr)) << img.message;
    }
    // Pages of 8x8 for `screens` (page name -> its screen); each picture is 4x2 with a
    // stored part of 2x2, placed in each page listed for it.
    TextureCache& start(const std::map<std::string, std::string>& screens,
                        const std::map<std::string, std::vector<std::string>>& pictures) {
        nlohmann::json index;
        for (const auto& [page, screen] : screens) {
            index["pages"][page] = {{"size", {8, 8}}, {"screen", screen}};
            writePng(page, 8, 8);
        }
        for (const auto& [picture, pages] : pictures) {
            nlohmann::json in = nlohmann::json::array();
            int x = 1;
            // x counts the pages a picture is listed in: shared.png lies at (1, 1) in page A and
            // at (2, 1) in page B, so its place tells which page was taken.
            for (const std::string& page : pages) in.push_back({{"page", page}, {"at", {x++, 1}}});
            index["pictures"][picture] = {{"size", {4, 2}}, {"inner", {1, 0, 2, 2}}, {"in", in}};
        }
        std::ofstream(dir_ / "pages.json") << index.dump();
        startDirector(dir_.string());
        return director().textures();
    }
    fs::path dir_;
};

TEST_F(Pages, APictureTakesThePageHoldingMostOfTheScreenBeingMade) {
    TextureCache& cache =
        start({{"page-A.png", "A"}, {"page-B.png", "B"}}, {{"a.png", {"page-A.png"}},
                                                           {"shared.png", {"page-A.png", "page-B.png"}},
                                                           {"b.png", {"page-B.png"}},
                                                           {"c.png", {"page-B.png"}}});
    // All three are asked for before page() is called, so the choice can count them: page B holds
    // shared, b and c, page A just shared.
    Ptr<Texture> shared = cache.get("shared.png"), b = cache.get("b.png"), c = cache.get("c.png");
    EXPECT_EQ(shared->name(), "shared.png");
    EXPECT_EQ(shared->size(), Size(4, 2));
    EXPECT_FALSE(b->isDecoded());
    ASSERT_NE(shared->page(), nullptr);
    EXPECT_EQ(shared->page()->name(), "page-B.png");
    EXPECT_EQ(b->page(), shared->page());
    EXPECT_EQ(c->page(), shared->page());
    EXPECT_EQ(shared->atInPage(), Vec2(2, 1));  // its place in page B, not in page A
    // One frame is enough for c, since it shares the decoded page with the others.
    director().runFrame(1.0 / 60);              // decoding ahead decodes the page
    EXPECT_TRUE(c->isDecoded());
}

TEST_F(Pages, AfterASceneChangeSharedPicturesMoveToThePageOfTheScreenStaying) {
    TextureCache& cache =
        start({{"page-A.png", "A"}, {"page-B.png", "B"}},
              {{"a.png", {"page-A.png"}}, {"shared.png", {"page-A.png", "page-B.png"}}, {"b.png", {"page-B.png"}}});
    Ptr<Texture> a = cache.get("a.png"), shared = cache.get("shared.png");
    // Page A holds a and shared, page B just shared; asking for the page now settles the choice
    // before b.png arrives.
    ASSERT_EQ(shared->page()->name(), "page-A.png");
    Weak<Texture> pageA(shared->page());
    Ptr<Texture> b = cache.get("b.png");
    EXPECT_EQ(b->page()->name(), "page-B.png");
    a = nullptr;  // screen A has gone
    // With a gone, page B holds shared and b against shared alone in page A, so shared moves and
    // nothing holds page A any longer.
    cache.purgeUnused();
    EXPECT_EQ(shared->page(), b->page());
    EXPECT_EQ(pageA.get(), nullptr) << "page A should be freed with its screen";
}

TEST_F(Pages, APictureShownLaterTakesAPageOfTheScreenInUse) {
    TextureCache& cache =
        start({{"page-A.png", "A"}, {"page-B.png", "B"}, {"page-B-later.png", "B"}},
              {{"a.png", {"page-A.png"}}, {"late.png", {"page-A.png", "page-B-later.png"}}, {"b.png", {"page-B.png"}}});
    Ptr<Texture> b = cache.get("b.png");
    ASSERT_EQ(b->page()->name(), "page-B.png");
    // late.png is also in page A, but no picture of screen A is held. Screen B is in use through
    // b, so its second page is taken.
    EXPECT_EQ(cache.get("late.png")->page()->name(), "page-B-later.png");
}

TEST_F(Pages, ABrokenIndexIsOneMessageAndPicturesComeFromTheirFiles) {
    writePng("a.png", 3, 5);
    // The entry for a.png lacks the inner and in fields that start() writes, which is what breaks
    // the index.
    std::ofstream(dir_ / "pages.json") << R"({"pages": {}, "pictures": {"a.png": {"size": [3, 5]}}})";
    startDirector(dir_.string());
    Ptr<Texture> a = director().textures().get("a.png");
    EXPECT_EQ(a->page(), nullptr);
    EXPECT_EQ(a->size(), Size(3, 5));
    EXPECT_EQ(a->pixels().size(), std::size_t(3 * 5 * 4));
    std::size_t messages = 0;
    // Each log line that names pages.json adds 1; comparing with 1 shows that the message neither
    // fails to come nor repeats.
    for (const auto& e : trace.fieldsOf("log"))
        messages += e["text"].get<std::string>().find("pages.json") != std::string::npos;
    EXPECT_EQ(messages, 1u);
}

}  // namespace
