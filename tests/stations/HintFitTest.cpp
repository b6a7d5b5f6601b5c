// Every hint of every station, at its resting place, ends inside the screen (the font we
// ship for the game's named face must be about as narrow as that face) and keeps clear of
// the station's items.
#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "station_test.hpp"

using namespace e2d;

namespace {

const char* const kStations[] = {"JScreen1", "JScreen2", "JScreen3", "JScreen4", "JScreen5", "IScreen1",
                                 "IScreen3", "IScrren4", "IScreen5", "RScreen1", "RScreen4"};

class HintFitTest : public StationTest {
protected:
    // The rightmost screen column the label's text lights, drawn alone on black (-1 if none).
    int rightmostInk(Label* label) {
        std::vector<std::pair<Node*, bool>> shown;
        for (const auto& c : station().children()) {
            shown.emplace_back(c.get(), c->isVisible());
            c->setVisible(c.get() == label);
        }
        const Rect band = label->boundingBox();
        int right = -1;
        for (int x = 1135; x >= 0 && right < 0; --x)
            for (float y = std::max(0.0f, band.minY()); y < std::min(640.0f, band.maxY()) && right < 0; y += 1)
                if (pixel({float(x) + 0.5f, y + 0.5f}).r > 96) right = x;
        for (auto [node, visible] : shown) node->setVisible(visible);
        return right;
    }
    // The lit pixels of the hint's band (y 480 to 640), drawn on black with only the
    // station's children that `drawn` picks.
    std::vector<bool> ink(const std::function<bool(const Node*)>& drawn) {
        std::vector<std::pair<Node*, bool>> shown;
        for (const auto& c : station().children()) {
            shown.emplace_back(c.get(), c->isVisible());
            c->setVisible(c->isVisible() && drawn(c.get()));
        }
        wait(kFrame);
        std::vector<bool> lit;
        for (int y = kBandY; y < 640; ++y)
            for (int x = 0; x < 1136; ++x) {
                const Rgb c = pixel({float(x) + 0.5f, float(y) + 0.5f});
                lit.push_back(c.r + c.g + c.b > 60);
            }
        for (auto [node, visible] : shown) node->setVisible(visible);
        return lit;
    }
    static constexpr int kBandY = 480;
};

TEST_F(HintFitTest, EveryHintEndsInsideTheScreenAtRest) {
    if (!drawing()) GTEST_SKIP() << "no EGL display here";
    int widest = -1;
    std::string widestText;
    for (const char* name : kStations) {
        SCOPED_TRACE(name);
        open(name);
        wait(2.5);  // the station's own first hint has come and settled
        std::vector<std::pair<int, std::string>> hints(station().hintTable().begin(), station().hintTable().end());
        hints.emplace_back(-1000, "Good Job");  // what an unlisted number shows
        for (const auto& [n, text] : hints) {
            station().HintLabelCome(n);
            wait(2.0);  // the old label has gone, the new one has slid in
            Label* label = station().hintLabel();
            ASSERT_NE(label, nullptr);
            ASSERT_EQ(label->string(), text);
            ASSERT_EQ(label->numberOfRunningActions(), 0u) << "at rest";
            const int right = rightmostInk(label);
            EXPECT_GT(right, 0) << text << " draws nothing";
            EXPECT_LT(right, 1135) << "\"" << text << "\" runs off the right edge";
            if (right > widest) widest = right, widestText = text;
        }
    }
    // For the record: how close the widest hint comes to the edge.
    std::printf("widest hint at rest: \"%s\" ends at x = %d of 1136\n", widestText.c_str(), widest + 1);
}

// A hint at rest is read over the station's pictures, never on one of them: its text keeps
// clear of every item the station shows when it opens (the background aside) by more
// than its shadow's offset.
TEST_F(HintFitTest, EveryHintAtRestStaysClearOfTheItems) {
    if (!drawing()) GTEST_SKIP() << "no EGL display here";
    constexpr int kClear = 6;  // points between the text and an item, at least
    for (const char* name : kStations) {
        SCOPED_TRACE(name);
        open(name);
        wait(2.5);
        const Node* background = nullptr;  // the screen-sized picture under everything
        for (const auto& c : station().children())
            if (c->contentSize() == Size(1136, 640) && dynamic_cast<const Sprite*>(c.get())) background = c.get();
        std::vector<std::pair<int, std::string>> hints(station().hintTable().begin(), station().hintTable().end());
        hints.emplace_back(-1000, "Good Job");
        for (const auto& [n, text] : hints) {
            station().HintLabelCome(n);
            wait(2.0);
            Label* label = station().hintLabel();
            ASSERT_NE(label, nullptr);
            const std::vector<bool> words = ink([&](const Node* c) { return c == label; });
            const std::vector<bool> items = ink([&](const Node* c) {
                return c != label && c != background && !dynamic_cast<const Label*>(c) &&
                       std::string(c->typeName()) != "SettingPenal";
            });
            const int rows = int(words.size() / 1136);
            int nearest = kClear + 1, atX = 0, atY = 0;
            for (int y = 0; y < rows; ++y)
                for (int x = 0; x < 1136; ++x) {
                    if (!words[std::size_t(y * 1136 + x)]) continue;
                    for (int dy = -kClear; dy <= kClear; ++dy)
                        for (int dx = -kClear; dx <= kClear; ++dx) {
                            const int ix = x + dx, iy = y + dy, d = std::max(std::abs(dx), std::abs(dy));
                            if (ix < 0 || ix >= 1136 || iy < 0 || iy >= rows || d >= nearest) continue;
                            if (items[std::size_t(iy * 1136 + ix)]) nearest = d, atX = x, atY = kBandY + y;
                        }
                }
            EXPECT_GT(nearest, kClear) << "\"" << text << "\" comes within " << nearest << " of an item at " << atX
                                       << " " << atY;
        }
    }
}

}  // namespace
