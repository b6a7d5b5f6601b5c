// The director: scene replacement with and without fades, queued requests, run state,
// services and the trace.

#include <stdexcept>

#include "engine_test.hpp"

using namespace e2d;
using hdk_test::EngineTest;
using hdk_test::NamedScene;

namespace {

TEST_F(EngineTest, ReplacementWithoutFadeReleasesTheOldSceneAndEverythingOnIt) {
    Ptr<Sprite> s = Sprite::create("missing.png");
    scene->addChild(s);
    bool ran = false;
    s->runAction(seq(delay(1), call([&] { ran = true; })));
    // Weak references watch the release without preventing it.
    Weak<NamedScene> oldScene(scene);
    Weak<Sprite> oldSprite(s);
    // A raw pointer for identity checks and the exit count. It is valid only until the switch on
    // the next frame frees the scene.
    NamedScene* old = scene.get();
    // The test gives up its own references so that whatever still keeps the old scene alive is the
    // engine's doing.
    s = nullptr;
    scene = nullptr;
    Ptr<NamedScene> next = NamedScene::create("Next");
    director().replaceScene(next);
    EXPECT_EQ(director().runningScene(), old);  // the switch waits for the next frame
    EXPECT_EQ(old->exits, 0);
    frames(1);
    EXPECT_EQ(director().runningScene(), next.get());
    EXPECT_EQ(next->enters, 1);
    EXPECT_FALSE(oldScene);
    EXPECT_FALSE(oldSprite);
    // The action was due after one second, so waiting two shows that it went with the scene.
    seconds(2);
    EXPECT_FALSE(ran);
    EXPECT_EQ(director().textures().size(), 0u);  // its picture was purged
    const auto events = trace.fieldsOf("scene");
    // The first event comes from the scene the fixture started, the second from the replacement.
    // Comparing whole objects also catches unexpected extra fields.
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0], (nlohmann::json{{"name", "TestScreen"}, {"fade", 0}}));
    EXPECT_EQ(events[1], (nlohmann::json{{"name", "Next"}, {"fade", 0}}));
}

TEST_F(EngineTest, FadeKeepsBothScenesTickingThenReleasesTheOldOne) {
    Ptr<Node> oldNode = Node::create();
    scene->addChild(oldNode);
    oldNode->runAction(moveBy(1, {60, 0}));
    Weak<NamedScene> oldScene(scene);
    NamedScene* old = scene.get();
    scene = nullptr;
    Ptr<NamedScene> next = NamedScene::create("Next");
    Ptr<Node> newNode = Node::create();
    next->addChild(newNode);
    newNode->runAction(moveBy(1, {60, 0}));
    director().replaceScene(next, 1.0f);
    // The trace event is written when the request is made, before any frame has run.
    EXPECT_EQ(trace.fieldsOf("scene").back(), (nlohmann::json{{"name", "Next"}, {"fade", 1.0}}));
    frames(1);
    EXPECT_EQ(next->enters, 1);  // the new scene enters when the fade starts
    EXPECT_EQ(director().runningScene(), next.get());
    // 59 frames in total. Both nodes move one point per frame, so 59 on each shows that neither
    // scene missed a tick, the new one being counted from the very frame it entered.
    frames(58);
    ASSERT_TRUE(oldScene);
    EXPECT_EQ(old->exits, 0);
    EXPECT_NEAR(oldNode->position().x, 59, 1e-3);
    EXPECT_NEAR(newNode->position().x, 59, 1e-3);
    EXPECT_TRUE(director().isInTransition());
    // Drops the test's hold on the old scene's child before the 60th frame ends the fade and
    // releases that scene.
    oldNode = nullptr;
    frames(1);
    EXPECT_FALSE(director().isInTransition());
    EXPECT_FALSE(oldScene);
}

TEST_F(EngineTest, RequestsDuringAFadeAreQueuedNeverLostNeverDoubled) {
    Ptr<NamedScene> b = NamedScene::create("B"), c = NamedScene::create("C"), d = NamedScene::create("D");
    Weak<NamedScene> wb(b);
    director().replaceScene(b, 0.5f);
    frames(10);
    // Neither request may cut the running fade short or overwrite the other. They are taken one
    // per frame once it ends: B is still running on frame 30, C comes on 31 and D starts fading in
    // on 32.
    director().replaceScene(c);        // during the fade
    director().replaceScene(d, 0.5f);  // and one more behind it
    frames(20);                        // the fade to B ends on frame 30
    EXPECT_EQ(director().runningScene(), b.get());
    frames(1);
    EXPECT_EQ(director().runningScene(), c.get());
    // A request that is still waiting counts as a transition, even though C itself came without a
    // fade.
    EXPECT_TRUE(director().isInTransition());  // D's fade is still to come
    frames(1);
    EXPECT_EQ(director().runningScene(), d.get());
    frames(30);
    EXPECT_FALSE(director().isInTransition());
    b = nullptr;
    c = nullptr;
    // B must be free once it has been replaced and the test has let go of it; nothing in the queue
    // may keep it.
    EXPECT_FALSE(wb);
    EXPECT_EQ(d->enters, 1);
    EXPECT_EQ(d->exits, 0);
    std::vector<std::string> names;
    for (const auto& e : trace.fieldsOf("scene")) names.push_back(e["name"]);
    EXPECT_EQ(names, (std::vector<std::string>{"TestScreen", "B", "C", "D"}));
}

