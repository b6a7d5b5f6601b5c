// Every hint of every station, at its resting place, ends inside the screen: the font we
// ship for the game's named face must be about as narrow as that face.
#include <algorithm>

#include "station_test.hpp"
#include "stations.hpp"

using namespace e2d;

namespace {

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
};

TEST_F(HintFitTest, EveryHintEndsInsideTheScreenAtRest) {
    if (!drawing()) GTEST_SKIP() << "no EGL display here";
    int widest = -1;
    std::string widestText;
    for (const RoutedStation& s : routedStations()) {
        SCOPED_TRACE(s.name);
        open(s.name);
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

}  // namespace
