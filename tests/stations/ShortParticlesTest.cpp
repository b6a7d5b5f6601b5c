// Particle descriptions that end (every duration cut to 0.05 s): a shower a station starts
// and stops again outlives each ending, and shows again at each start.
#include <fstream>
#include <functional>
#include <regex>
#include <sstream>

#include "station_test.hpp"

using namespace e2d;
namespace fs = std::filesystem;

namespace {

constexpr Vec2 kItemAt{242, 355};  // the toppings station's bottles and bowls
constexpr Vec2 kOnHotDog{600, 360};
constexpr Vec2 kKnob{329, 201};  // the tortilla station's stove
constexpr Vec2 kOilBottle{766, 457};
constexpr Vec2 kOverPan{420, 480};

class ShortParticles;

struct ShortCase {
    const char* name;
    const char* station;
    void (ShortParticles::*play)();
    const char* shower;
    std::size_t shown;  // `particle` events of the shower: once made, then once per start
    std::size_t kept;   // showers of that description on the station
};
void PrintTo(const ShortCase& c, std::ostream* o) { *o << c.name; }

class ShortParticles : public StationTest, public ::testing::WithParamInterface<ShortCase> {
public:
    // The built assets, with every particle description ending after 0.05 s.
    void SetUp() override {
        StationTest::SetUp();
        assets_ = data_ / "assets";
        fs::create_directories(assets_);
        const std::regex duration(R"((<key>duration</key>\s*)<(real|integer)>[^<]*</(real|integer)>)");
        for (const auto& entry : fs::directory_iterator(builtAssets())) {
            const fs::path to = assets_ / entry.path().filename();
            if (entry.path().extension() != ".plist") {
                fs::create_symlink(entry.path(), to);
                continue;
            }
            std::ifstream in(entry.path());
            std::stringstream text;
            text << in.rdbuf();
            std::ofstream(to) << std::regex_replace(text.str(), duration, "$1<real>0.05</real>");
        }
        startDirector();
    }

    // Stove on, the oil poured: the pan sizzles from then on.
    void oilInThePan() {
        tap(kKnob);
        waitFor([&] { return station().step() == 1 && station().touchesOn(); });
        wait(1.2);
        bring(kOilBottle, kOverPan);
        waitFor([&] { return station().step() == 2; });
        wait(3);
    }
    // Both sauces, then spinach and carrot, each bowl showering once.
    void toppings() {
        wait(2.4);
        for (int step = 1; step <= 4; ++step) {
            bring(kItemAt, kOnHotDog);
            if (step < 4) waitFor([&] { return station().step() == step + 1 && station().touchesOn(); });
            wait(1.2);
        }
        waitFor([&] { return countOf("RenderTexture") == 1; });
    }

    std::size_t showers(const std::string& file) const {
        std::size_t n = 0;
        std::function<void(const Node*)> walk = [&](const Node* node) {
            if (auto* ps = dynamic_cast<const ParticleSystem*>(node); ps && ps->file() == file) ++n;
            for (const auto& child : node->children()) walk(child.get());
        };
        walk(&station());
        return n;
    }
};

TEST_P(ShortParticles, AShowerOutlivesItsEndingAndShowsAtEachStart) {
    const ShortCase& c = GetParam();
    open(c.station);
    (this->*c.play)();
    EXPECT_EQ(events("particle", {{"file", c.shower}}).size(), c.shown);
    EXPECT_EQ(showers(c.shower), c.kept) << "a shower removed itself";
}

using S = ShortParticles;
INSTANTIATE_TEST_SUITE_P(
    Stations, ShortParticles,
    ::testing::Values(ShortCase{"tortilla_sizzle", "JScreen2", &S::oilInThePan, "fry_oil.plist", 2, 1},
                      ShortCase{"toppings", "JScreen5", &S::toppings, "chocolateParticle.plist", 4, 2}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
