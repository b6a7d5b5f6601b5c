// Pictures: real PNG decoding, premultiplication, placeholders for missing or broken files,
// texture pages.
#include <png.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>

#include <nlohmann/json.hpp>

#include "engine_test.hpp"
#include "nodes/embedded_image.hpp"

using namespace e2d;
namespace fs = std::filesystem;

namespace {

class Pictures : public hdk_test::EngineTest {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("hdk-pictures-" + std::to_string(::getpid()));
        fs::create_directories(dir_);
        startDirector(dir_.string());
    }
    void TearDown() override {
        EngineTest::TearDown();
        fs::remove_all(dir_);
    }
    void writePng(const std::string& name, int w, int h, png_uint_32 format, const void* pixels) {
        png_image img;
        std::memset(&img, 0, sizeof img);
        img.version = PNG_IMAGE_VERSION;
        img.width = png_uint_32(w);
        img.height = png_uint_32(h);
        img.format = format;
        ASSERT_TRUE(png_image_write_to_file(&img, (dir_ / name).c_str(), 0, pixels, 0, nullptr)) << img.message;
    }
    std::size_t warningsAbout(const std::string& file) const { return std::size_t(trace.logsMentioning(file)); }
    fs::path dir_;
};

TEST_F(Pictures, RgbaIsDecodedPremultipliedAndSizesTheSprite) {
    const std::uint8_t px[2 * 3 * 4] = {
        255, 0, 0, 255, 0, 255, 0, 128, 0, 0, 255, 0, 255, 255, 255, 255, 10, 20, 30, 255, 200, 100, 50, 51,
    };
    writePng("Main_Play.png", 2, 3, PNG_FORMAT_RGBA, px);
    Ptr<Sprite> s = Sprite::create("Main_Play.png");
    EXPECT_EQ(s->contentSize(), Size(2, 3));
    ASSERT_NE(s->texture(), nullptr);
    EXPECT_FALSE(s->texture()->isPlaceholder());
    const auto& p = s->texture()->pixels();
    ASSERT_EQ(p.size(), 24u);
    EXPECT_EQ(std::vector<std::uint8_t>(p.begin() + 4, p.begin() + 8), (std::vector<std::uint8_t>{0, 128, 0, 128}));
    EXPECT_EQ(std::vector<std::uint8_t>(p.begin() + 8, p.begin() + 12), (std::vector<std::uint8_t>{0, 0, 0, 0}));
    EXPECT_EQ(std::vector<std::uint8_t>(p.begin() + 20, p.end()), (std::vector<std::uint8_t>{40, 20, 10, 51}));
    EXPECT_EQ(warningsAbout("Main_Play.png"), 0u);
}

TEST_F(Pictures, GreyAndSixteenBitFilesBecomeRgba) {
    const std::uint8_t grey[4] = {0, 85, 170, 255};
    writePng("grey.png", 4, 1, PNG_FORMAT_GRAY, grey);
    const auto g = director().textures().get("grey.png");
    ASSERT_EQ(g->width(), 4);
    EXPECT_EQ(std::vector<std::uint8_t>(g->pixels().begin() + 4, g->pixels().begin() + 8),
              (std::vector<std::uint8_t>{85, 85, 85, 255}));
    const std::uint16_t deep[4] = {65535, 65535, 65535, 65535};  // linear 16-bit RGBA, opaque white
    writePng("deep.png", 1, 1, PNG_FORMAT_LINEAR_RGB_ALPHA, deep);
    const auto d = director().textures().get("deep.png");
    EXPECT_EQ(d->pixels(), (std::vector<std::uint8_t>{255, 255, 255, 255}));
}

