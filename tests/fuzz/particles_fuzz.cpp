// Particle descriptions: any text loads into a system (empty when it is no description)
// that runs and draws for half a second with a bounded pool and finite quads only.
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include <e2d/e2d.hpp>
#include <e2d/renderer.hpp>

namespace {

[[noreturn]] void broken(const char* what) {
    std::fprintf(stderr, "particles fuzz: %s\n", what);
    std::abort();
}

// Checks every quad the systems hand over; draws nothing.
class CheckingRenderer final : public e2d::Renderer {
public:
    void beginFrame(e2d::Color4F) override {}
    void endFrame() override {}
    void drawQuads(e2d::Texture*, e2d::BlendFunc, float globalZ, const e2d::Quad* quads, std::size_t count) override {
        if (!std::isfinite(globalZ)) broken("a draw at a non-finite z");
        for (std::size_t i = 0; i < count; ++i)
            for (const e2d::Vertex& v : quads[i].v)
                if (!std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.u) || !std::isfinite(v.v))
                    broken("a quad with a non-finite corner");
    }
    void pushClip(float, const e2d::Rect&) override {}
    void popClip(float) override {}
    void renderToTexture(e2d::Texture&, std::optional<e2d::Color4F>,
                         const std::function<void(e2d::Renderer&)>& draw) override {
        draw(*this);
    }
    std::size_t drawCallsLastFrame() const override { return 0; }
};

// One director for the whole run, with an empty asset folder so a description can name
// no picture that exists.
struct Engine {
    Engine() {
        char dir[] = "/tmp/hdk-fuzz-particles-XXXXXX";
        if (!mkdtemp(dir)) broken("no scratch folder");
        e2d::Services s;
        s.assetDir = dir;
        e2d::Director& d = e2d::Director::start(std::move(s));
        d.setRenderer(&renderer);
        scene = e2d::Scene::create();
        d.runWithScene(scene);
        d.runFrame(1.0 / 60);
    }
    CheckingRenderer renderer;
    e2d::Ptr<e2d::Scene> scene;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Engine engine;
    e2d::Director& d = e2d::director();
    auto ps = e2d::ParticleSystem::createFromData(std::string_view(reinterpret_cast<const char*>(data), size),
                                                  "particles/fuzz.plist");
    const int pool = ps->maxParticles();
    if (pool < 0 || pool > e2d::ParticleSystem::kMaxParticles) broken("pool size out of range");
    if (!std::isfinite(ps->emissionRate()) || ps->emissionRate() < 0) broken("emission rate not a rate");
    engine.scene->addChild(ps);
    for (int frame = 0; frame < 30; ++frame) {
        d.runFrame(1.0 / 60);
        if (ps->particleCount() > std::size_t(pool)) broken("more particles than the pool holds");
    }
    ps->removeFromParent();
    d.runFrame(1.0 / 60);
    return 0;
}