TEST_F(EngineTest, EndStopsTheLoopAndIsTraced) {
    director().end();
    // Taken after end(), so the three frames that follow must leave the counter where it was.
    const auto before = director().frames();
    frames(3);
    EXPECT_TRUE(director().hasEnded());
    EXPECT_EQ(director().frames(), before);
    ASSERT_EQ(trace.fieldsOf("engine").size(), 1u);
    EXPECT_EQ(trace.fieldsOf("engine")[0]["what"], "end");
}

TEST_F(EngineTest, OpenUrlOnlyForWebAddresses) {
    EXPECT_TRUE(director().openUrl("https://example.org/privacy"));
    EXPECT_TRUE(director().openUrl("http://example.org"));
    EXPECT_FALSE(director().openUrl("file:///etc/passwd"));
    EXPECT_FALSE(director().openUrl("javascript:alert(1)"));
    const auto urls = trace.fieldsOf("url");
    // The two accepted addresses leave url events. The two refused ones leave log events instead,
    // so a refusal is visible in the trace.
    ASSERT_EQ(urls.size(), 2u);
    EXPECT_EQ(urls[0]["url"], "https://example.org/privacy");
    EXPECT_EQ(trace.fieldsOf("log").size(), 2u);
}

TEST_F(EngineTest, LogWritesATraceEventTheDebugLogGoesToTheTerminalOnlyWhenAsked) {
    // Captures stderr so the terminal output can be compared exactly: the first debug line must be
    // absent from it, although all three lines reach the trace.
    testing::internal::CaptureStderr();
    logf("audio: warning: %s", "no device");
    // Formatted like printf with rounding, so 12.4 becomes 12 and 99.6 becomes 100.
    debugLogf("Vec2(%.0f,%.0f)", 12.4, 99.6);
    setDebugLogEcho(true);
    debugLog("Vec2(1,2)");
    setDebugLogEcho(false);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "audio: warning: no device\nVec2(1,2)\n");
    const auto logs = trace.fieldsOf("log");
    ASSERT_EQ(logs.size(), 3u);
    EXPECT_EQ(logs[1]["text"], "Vec2(12,100)");
    EXPECT_EQ(logs[2]["text"], "Vec2(1,2)");
}

TEST(DirectorLifetime, EachStartIsFresh) {
    Services s;
    Director::start(std::move(s));
    // Pausing, running a scene and counting a frame give the first director state that would show
    // if any of it carried over to the second.
    director().pause();
    director().runWithScene(Scene::create());
    director().runFrame(1.0 / 60);
    Weak<Scene> first(director().runningScene());
    Director::start(Services{});
    EXPECT_FALSE(first);  // the old director released its scene
    EXPECT_FALSE(director().isPaused());
    EXPECT_EQ(director().frames(), 0u);
    EXPECT_EQ(director().runningScene(), nullptr);
    Director::shutdown();
    EXPECT_FALSE(Director::exists());
    // Asking for a director before a host started one is a start-order fault, not a new
    // empty director.
    EXPECT_THROW(director(), std::logic_error);
    EXPECT_FALSE(Director::exists());
}

TEST(RecordingAudio, WritesEveryEventAndForwards) {
    CapturingTrace t;
    // t is declared before audio because the recorder writes into it for as long as it is used.
    auto audio = recordingAudio(nullAudio(), t);
    const unsigned a = audio->playEffect("tap.mp3");
    // The ids must be nonzero and distinct, since stopEffect finds the sound by its id.
    const unsigned b = audio->playEffect("fry.mp3", true);
    EXPECT_NE(a, 0u);
    EXPECT_NE(a, b);
    audio->stopEffect(b);
    audio->pauseAllEffects();
    audio->resumeAllEffects();
    audio->stopAllEffects();
    audio->playMusic("music1.mp3");
    audio->pauseMusic();
    audio->resumeMusic();
    audio->setEffectsVolume(0.3f);
    audio->setMusicVolume(0);
    EXPECT_FLOAT_EQ(audio->effectsVolume(), 0.3f);
    EXPECT_FLOAT_EQ(audio->musicVolume(), 0);
    // playMusic was called without a loop argument and is expected to be traced as looping. The
    // 0.3 here is a double, while widening 0.3f gives 0.300000012, so the recorder has to write a
    // rounded value for this exact comparison to hold.
    const std::vector<nlohmann::json> expected = {
        {{"ev", "effect"}, {"file", "tap.mp3"}, {"loop", false}, {"id", a}},
        {{"ev", "effect"}, {"file", "fry.mp3"}, {"loop", true}, {"id", b}},
        {{"ev", "effect-stop"}, {"id", b}},
        {{"ev", "effects-pause-all"}},
        {{"ev", "effects-resume-all"}},
        {{"ev", "effects-stop-all"}},
        {{"ev", "music"}, {"file", "music1.mp3"}, {"loop", true}},
        {{"ev", "music-pause"}},
        {{"ev", "music-resume"}},
        {{"ev", "volume"}, {"channel", "effects"}, {"value", 0.3}},
        {{"ev", "volume"}, {"channel", "music"}, {"value", 0}},
    };
    std::vector<nlohmann::json> lines;
    for (const TraceEvent& e : t.events) {
        // The event name is folded into a copy of the fields, so one comparison covers name,
        // fields and order.
        nlohmann::json line = e.fields;
        line["ev"] = e.ev;
        lines.push_back(line);
    }
    EXPECT_EQ(lines, expected);
}

TEST(NoHost, FindsNothing) {
    // With no host present a call must give an empty optional, which callers can tell apart from a
    // call that returned a value.
    EXPECT_FALSE(noHost()->callStatic("org/hotdog/App", "displayInterstitial", "()V", {}).has_value());
}

}  // namespace