TEST_F(Pictures, MissingOrBrokenPicturesWarnOnceAndYieldAPlaceholder) {
    std::ofstream(dir_ / "broken.png") << "not a png at all";
    for (const std::string name : {"Nope Picture.png", "broken.png"}) {
        Ptr<Sprite> a = Sprite::create(name);
        Ptr<Sprite> b = Sprite::create(name);
        EXPECT_EQ(a->contentSize(), Size(Texture::kPlaceholderSize, Texture::kPlaceholderSize)) << name;
        ASSERT_TRUE(a->texture()->isPlaceholder());
        EXPECT_EQ(a->texture()->pixels().size(), std::size_t(4 * 64 * 64));
        EXPECT_EQ(std::vector<std::uint8_t>(a->texture()->pixels().begin(), a->texture()->pixels().begin() + 4),
                  (std::vector<std::uint8_t>{255, 0, 255, 255}));
        a = nullptr;
        b = nullptr;
        director().textures().purgeUnused();
        Ptr<Sprite> c = Sprite::create(name);  // asked again after a purge
        EXPECT_EQ(warningsAbout(name), 1u) << name;
        EXPECT_EQ(c->file(), name);
    }
}

TEST_F(Pictures, SetTextureChangesPictureAndSizeAndPurgeFreesUnusedOnes) {
    const std::uint8_t one[4] = {1, 2, 3, 255};
    std::vector<std::uint8_t> wide(10 * 2 * 4, 255);
    writePng("one.png", 1, 1, PNG_FORMAT_RGBA, one);
    writePng("wide.png", 10, 2, PNG_FORMAT_RGBA, wide.data());
    Ptr<Sprite> s = Sprite::create("one.png");
    scene->addChild(s);
    EXPECT_EQ(s->contentSize(), Size(1, 1));
    s->setTexture("wide.png");
    EXPECT_EQ(s->contentSize(), Size(10, 2));
    EXPECT_EQ(s->file(), "wide.png");
    EXPECT_EQ(director().textures().size(), 2u);
    director().textures().purgeUnused();
    EXPECT_EQ(director().textures().size(), 1u);
    EXPECT_EQ(director().textures().get("wide.png").get(), s->texture());
}

}  // namespace

