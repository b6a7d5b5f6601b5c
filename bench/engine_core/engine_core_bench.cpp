// Engine core costs: one frame of 10,000 repeating action sequences, and one touch
// dispatched to 100 listeners. Heap allocations are counted by replacing the global
// operator new and reported per frame / per touch.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <new>

#include <e2d/e2d.hpp>
#include <e2d/scheduler.hpp>

namespace {
// Measures two engine costs: time through the benchmark library, and heap use through this
// counter, which the replaced operator new raises. Both benchmarks start a director, build their
// nodes, run some uncounted rounds, take a snapshot of the counter and divide its growth by the
// passes timed. The counter is process-wide, so whatever else allocates during the loop is counted
// as well.
std::size_t allocations = 0;
}

// GCC takes these replacements for a malloc/delete mismatch once they are inlined.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(std::size_t n) {
    ++allocations;
    // malloc(0) may return null without being out of memory, so at least one byte is requested.
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
// The array form goes through the single form, so an array is counted once.
void* operator new[](std::size_t n) { return operator new(n); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { operator delete(p); }
void operator delete[](void* p, std::size_t) noexcept { operator delete(p); }

namespace {

using namespace e2d;

void startEngine() {
    Director::start(Services{});
    director().setView(director().makeDefaultView());
    director().runWithScene(Scene::create());
}

void BM_ActionFrame(benchmark::State& state) {
    startEngine();
    const int count = int(state.range(0));
    Scene* scene = director().runningScene();
    for (int i = 0; i < count; ++i) {
        Ptr<Node> n = Node::create();
        n->setPosition(float(i % 1136), float(i % 640));
        scene->addChild(n);
        // One round lasts 0.5 + 0.25 + 0.5 + 0.25 + 0.5 + 0.3 + 0.2 = 2.5 s. The moves and turns
        // cancel out and the scale returns to 1, so the nodes do not drift however long the loop
        // runs.
        n->runAction(
            repeatForever(seq(moveBy(0.5f, {40, 0}), rotateBy(0.25f, 90), moveBy(0.5f, {-40, 0}), rotateBy(0.25f, -90),
                              jumpBy(0.5f, {0, 0}, 20, 2), easeInOut(scaleTo(0.3f, 1.2f), 2), scaleTo(0.2f, 1))));
    }
    for (int i = 0; i < 120; ++i) director().runFrame(1.0 / 60);  // reach the working size
    const std::size_t before = allocations;
    std::size_t frames = 0;
    // The library picks the number of passes, so the loop counts them for the average.
    for (auto _ : state) {
        director().runFrame(1.0 / 60);
        ++frames;
    }
    state.counters["allocs/frame"] = double(allocations - before) / double(frames);
    state.counters["actions"] = double(director().scheduler().actionCount());
    Director::shutdown();
}
BENCHMARK(BM_ActionFrame)->Arg(10000)->Unit(benchmark::kMicrosecond);

void BM_TouchTo100Listeners(benchmark::State& state) {
    startEngine();
    Scene* scene = director().runningScene();
    int began = 0;
    for (int i = 0; i < 100; ++i) {
        Ptr<Node> s = Node::create();
        s->setContentSize({64, 64});
        s->setAnchorPoint({0.5f, 0.5f});
        // Centres are 10 apart and boxes 64 wide, so at the start the touch at x = 500 lies within
        // the boxes of nodes 47 to 53, centred at 470 to 530.
        s->setPosition(float(10 * i), 300);
        scene->addChild(s, i % 7);
        Ptr<TouchListener> l = TouchListener::create();
        Node* raw = s.get();
        // The closure holds a raw node pointer and a reference to a local counter, so both must
        // last until the final touch.
        l->onBegan = [raw, &began](const Touch& t) {
            ++began;
            return raw->boundingBox().contains(raw->parent()->convertToNodeSpace(t.location));
        };
        l->onMoved = [raw](const Touch& t) { raw->setPosition(raw->parent()->convertToNodeSpace(t.location)); };
        l->onEnded = [](const Touch&) {};
        s->addTouchListener(l);
    }
    const Vec2 at = director().view()->toView({500, 300});
    // Ten touches before the snapshot keep one-time allocations of the first dispatches out of the
    // average.
    for (int i = 0; i < 10; ++i) {
        director().events().touchBegan(0, at);
        director().events().touchEnded(0, at);
    }
    const std::size_t before = allocations;
    std::size_t touches = 0;
    for (auto _ : state) {
        director().events().touchBegan(0, at);
        director().events().touchMoved(0, at);
        director().events().touchEnded(0, at);
        ++touches;
    }
    state.counters["allocs/touch"] = double(allocations - before) / double(touches);
    benchmark::DoNotOptimize(began);
    Director::shutdown();
}
BENCHMARK(BM_TouchTo100Listeners)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
