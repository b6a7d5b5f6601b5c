// Without a GL context (headless where no EGL display can be had) render textures and
// progress timers still work as nodes: nothing is drawn, nothing is logged, nothing breaks.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "e2d/debug.hpp"
#include "e2d/director.hpp"
#include "e2d/progress.hpp"
#include "e2d/render_texture.hpp"
#include "e2d/services.hpp"
#include "trace.hpp"

namespace {

// Runs a director that is never given a renderer, with a render texture and a half-full bar in its
// scene, and checks that thirty frames of painting leave the trace empty and the nodes' sizes and
// dump intact.
TEST(NoRenderer, RenderTexturesAndBarsRunSilently) {
    CapturingTrace events;
    e2d::Services s;
    s.trace = &events;
    e2d::Director& d = e2d::Director::start(std::move(s));
    auto scene = e2d::Scene::create();
    auto rt = e2d::RenderTexture::create(64, 32);
    scene->addChild(rt);
    auto bar = e2d::ProgressTimer::create(e2d::Sprite::createWithTexture(
        e2d::Texture::fromPixels(10, 4, std::vector<std::uint8_t>(10 * 4 * 4, 255), "bar")));
    bar->setPercentage(50);
    scene->addChild(bar);
    d.runWithScene(scene);
    // Starting the scene may trace events of its own; dropping them leaves only what the frames
    // below cause.
    events.events.clear();
    auto bite = e2d::Sprite::createWithTexture(e2d::Texture::fromPixels(2, 2, std::vector<std::uint8_t>(16, 255), "b"));
    for (int frame = 0; frame < 30; ++frame) {
        // Even frames begin with a green clear, odd ones without a clear colour, so both ways of
        // beginning run fifteen times.
        rt->begin(frame % 2 ? std::nullopt : std::optional(e2d::Color4F{0, 1, 0, 1}));
        rt->drawNode(*bite);
        rt->end();
        d.runFrame(1.0 / 60);
    }
    // The message is evaluated only when the check fails, so front() is not called on an empty
    // list.
    EXPECT_TRUE(events.events.empty()) << events.events.size() << " events, first: " << events.events.front().ev;
    EXPECT_EQ(rt->contentSize(), e2d::Size(64, 32));
    EXPECT_EQ(bar->contentSize(), e2d::Size(10, 4));

    const nlohmann::json dump = e2d::dumpOf(*scene);
    const auto& kids = dump["children"];
    // Must stop the test on failure, as the lines below index both children.
    ASSERT_EQ(kids.size(), 2u);
    EXPECT_EQ(kids[0]["type"], "RenderTexture");
    EXPECT_EQ(kids[1]["type"], "ProgressTimer");
    EXPECT_EQ(kids[1]["percent"], 50.0);
    e2d::Director::shutdown();
}

TEST(NoRenderer, PercentageStaysWithinItsRange) {
    e2d::Director::start(e2d::Services{});
    auto bar = e2d::ProgressTimer::create(nullptr);  // no picture: an empty bar, no crash
    // NAN follows 250, which leaves the bar at 100, so reading 0 shows it was set and not ignored.
    const std::pair<float, float> cases[] = {{-5, 0}, {0, 0}, {42.5f, 42.5f}, {100, 100}, {250, 100}, {NAN, 0}};
    for (auto [in, want] : cases) {
        bar->setPercentage(in);
        EXPECT_EQ(bar->percentage(), want) << "set " << in;
    }
    e2d::Director::shutdown();
}

}  // namespace