namespace {

// Loading reads only a picture's size; its pixels come when first needed, or ahead of
// that one picture per frame, oldest first.
TEST_F(Pictures, PicturesAreDecodedWhenNeededOrOnePerFrameAhead) {
    const std::uint8_t px[4] = {255, 255, 255, 255};
    for (const char* name : {"a.png", "b.png", "c.png"}) writePng(name, 1, 1, PNG_FORMAT_RGBA, px);
    TextureCache& cache = director().textures();
    Ptr<Texture> a = cache.get("a.png"), b = cache.get("b.png"), c = cache.get("c.png");
    EXPECT_EQ(b->size(), Size(1, 1));
    EXPECT_FALSE(a->isDecoded());
    EXPECT_EQ(c->pixels().size(), 4u);  // needed now: decoded now
    director().runFrame(1.0 / 60);
    EXPECT_TRUE(a->isDecoded());
    EXPECT_FALSE(b->isDecoded());
    director().runFrame(1.0 / 60);
    EXPECT_TRUE(b->isDecoded());
}

// A loading screen entered through a fade preloads the screen after it. While the fade
// shows two screens the picture waits (readied then, it would add a third screen's
// pictures to the peak), and the end of the fade, which frees what no node shows, keeps it.
TEST_F(Pictures, APicturePreloadedDuringAFadeWaitsItOutAndOutlivesIt) {
    const std::uint8_t px[4] = {255, 255, 255, 255};
    for (const char* name : {"old.png", "next.png", "loose.png"}) writePng(name, 1, 1, PNG_FORMAT_RGBA, px);
    scene->addChild(Sprite::create("old.png"));
    TextureCache& cache = director().textures();
    director().replaceScene(hdk_test::NamedScene::create("LoadingScreen"), 1.0f);
    frames(1);  // the loading screen has entered; the fade runs
    cache.preload("next.png");
    const Weak<Texture> next(cache.get("next.png")), loose(cache.get("loose.png"));
    seconds(0.9);
    ASSERT_TRUE(director().isInTransition());
    EXPECT_FALSE(next->isDecoded()) << "readied while the fade shows two screens";
    seconds(0.2);
    ASSERT_FALSE(director().isInTransition());
    EXPECT_EQ(loose.get(), nullptr) << "a picture nobody shows, loaded but not preloaded, goes with the fade";
    ASSERT_NE(next.get(), nullptr) << "freed at the end of the fade";
    frames(1);
    EXPECT_TRUE(next->isDecoded());
    EXPECT_EQ(cache.get("next.png").get(), next.get());
}

// A file whose header reads but whose data is cut keeps its size and shows magenta.
TEST_F(Pictures, APictureBrokenPastItsHeaderKeepsItsSizeAndShowsMagenta) {
    std::vector<std::uint8_t> px(16 * 16 * 4, 200);
    writePng("cut.png", 16, 16, PNG_FORMAT_RGBA, px.data());
    fs::resize_file(dir_ / "cut.png", 60);
    Ptr<Texture> t = director().textures().get("cut.png");
    ASSERT_EQ(t->size(), Size(16, 16));
    ASSERT_EQ(t->pixels().size(), std::size_t(16 * 16 * 4));
    EXPECT_TRUE(t->isPlaceholder());
    EXPECT_EQ(std::vector<std::uint8_t>(t->pixels().begin(), t->pixels().begin() + 4),
              (std::vector<std::uint8_t>{255, 0, 255, 255}));
    EXPECT_EQ(warningsAbout("cut.png"), 1u);
}

// Read a band of rows at a time, every kind of file gives the pixels the whole decode
// gives; the kinds the rows cannot follow are decoded whole, and a cut file says so.
TEST_F(Pictures, RowByRowDecodingGivesTheWholeDecodesPixels) {
    const int w = 37, h = 23;
    std::vector<std::uint8_t> rgba(std::size_t(w) * h * 4), index(std::size_t(w) * h);
    for (std::size_t i = 0; i < rgba.size(); ++i) rgba[i] = std::uint8_t(i * 97 % 251);
    for (std::size_t i = 0; i < index.size(); ++i) index[i] = std::uint8_t(i % 3);
    const std::uint8_t colours[3 * 4] = {255, 0, 0, 128, 0, 255, 0, 255, 0, 0, 255, 0};
    png_image palette;
    std::memset(&palette, 0, sizeof palette);
    palette.version = PNG_IMAGE_VERSION;
    palette.width = w;
    palette.height = h;
    palette.format = PNG_FORMAT_RGBA | PNG_FORMAT_FLAG_COLORMAP;
    palette.colormap_entries = 3;
    ASSERT_TRUE(png_image_write_to_file(&palette, (dir_ / "palette.png").c_str(), 0, index.data(), 0, colours));
    writePng("rgba.png", w, h, PNG_FORMAT_RGBA, rgba.data());
    writePng("rgb.png", w, h, PNG_FORMAT_RGB, rgba.data());
    writePng("grey.png", w, h, PNG_FORMAT_GA, rgba.data());
    writePng("deep.png", w / 2, h, PNG_FORMAT_LINEAR_RGB_ALPHA, rgba.data());
    const struct {
        const char* file;
        bool whole;
    } kinds[] = {
        {"rgba.png", false}, {"rgb.png", false}, {"palette.png", false}, {"grey.png", true}, {"deep.png", true}};
    for (const auto& kind : kinds) {
        const std::string path = (dir_ / kind.file).string();
        std::ifstream in(path, std::ios::binary);
        const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::string error;
        const auto whole = detail::decodePng(bytes, error);
        ASSERT_TRUE(whole) << kind.file << ": " << error;
        auto rows = detail::PngRows::open(path, error);
        ASSERT_TRUE(rows) << kind.file << ": " << error;
        EXPECT_EQ(rows->decodedWhole(), kind.whole) << kind.file;
        ASSERT_EQ(rows->width(), whole->width);
        std::vector<std::uint8_t> got(whole->rgba.size());
        for (int y = 0; y < rows->height(); y += 5)
            ASSERT_TRUE(rows->read(got.data() + std::size_t(y) * std::size_t(whole->width) * 4, 5, error)) << error;
        EXPECT_EQ(rows->rowsLeft(), 0) << kind.file;
        EXPECT_EQ(got, whole->rgba) << kind.file;
    }

    fs::resize_file(dir_ / "rgba.png", fs::file_size(dir_ / "rgba.png") / 2);
    std::string error;
    auto cut = detail::PngRows::open((dir_ / "rgba.png").string(), error);
    ASSERT_TRUE(cut) << "the header is whole: " << error;
    std::vector<std::uint8_t> band(std::size_t(w) * h * 4);
    EXPECT_FALSE(cut->read(band.data(), h, error));
    EXPECT_NE(error.find("broken PNG data"), std::string::npos) << error;
    EXPECT_FALSE(cut->read(band.data(), 1, error)) << "a broken file reads no further";
    EXPECT_FALSE(detail::PngRows::open((dir_ / "none.png").string(), error));
}

// Texture pages: a packed picture keeps its name and size and draws from the page of the
// screen that shows it, chosen when its pixels are first needed and again after a scene
// change; a broken page index leaves every picture to its own file.
class Pages : public Pictures {
protected:
    void writeWhite(const std::string& name, int w, int h) {
        const std::vector<std::uint8_t> px(std::size_t(w) * std::size_t(h) * 4, 255);
        writePng(name, w, h, PNG_FORMAT_RGBA, px.data());
    }
    // Pages of 8x8 for `screens` (page name -> its screen); each picture is 4x2 with a
    // stored part of 2x2, placed in each page listed for it (a picture listing itself is
    // also shipped as its own file).
    TextureCache& start(const std::map<std::string, std::string>& screens,
                        const std::map<std::string, std::vector<std::string>>& pictures) {
        nlohmann::json index;
        for (const auto& [page, screen] : screens) {
            index["pages"][page] = {{"size", {8, 8}}, {"screen", screen}};
            if (page.find("-later") != std::string::npos) index["pages"][page]["later"] = true;
            writeWhite(page, 8, 8);
        }
        for (const auto& [picture, pages] : pictures) {
            nlohmann::json in = nlohmann::json::array();
            int x = 1;
            for (const std::string& page : pages) {
                if (page == picture) {
                    in.push_back({{"page", page}});
                    writeWhite(picture, 4, 2);
                } else {
                    in.push_back({{"page", page}, {"at", {x++, 1}}});
                }
            }
            index["pictures"][picture] = {{"size", {4, 2}}, {"inner", {1, 0, 2, 2}}, {"in", in}};
        }
        std::ofstream(dir_ / "pages.json") << index.dump();
        return director().textures();
    }
};

TEST_F(Pages, APictureTakesThePageHoldingMostOfTheScreenBeingMade) {
    TextureCache& cache =
        start({{"page-A.png", "A"}, {"page-B.png", "B"}}, {{"a.png", {"page-A.png"}},
                                                           {"shared.png", {"page-A.png", "page-B.png"}},
                                                           {"b.png", {"page-B.png"}},
                                                           {"c.png", {"page-B.png"}}});
    Ptr<Texture> shared = cache.get("shared.png"), b = cache.get("b.png"), c = cache.get("c.png");
    EXPECT_EQ(shared->name(), "shared.png");
    EXPECT_EQ(shared->size(), Size(4, 2));
    EXPECT_FALSE(b->isDecoded());
    ASSERT_NE(shared->page(), nullptr);
    EXPECT_EQ(shared->page()->name(), "page-B.png");
    EXPECT_EQ(b->page(), shared->page());
    EXPECT_EQ(c->page(), shared->page());
    EXPECT_EQ(shared->atInPage(), Vec2(2, 1));  // its place in page B, not in page A
    director().runFrame(1.0 / 60);              // decoding ahead decodes the page
    EXPECT_TRUE(c->isDecoded());
}

TEST_F(Pages, AfterASceneChangeSharedPicturesMoveToThePageOfTheScreenStaying) {
    TextureCache& cache =
        start({{"page-A.png", "A"}, {"page-B.png", "B"}},
              {{"a.png", {"page-A.png"}}, {"shared.png", {"page-A.png", "page-B.png"}}, {"b.png", {"page-B.png"}}});
    Ptr<Texture> a = cache.get("a.png"), shared = cache.get("shared.png");
    ASSERT_EQ(shared->page()->name(), "page-A.png");
    Weak<Texture> pageA(shared->page());
    Ptr<Texture> b = cache.get("b.png");
    EXPECT_EQ(b->page()->name(), "page-B.png");
    a = nullptr;  // screen A has gone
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
    EXPECT_EQ(cache.get("late.png")->page()->name(), "page-B-later.png");
}

// Readied ahead, a screen's "later" page waits until that screen shows alone (no fade, no
// other screen shown); its first page does not.
TEST_F(Pages, ALaterPageWaitsUntilItsScreenShowsAlone) {
    TextureCache& cache = start({{"page-B.png", "B"}, {"page-B-later.png", "B"}},
                                {{"b.png", {"page-B.png"}}, {"late.png", {"page-B-later.png"}}});
    Ptr<Texture> late = cache.get("late.png"), b = cache.get("b.png");
    cache.prepareAhead(2, nullptr, "");
    EXPECT_TRUE(b->isDecoded());
    EXPECT_FALSE(late->isDecoded());
    cache.prepareAhead(2, nullptr, "A");
    EXPECT_FALSE(late->isDecoded());
    cache.prepareAhead(2, nullptr, "B");
    EXPECT_TRUE(late->isDecoded());
}

// Readying pictures ahead loads their pages, which join the line being worked through.
TEST_F(Pages, ReadyingPicturesAheadWhilePagesJoinTheLine) {
    std::map<std::string, std::string> screens;
    std::map<std::string, std::vector<std::string>> pictures;
    for (int i = 0; i < 200; ++i) {
        const std::string page = "page-" + std::to_string(i) + ".png";
        screens[page] = "S" + std::to_string(i);
        pictures["p" + std::to_string(i) + ".png"] = {page};
    }
    TextureCache& cache = start(screens, pictures);
    std::vector<Ptr<Texture>> held;
    for (const auto& entry : pictures) held.push_back(cache.get(entry.first));
    cache.prepareAhead(held.size(), nullptr, "");
    for (const Ptr<Texture>& t : held) EXPECT_TRUE(t->isDecoded()) << t->name();
}

// A big picture one screen's page holds and other screens draw from its own file: it
// takes a page only where no page more is loaded for it, and never sways the choice.
TEST_F(Pages, APictureAlsoShippedAloneTakesOnlyAPageOfTheScreenInUse) {
    TextureCache& cache =
        start({{"page-A.png", "A"}, {"page-B.png", "B"}}, {{"bg.png", {"page-A.png", "bg.png"}},
                                                           {"a.png", {"page-A.png"}},
                                                           {"shared.png", {"page-A.png", "page-B.png"}},
                                                           {"b.png", {"page-B.png"}}});
    Ptr<Texture> bg = cache.get("bg.png");
    ASSERT_NE(bg->page(), nullptr);
    EXPECT_EQ(bg->page()->name(), "bg.png") << "no screen counts yet: its own file";
    EXPECT_EQ(bg->atInPage(), Vec2(1, 0));  // the stored part where it lies in the picture
    EXPECT_EQ(bg->size(), Size(4, 2));
    bg = nullptr;
    cache.purgeUnused();

    // On screen B (with the vote bg would give A, shared.png would tie and take page A).
    Ptr<Texture> b = cache.get("b.png"), shared = cache.get("shared.png");
    bg = cache.get("bg.png");
    EXPECT_EQ(bg->page()->name(), "bg.png");
    EXPECT_EQ(shared->page()->name(), "page-B.png");
    EXPECT_EQ(b->page(), shared->page());
    Weak<Texture> own(bg->page());

    // Screen A comes and B goes: bg moves into A's page and its own file is freed.
    Ptr<Texture> a = cache.get("a.png");
    b = nullptr;
    cache.purgeUnused();
    EXPECT_EQ(bg->page()->name(), "page-A.png");
    EXPECT_EQ(bg->atInPage(), Vec2(1, 1));
    EXPECT_EQ(shared->page(), bg->page());
    EXPECT_EQ(own.get(), nullptr) << "its own file should be freed once page A serves it";
}

TEST_F(Pages, ABrokenIndexIsOneMessageAndPicturesComeFromTheirFiles) {
    writeWhite("a.png", 3, 5);
    std::ofstream(dir_ / "pages.json") << R"({"pages": {}, "pictures": {"a.png": {"size": [3, 5]}}})";
    Ptr<Texture> a = director().textures().get("a.png");
    EXPECT_EQ(a->page(), nullptr);
    EXPECT_EQ(a->size(), Size(3, 5));
    EXPECT_EQ(a->pixels().size(), std::size_t(3 * 5 * 4));
    EXPECT_EQ(warningsAbout("pages.json"), 1u);
}

// A picture's mesh from the index is used as it is, unless it reaches outside the picture:
// then it is said once and the whole picture is drawn.
TEST_F(Pages, AMeshReachingOutsideItsPictureIsSaidOnceAndNotUsed) {
    writeWhite("a.png", 4, 2);
    writeWhite("b.png", 4, 2);
    std::ofstream(dir_ / "pages.json") << R"({"pages": {}, "pictures": {},
        "meshes": {"a.png": [[0, 2, 1, 3, 0, 4, false]], "b.png": [[0, 2, 0, 9, 0, 9, true]]}})";
    Ptr<Texture> a = director().textures().get("a.png"), b = director().textures().get("b.png");
    EXPECT_EQ(a->mesh(), (std::vector<MeshPart>{{0, 2, 1, 3, 0, 4, false}}));
    EXPECT_TRUE(b->mesh().empty());
    EXPECT_EQ(trace.logsMentioning("the mesh of picture \"b.png\" reaches outside it"), 1);
}

