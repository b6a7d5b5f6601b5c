// Frame animation (an action) on a sprite: each picture for its delay, in order, forever.
#include "widgets_fixture.hpp"

using namespace e2d;

namespace {
class AnimateTest : public widgets_test::WidgetTest {};
}  // namespace

TEST_F(AnimateTest, ShowsEachFrameForItsDelayAndRepeats) {
    const std::vector<std::string> files = {picture("f1.png", 10, 10, {255, 0, 0, 255}),
                                            picture("f2.png", 20, 10, {0, 255, 0, 255}),
                                            picture("f3.png", 30, 10, {0, 0, 255, 255})};
    auto s = Sprite::create("f1.png");
    scene_->addChild(s);
    s->runAction(repeatForever(animate(files, 0.1f)));
    // Frames of 1/60 s: each picture holds for 6 frames; the cycle is 0.3 s.
    const std::pair<int, const char*> expected[] = {{1, "f1.png"},  {5, "f1.png"},  {7, "f2.png"}, {13, "f3.png"},
                                                    {17, "f3.png"}, {19, "f1.png"}, {25, "f2.png"}};
    int done = 0;
    for (auto [frame, file] : expected) {
        frames(frame - done);
        done = frame;
        EXPECT_EQ(s->file(), file) << "after " << frame << " frames";
    }
    EXPECT_EQ(s->contentSize(), Size(20, 10)) << "the size follows the picture";
}
