// Asset files that are not what they should be: a FIFO (which would block the start for
// ever), a folder, a file past its kind's cap, and files that cannot be opened for want of
// descriptors. Each is refused with a message naming the file and the real cause, and the
// game goes on with its placeholder, its empty system or its own files.
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <vector>

#include "e2d/asset_file.hpp"
#include "engine_test.hpp"

using namespace e2d;
namespace fs = std::filesystem;

namespace {

struct Kind {
    const char* name;
    const char* file;   // what goes wrong, in the asset folder
    std::size_t cap;    // the kind's cap on bytes read
    const char* index;  // the page index to write first, if any
    std::function<void()> load;
    const char* message;  // the start of the message, before the cause
};

const char* const kOnePage = R"({"pages": {"page-A.png": {"size": [8, 8], "screen": "A"}},
    "pictures": {"a.png": {"size": [8, 8], "inner": [0, 0, 8, 8], "in": [{"page": "page-A.png", "at": [0, 0]}]}}})";

const Kind kKinds[] = {
    {"Picture", "x.png", kMaxPictureFileBytes, nullptr,
     [] { EXPECT_TRUE(director().textures().get("x.png")->isPlaceholder()); },
     "cannot load picture \"x.png\" (the file "},
    {"Page", "page-A.png", kMaxPictureFileBytes, kOnePage,
     [] {
         Ptr<Texture> t = director().textures().get("a.png");
         ASSERT_NE(t->page(), nullptr);
         EXPECT_TRUE(t->isPlaceholder());
     },
     "cannot load picture \"page-A.png\" (the file "},
    {"Index", "pages.json", kMaxIndexFileBytes, nullptr, [] { director().textures().get("a.png"); },
     "/pages.json\" (the file "},
    {"Particles", "p.plist", std::size_t(8) << 20, nullptr,
     [] { EXPECT_EQ(ParticleSystem::create("p.plist")->maxParticles(), 0); }, "ParticleSystem \"p.plist\": the file "},
    {"FontList", "fonts.txt", kMaxIndexFileBytes, nullptr, [] { Label::create("Hi", "", 20); },
     "/fonts.txt\" (the file "},
};

struct Trouble {
    const char* name;
    std::function<void(const fs::path& at, std::size_t cap)> make;
    const char* cause;
};

const Trouble kTroubles[] = {
    {"Fifo", [](const fs::path& at, std::size_t) { ASSERT_EQ(::mkfifo(at.c_str(), 0644), 0); }, "is a FIFO"},
    {"Folder", [](const fs::path& at, std::size_t) { fs::create_directory(at); }, "is a folder"},
    // Sparse: past the cap on disk, nothing in memory unless it is read.
    {"PastItsCap",
     [](const fs::path& at, std::size_t cap) {
         std::ofstream(at) << "x";
         fs::resize_file(at, cap + 1);
     },
     "is larger than"},
    {"LinkToNothing", [](const fs::path& at, std::size_t) { fs::create_symlink("nowhere", at); },
     "is a link to nothing"},
};

void PrintTo(const Kind& k, std::ostream* os) { *os << k.name; }
void PrintTo(const Trouble& t, std::ostream* os) { *os << t.name; }

class BadAssetFiles : public hdk_test::EngineTest, public ::testing::WithParamInterface<std::tuple<Kind, Trouble>> {
protected:
    void SetUp() override {
        // One folder per case: a font list is said once per folder.
        static int cases = 0;
        dir_ = fs::temp_directory_path() /
               ("hdk-asset-files-" + std::to_string(::getpid()) + "-" + std::to_string(++cases));
        fs::create_directories(dir_);
        startDirector(dir_.string());
    }
    void TearDown() override {
        EngineTest::TearDown();
        fs::remove_all(dir_);
    }
    fs::path dir_;
};

TEST_P(BadAssetFiles, AreRefusedWithTheirCause) {
    const auto& [kind, trouble] = GetParam();
    if (kind.index) std::ofstream(dir_ / "pages.json") << kind.index;
    trouble.make(dir_ / kind.file, kind.cap);
    kind.load();
    EXPECT_EQ(trace.logsMentioning(std::string(kind.message) + trouble.cause), 1)
        << ::testing::PrintToString(trace.logs());
}

INSTANTIATE_TEST_SUITE_P(Engine, BadAssetFiles,
                         ::testing::Combine(::testing::ValuesIn(kKinds), ::testing::ValuesIn(kTroubles)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) + std::get<1>(info.param).name;
                         });

// A font file that is no font file: labels fall back to the default font where they
// can, and the message says what was found.
TEST_F(BadAssetFiles, FontFilesSayWhatIsWrongWithThem) {
    const struct {
        const char* name;
        std::function<void(const fs::path&)> make;
        const char* message;
    } cases[] = {
        {"fifo.otf", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0644), 0); },
         "font \"fifo.otf\" is a FIFO and there is no default font"},
        {"folder.otf", [](const fs::path& p) { fs::create_directory(p); }, "font \"folder.otf\" is a folder"},
        {"link.otf", [](const fs::path& p) { fs::create_symlink("nowhere", p); },
         "font \"link.otf\" is a link to nothing"},
        {"huge.otf",
         [](const fs::path& p) {
             std::ofstream(p) << "x";
             fs::resize_file(p, kMaxFontFileBytes + 1);
         },
         "huge.otf\" (the file is larger than 16777216 bytes)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.make(dir_ / c.name);
        Label::create("Hi", c.name, 20);
        EXPECT_EQ(trace.logsMentioning(c.message), 1) << ::testing::PrintToString(trace.logs());
    }
}

// With every descriptor taken, a file that is there must not read as missing.
TEST_F(BadAssetFiles, OutOfDescriptorsSaysSo) {
    std::ofstream(dir_ / "p.plist") << "<plist><dict></dict></plist>";
    std::ofstream(dir_ / "x.png") << "a picture";
    // Made once first: the sanitizers look at a new kind of object through a pipe, which
    // they could not open with no descriptor left.
    ParticleSystem::create("p.plist");
    director().textures().get("y.png");
    std::vector<int> taken;
    for (int fd; (fd = ::dup(0)) >= 0;) taken.push_back(fd);
    ASSERT_EQ(errno, EMFILE);
    auto ps = ParticleSystem::create("p.plist");
    Ptr<Texture> t = director().textures().get("x.png");
    for (int fd : taken) ::close(fd);
    EXPECT_EQ(trace.logsMentioning("\"p.plist\": the file cannot be opened (Too many open files)"), 1)
        << ::testing::PrintToString(trace.logs());
    EXPECT_EQ(trace.logsMentioning("\"x.png\" (the file cannot be opened (Too many open files))"), 1)
        << ::testing::PrintToString(trace.logs());
}

}  // namespace