// Numbers of the index are whole and within a picture's reach, checked before any sum
// (which could overflow) and never cut to fit (2^32 + 640 is no 640).
TEST_F(Pages, NumbersOutOfRangeRefuseTheIndex) {
    const struct {
        const char* pointer;
        nlohmann::json value;
        const char* message;
    } cases[] = {
        {"/pictures/a.png/inner/0", 2147483647, "inner x is 2147483647, not a whole number from 0 to 4096"},
        {"/pictures/a.png/in/0/at/0", 2147483647, "in page \"page-A.png\": x is 2147483647"},
        {"/pictures/a.png/size/0", (std::uint64_t(1) << 32) + 640, "width is 4294967936"},
        {"/pages/page-A.png/size/1", std::uint64_t(-1), "the page height is 18446744073709551615"},
        {"/pictures/a.png/inner/2", 2.5, "inner width is 2.5"},
        {"/pictures/a.png/in/0/at/1", -1, "y is -1"},
        {"/pictures/a.png/inner/3", "2", "inner height is \"2\""},
        {"/meshes/a.png/0/2", -1, "the mesh of \"a.png\" is -1"},
        {"/meshes/a.png/0/0", 3, "the mesh of \"a.png\" is out of order"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pointer);
        EngineTest::TearDown();
        startDirector(dir_.string());
        nlohmann::json index = nlohmann::json::parse(R"({"pages": {"page-A.png": {"size": [8, 8], "screen": "A"}},
            "pictures": {"a.png": {"size": [4, 2], "inner": [1, 0, 2, 2], "in": [{"page": "page-A.png", "at": [1, 1]}]}},
            "meshes": {"a.png": [[0, 2, 1, 3, 1, 3, false]]}})");
        index[nlohmann::json::json_pointer(c.pointer)] = c.value;
        std::ofstream(dir_ / "pages.json") << index.dump();
        writeWhite("a.png", 4, 2);
        const int said = trace.logsMentioning("ignoring the page index");
        Ptr<Texture> a = director().textures().get("a.png");
        EXPECT_EQ(a->page(), nullptr) << "the index was used";
        EXPECT_EQ(trace.logsMentioning("ignoring the page index"), said + 1);
        EXPECT_EQ(trace.logsMentioning(c.message), 1) << ::testing::PrintToString(trace.logs());
    }
}

}  // namespace
