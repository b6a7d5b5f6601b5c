// Particle systems: the particle-designer description, the emitter and its update loop.
#include "e2d/particles.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <random>

#include <nlohmann/json.hpp>
#include <pugixml.hpp>

#include "core/json_number.hpp"
#include "e2d/asset_file.hpp"
#include "e2d/debug.hpp"
#include "e2d/director.hpp"
#include "e2d/renderer.hpp"
#include "nodes/embedded_image.hpp"
#include "nodes/quad_util.hpp"

namespace e2d {

namespace {

constexpr double kPi = 3.14159265358979323846;
// Beyond this any speed, size, angle or time is a broken file, not a design.
constexpr double kMaxMagnitude = 1e6;

float radians(float deg) { return float(double(deg) * kPi / 180.0); }

// The raw property list: every numeric value as a double, strings as text.
struct PlistValues {
    // Booleans land here as 1 or 0, and a string that starts with a number is kept in both maps:
    // "12" under "speed" gives the text "12" and the number 12.
    std::map<std::string, double> numbers;
    std::map<std::string, std::string> strings;
};

// Far more than any description with its picture embedded; a bigger file is no description.
constexpr std::size_t kMaxPlistBytes = std::size_t(8) << 20;

// Reads <plist><dict> key/value pairs from the file at `path`, or from `text` when given.
// Returns false with `error` set when the file is missing, too large, not XML or not a
// property list dictionary.
bool readPlist(const std::string& path, const std::string_view* text, PlistValues& out,
               std::vector<std::string>& problems, std::string& error) {
    std::optional<std::vector<std::uint8_t>> file;
    if (!text) {
        FileError problem;
        file = readAssetFile(path, kMaxPlistBytes, problem);
        if (!file) {
            error = "the file " + problem.what;
            return false;
        }
    } else if (text->size() > kMaxPlistBytes) {
        error =
            "too large (" + std::to_string(text->size()) + " bytes, at most " + std::to_string(kMaxPlistBytes) + ")";
        return false;
    }
    pugi::xml_document doc;
    const pugi::xml_parse_result res =
        text ? doc.load_buffer(text->data(), text->size()) : doc.load_buffer(file->data(), file->size());
    if (!res) {
        error =
            std::string("not well-formed XML (") + res.description() + " at byte " + std::to_string(res.offset) + ")";
        return false;
    }
    const pugi::xml_node dict = doc.child("plist").child("dict");
    if (!dict) {
        error = "not a property list (no <plist><dict>)";
        return false;
    }
    // The dictionary is a flat run of siblings, so a key's value is whatever node follows it. In
    // key a, key b, real 1, the check below reports a as having no value and b gets the 1, so one
    // gap does not shift the later pairs.
    for (pugi::xml_node key = dict.child("key"); key; key = key.next_sibling("key")) {
        const std::string name = key.text().get();
        const pugi::xml_node value = key.next_sibling();
        if (!value || std::string_view(value.name()) == "key") {
            problems.push_back("key \"" + name + "\" has no value");
            continue;
        }
        const std::string_view kind = value.name();
        if (kind == "real" || kind == "integer") {
            const char* text = value.text().get();
            char* end = nullptr;
            // strtod takes the longest leading number, so "12px" reads as 12. It also accepts
            // "inf" and "nan", so the values stored here may be non-finite; load checks for that
            // where it reads them.
            const double v = std::strtod(text, &end);
            if (end == text) {
                problems.push_back("\"" + name + "\" is not a number");
                // The key still counts as present, which matters for the blend keys: load asks
                // whether they exist before it reads them.
                out.numbers[name] = 0;
            } else {
                out.numbers[name] = v;
            }
        } else if (kind == "true" || kind == "false") {
            out.numbers[name] = kind == "true" ? 1 : 0;
        } else if (kind == "string") {
            out.strings[name] = value.text().get();
            // Some editors write numbers as strings; read them as numbers too.
            const char* text = value.text().get();
            char* end = nullptr;
            const double v = std::strtod(text, &end);
            // emplace leaves an earlier number under the same name alone, while the typed values
            // above overwrite it. A file name such as "1.png" also leaves a 1 here, which has no
            // effect because load looks that key up only among the strings.
            if (end != text) out.numbers.emplace(name, v);
        } else {
            problems.push_back("\"" + name + "\" has an unknown value type <" + std::string(kind) + ">");
        }
    }
    return true;
}

std::optional<BlendFactor> blendFactor(double v) {
    // The cast drops any fraction, so 770.9 selects 0x0302 (770). Callers pass values from load's
    // num, already finite and within kMaxMagnitude, so they fit an int.
    switch (int(v)) {
        case 0: return BlendFactor::Zero;
        case 1: return BlendFactor::One;
        case 0x0300: return BlendFactor::SrcColor;
        case 0x0301: return BlendFactor::OneMinusSrcColor;
        case 0x0302: return BlendFactor::SrcAlpha;
        case 0x0303: return BlendFactor::OneMinusSrcAlpha;
        case 0x0304: return BlendFactor::DstAlpha;
        case 0x0305: return BlendFactor::OneMinusDstAlpha;
        case 0x0306: return BlendFactor::DstColor;
        case 0x0307: return BlendFactor::OneMinusDstColor;
        default: return std::nullopt;
    }
}

// 64-bit FNV-1a: a stable seed from the file name (std::hash may differ between builds).
std::uint32_t seedFor(const std::string& s) {
    std::uint64_t h = 1469598103934665603ull;
    for (unsigned char c : s) h = (h ^ c) * 1099511628211ull;
    // Folding the high half into the low one lets all 64 bits of the hash affect the 32-bit seed.
    return std::uint32_t(h ^ (h >> 32));
}

// Embedded textures already decoded, shared while some system still uses them.
std::map<std::string, Weak<Texture>>& embeddedTextures() {
    // The entries are weak, so this map does not keep a picture alive; the particle systems
    // holding it do. The keys are asset paths.
    static std::map<std::string, Weak<Texture>> cache;
    return cache;
}

bool isFile(const std::string& path) {
    // The error_code overload reports a missing or unreadable path as false instead of throwing.
    std::error_code ec;
    return std::filesystem::is_regular_file(path, ec);
}

}  // namespace

// The state behind the public class. load fills it once; update then calls spawn for newly owed
// particles and step to age all of them, and draw only reads the particles. If load refuses the
// description, loaded stays false, update emits nothing and the pool stays empty.
struct ParticleSystem::Impl {
    struct Config {
        int emitterType = 0;
        int maxParticles = 0;
        // Seconds of emission; load turns any negative value into -1, which update takes as no
        // time limit.
        float duration = 0;
        float angle = 0, angleVar = 0;
        Vec2 sourcePos, sourceVar;
        float life = 0, lifeVar = 0;
        float startSize = 0, startSizeVar = 0, endSize = 0, endSizeVar = 0;
        float rotStart = 0, rotStartVar = 0, rotEnd = 0, rotEndVar = 0;
        Color4F startColor, startColorVar, endColor, endColorVar;
        // gravity mode
        float speed = 0, speedVar = 0;
        Vec2 gravity;
        float radial = 0, radialVar = 0, tangential = 0, tangentialVar = 0;
        bool rotationIsDir = false;
        // radius mode
        float maxRadius = 0, maxRadiusVar = 0, minRadius = 0, minRadiusVar = 0;
        float rotatePerSecond = 0, rotatePerSecondVar = 0;
        float rate = 0;  // particles per second
    };
    // Only birth and death values are stored for colour, size and rotation; draw works out the
    // current ones from timeLeft. dir and the two accelerations serve gravity mode, while angle,
    // radius and their rates serve radius mode.
    struct Particle {
        Vec2 pos;     // offset from where it was emitted, in the emitter's units
        Vec2 start;   // where it was emitted (world, parent or unused, by position type)
        Vec2 offset;  // source position variance (radius mode circles around it)
        // A velocity in units per second, not a unit vector.
        Vec2 dir;
        float radialAccel = 0, tangentialAccel = 0;
        float angle = 0, radiansPerSecond = 0, radius = 0, deltaRadius = 0;
        float life = 0, timeLeft = 0;
        Color4F c0, c1;
        float size0 = 0, size1 = 0, rot0 = 0, rot1 = 0;
    };

    bool loaded = false;
    Config cfg;
    Ptr<Texture> texture;
    BlendFunc blend;
    ParticlePositionType positionType = ParticlePositionType::Free;
    std::vector<Particle> particles;
    std::vector<Quad> quads;  // scratch for draw
    std::mt19937 rng;
    bool active = false;
    // stopSystem alone does not set this, so a system stopped by hand is not removed from its
    // parent when its last particle dies.
    bool expired = false;  // stopped because the duration ran out
    bool autoRemove = true, removed = false;
    // emitCounter is time in seconds not yet turned into particles, not a number of particles;
    // each spawn uses up one interval of it.
    double emitCounter = 0, elapsed = 0;
    std::uint64_t made = 0;
    bool traced = false, tracePending = false;

    // The generator returns 0 to 4294967295, so the result runs from -1 to 1 with both ends
    // possible. With vary, a base of 100 and a variance of 20 give 80 to 120.
    float rand11() { return float(double(rng()) / 4294967295.0 * 2.0 - 1.0); }
    float vary(float base, float var) { return base + var * rand11(); }
    Color4F varyColor(Color4F base, Color4F var) {
        auto c = [this](float b, float v) { return std::clamp(vary(b, v), 0.0f, 1.0f); };
        // Braces evaluate their elements left to right, so red, green, blue and alpha take their
        // random numbers in a fixed order. Function arguments would not guarantee that, and the
        // sequence for a seed could then differ between compilers.
        return {c(base.r, var.r), c(base.g, var.g), c(base.b, var.b), c(base.a, var.a)};
    }

    void load(const std::string& file, const std::string_view* text);
    void spawn(Vec2 start);
    void step(float dt);
};

void ParticleSystem::Impl::load(const std::string& file, const std::string_view* text) {
    Director& d = director();
    const std::string path = d.assetPath(file);
    PlistValues pl;
    std::vector<std::string> problems;
    std::string error;
    if (!readPlist(path, text, pl, problems, error)) {
        logf("ParticleSystem \"%s\": %s; the system stays empty", file.c_str(), error.c_str());
        return;
    }
    // Reads one number for the config: an absent key is 0 without a report, a non-finite one is 0
    // with a report, and one out of range is clamped with a report, so 2e6 becomes 1e6. The check
    // is done on the double, before it is narrowed to float.
    auto num = [&](const char* key, double lo = -kMaxMagnitude, double hi = kMaxMagnitude) {
        auto it = pl.numbers.find(key);
        if (it == pl.numbers.end()) return 0.0f;
        double v = it->second;
        if (!std::isfinite(v)) {
            problems.push_back(std::string("\"") + key + "\" is not finite, read as 0");
            return 0.0f;
        }
        if (v < lo || v > hi) {
            problems.push_back(std::string("\"") + key + "\" = " + std::to_string(v) + " is out of range");
            v = std::clamp(v, lo, hi);
        }
        return float(v);
    };
    auto color = [&](const std::string& prefix) {
        return Color4F{num((prefix + "Red").c_str()), num((prefix + "Green").c_str()), num((prefix + "Blue").c_str()),
                       num((prefix + "Alpha").c_str())};
    };

    const float type = num("emitterType");
    // The comparison comes before the cast to int, so a type of 0.5 is refused rather than cut
    // down to 0.
    if (type != 0 && type != 1) {
        logf("ParticleSystem \"%s\": emitterType %g is neither 0 (gravity) nor 1 (radius); the system stays empty",
             file.c_str(), double(type));
        return;
    }
    Config c;
    c.emitterType = int(type);
    {
        // Read directly instead of through num, because the rules differ: a negative count becomes
        // 0 rather than being clamped, and the upper limit is kMaxParticles. That limit also
        // guarantees that the rounded value fits an int.
        const auto it = pl.numbers.find("maxParticles");
        const double m = it == pl.numbers.end() ? 0.0 : it->second;
        if (!std::isfinite(m) || m < 0) {
            problems.push_back("\"maxParticles\" is negative or not finite, read as 0");
        } else if (m > kMaxParticles) {
            problems.push_back("\"maxParticles\" = " + std::to_string(m) + " capped at " +
                               std::to_string(kMaxParticles));
            c.maxParticles = kMaxParticles;
        } else {
            c.maxParticles = int(std::lround(m));
        }
    }
    c.duration = num("duration");
    if (c.duration < 0) c.duration = -1;
    c.angle = num("angle");
    c.angleVar = num("angleVariance");
    c.sourcePos = {num("sourcePositionx"), num("sourcePositiony")};
    c.sourceVar = {num("sourcePositionVariancex"), num("sourcePositionVariancey")};
    c.life = std::max(0.0f, num("particleLifespan"));
    c.lifeVar = num("particleLifespanVariance");
    c.startSize = num("startParticleSize");
    c.startSizeVar = num("startParticleSizeVariance");
    c.endSize = num("finishParticleSize");
    c.endSizeVar = num("finishParticleSizeVariance");
    c.rotStart = num("rotationStart");
    c.rotStartVar = num("rotationStartVariance");
    c.rotEnd = num("rotationEnd");
    c.rotEndVar = num("rotationEndVariance");
    c.startColor = color("startColor");
    c.startColorVar = color("startColorVariance");
    c.endColor = color("finishColor");
    c.endColorVar = color("finishColorVariance");
    c.speed = num("speed");
    c.speedVar = num("speedVariance");
    c.gravity = {num("gravityx"), num("gravityy")};
    c.radial = num("radialAcceleration");
    c.radialVar = num("radialAccelVariance");
    c.tangential = num("tangentialAcceleration");
    c.tangentialVar = num("tangentialAccelVariance");
    c.rotationIsDir = num("rotationIsDir") != 0;
    c.maxRadius = num("maxRadius");
    c.maxRadiusVar = num("maxRadiusVariance");
    c.minRadius = num("minRadius");
    c.minRadiusVar = num("minRadiusVariance");
    c.rotatePerSecond = num("rotatePerSecond");
    c.rotatePerSecondVar = num("rotatePerSecondVariance");
    // The rate that keeps the pool about full: 300 particles living 2 seconds each need 150 per
    // second. With no particles or no lifespan it is 0, which avoids the division and makes update
    // skip emission.
    c.rate = (c.maxParticles > 0 && c.life > 0) ? float(c.maxParticles) / c.life : 0.0f;

    // Blend: absent keys mean our usual premultiplied blend.
    if (pl.numbers.count("blendFuncSource") || pl.numbers.count("blendFuncDestination")) {
        const auto src = blendFactor(num("blendFuncSource")), dst = blendFactor(num("blendFuncDestination"));
        if (src && dst) {
            // draw hands over colours already multiplied by alpha, so a SrcAlpha source would
            // apply alpha twice: half-transparent white is already 0.5 in each channel and would
            // come out as 0.25. One takes its place.
            blend = {*src == BlendFactor::SrcAlpha ? BlendFactor::One : *src, *dst};
        } else {
            problems.push_back("unknown blend factors, drawn premultiplied");
        }
    }

    // Texture: the file next to the description, else the embedded picture.
    const std::string texName = pl.strings.count("textureFileName") ? pl.strings["textureFileName"] : "";
    // The folder is taken from file, not from the resolved path, because the result goes through
    // assetPath again: "fx/fire.plist" with "spark.png" gives "fx/spark.png".
    const std::string dir = std::filesystem::path(file).parent_path().string();
    const std::string texFile = dir.empty() || texName.empty() ? texName : dir + "/" + texName;
    const std::string embedded = pl.strings.count("textureImageData") ? pl.strings["textureImageData"] : "";
    if (!texFile.empty() && isFile(d.assetPath(texFile))) {
        texture = d.textures().get(texFile);
    } else if (embedded.find_first_not_of(" \t\r\n") != std::string::npos) {
        auto& cache = embeddedTextures();
        // The key is the description's path, not the picture's content: while a texture is alive,
        // another system loaded under the same name shares it without decoding again.
        if (Texture* t = cache[path].get()) {
            texture = Ptr<Texture>(t);
        } else {
            std::string why;
            if (auto img = detail::decodeEmbeddedImage(embedded, why)) {
                texture =
                    Texture::fromPixels(img->width, img->height, std::move(img->rgba), file + "#textureImageData");
                cache[path] = texture.get();
            } else {
                problems.push_back(why + "; particles drawn untextured");
            }
        }
    } else if (!texFile.empty()) {
        texture = d.textures().get(texFile);  // reports the missing picture itself
    } else {
        problems.push_back("no texture; particles drawn untextured");
    }

    if (!problems.empty()) {
        std::string all;
        for (const auto& p : problems) all += (all.empty() ? "" : "; ") + p;
        logf("ParticleSystem \"%s\": %s", file.c_str(), all.c_str());
    }
    // The config is stored only after the last early return, so a refused description leaves the
    // defaults in place, with maxParticles and rate at 0.
    cfg = c;
    loaded = true;
    active = true;
    // Systems made from the same file name start with the same random sequence. resetSystem does
    // not seed again, so a restarted system continues the sequence rather than repeating it.
    rng.seed(seedFor(file));
    // update spawns only while the pool holds fewer than maxParticles, so the push_back in spawn
    // stays within this reservation.
    particles.reserve(std::size_t(c.maxParticles));
}

// Makes one particle from the config, each property varied on its own. The order of the vary and
// rand11 calls decides which random number each property gets, so moving a line changes the look
// of every system for a given seed. life must be set before deltaRadius, which divides by it.
void ParticleSystem::Impl::spawn(Vec2 start) {
    const Config& c = cfg;
    Particle p;
    p.life = p.timeLeft = std::max(0.0f, vary(c.life, c.lifeVar));
    p.offset = {c.sourceVar.x * rand11(), c.sourceVar.y * rand11()};
    p.pos = p.offset;
    p.start = start;
    p.c0 = varyColor(c.startColor, c.startColorVar);
    p.c1 = varyColor(c.endColor, c.endColorVar);
    p.size0 = std::max(0.0f, vary(c.startSize, c.startSizeVar));
    // A finish size of exactly -1 means the particle keeps its own varied start size for its whole
    // life.
    p.size1 = c.endSize == -1 ? p.size0 : std::max(0.0f, vary(c.endSize, c.endSizeVar));
    p.rot0 = vary(c.rotStart, c.rotStartVar);
    p.rot1 = vary(c.rotEnd, c.rotEndVar);
    const float a = radians(vary(c.angle, c.angleVar));
    if (c.emitterType == 0) {
        const float speed = vary(c.speed, c.speedVar);
        p.dir = Vec2(std::cos(a), std::sin(a)) * speed;
        p.radialAccel = vary(c.radial, c.radialVar);
        p.tangentialAccel = vary(c.tangential, c.tangentialVar);
    } else {
        p.radius = vary(c.maxRadius, c.maxRadiusVar);
        // The rate that brings the radius to its end value just as life runs out: from 100 to 20
        // over 2 seconds is -40 per second. A minRadius of -1 keeps the radius constant, and the
        // test on life prevents a division by zero.
        p.deltaRadius =
            (c.minRadius == -1 || p.life <= 0) ? 0.0f : (vary(c.minRadius, c.minRadiusVar) - p.radius) / p.life;
        p.angle = a;
        p.radiansPerSecond = radians(vary(c.rotatePerSecond, c.rotatePerSecondVar));
        // The same formula as in step, so the particle is placed on its circle from birth. Because
        // the direction is subtracted, angle 0 with radius 50 lies 50 units to the left of the
        // offset.
        p.pos = p.offset - Vec2(std::cos(a), std::sin(a)) * p.radius;
    }
    particles.push_back(p);
    ++made;
}

// Ages every particle by dt, including those spawned in the same update, then moves the survivors
// by the rules of the emitter's mode.
void ParticleSystem::Impl::step(float dt) {
    const Config& c = cfg;
    for (std::size_t i = 0; i < particles.size();) {
        Particle& p = particles[i];
        p.timeLeft -= dt;
        if (p.timeLeft <= 0) {
            // The last particle fills the gap, so a removal costs the same wherever it happens.
            // The index does not advance, because the particle moved here has not been stepped
            // yet.
            p = particles.back();  // order is not kept
            particles.pop_back();
            continue;
        }
        if (c.emitterType == 0) {
            const float len = p.pos.length();
            // A particle exactly on its emission point has no outward direction; the zero vector
            // avoids dividing by zero and leaves only gravity acting on it.
            const Vec2 radial = len > 0 ? p.pos / len : Vec2();
            const Vec2 tangent(-radial.y, radial.x);
            // Velocity changes first, and the position then uses the new value; swapping the two
            // lines would change every path. With dir (50, 0), gravity (0, -100), no other
            // acceleration and dt 0.1, dir becomes (50, -10) and the particle moves by (5, -1).
            p.dir += (radial * p.radialAccel + tangent * p.tangentialAccel + c.gravity) * dt;
            p.pos += p.dir * dt;
        } else {
            p.angle += p.radiansPerSecond * dt;
            p.radius += p.deltaRadius * dt;
            p.pos = p.offset - Vec2(std::cos(p.angle), std::sin(p.angle)) * p.radius;
        }
        ++i;
    }
}

ParticleSystem::ParticleSystem() : impl_(std::make_unique<Impl>()) {}

ParticleSystem::~ParticleSystem() = default;

// Returns a node even when the description cannot be used; isLoaded tells the two cases apart. On
// success the node moves to the description's source position, so a caller's own position has to
// be set afterwards.
Ptr<ParticleSystem> ParticleSystem::create(const std::string& plistFile) {
    Ptr<ParticleSystem> ps(new ParticleSystem());
    ps->file_ = plistFile;
    ps->impl_->load(plistFile, nullptr);
    if (ps->impl_->loaded) ps->setPosition(ps->impl_->cfg.sourcePos);
    return ps;
}

// Works like create but parses the given text. The name still matters: it seeds the random
// numbers, keys the embedded picture and gives the folder in which the texture file is looked for.
Ptr<ParticleSystem> ParticleSystem::createFromData(std::string_view plist, const std::string& name) {
    Ptr<ParticleSystem> ps(new ParticleSystem());
    ps->file_ = name;
    ps->impl_->load(name, &plist);
    if (ps->impl_->loaded) ps->setPosition(ps->impl_->cfg.sourcePos);
    return ps;
}

// Ends emission only; update keeps stepping the living particles until they die out. Clearing the
// counter drops the time owed, so none of it carries over to a restart.
void ParticleSystem::stopSystem() {
    impl_->active = false;
    impl_->emitCounter = 0;
}

void ParticleSystem::resetSystem() {
    Impl& m = *impl_;
    if (!m.loaded) return;
    m.active = true;
    m.expired = false;
    m.elapsed = 0;
    m.emitCounter = 0;
    m.made = 0;
    m.particles.clear();
    // Writes the trace again for a restart, but only if a first one was written; otherwise the
    // pending one in update covers it.
    if (m.traced && isRunning()) writeTrace();
}

bool ParticleSystem::isActive() const { return impl_->active; }
bool ParticleSystem::isLoaded() const { return impl_->loaded; }
std::size_t ParticleSystem::particleCount() const { return impl_->particles.size(); }
std::uint64_t ParticleSystem::particlesMade() const { return impl_->made; }
int ParticleSystem::maxParticles() const { return impl_->cfg.maxParticles; }
float ParticleSystem::emissionRate() const { return impl_->cfg.rate; }
float ParticleSystem::duration() const { return impl_->cfg.duration; }
void ParticleSystem::setTexture(Ptr<Texture> t) { impl_->texture = std::move(t); }
Texture* ParticleSystem::texture() const { return impl_->texture.get(); }
BlendFunc ParticleSystem::blendFunc() const { return impl_->blend; }
void ParticleSystem::setBlendFunc(BlendFunc b) { impl_->blend = b; }
void ParticleSystem::setPositionType(ParticlePositionType t) { impl_->positionType = t; }
ParticlePositionType ParticleSystem::positionType() const { return impl_->positionType; }
void ParticleSystem::setAutoRemoveOnFinish(bool on) { impl_->autoRemove = on; }

void ParticleSystem::writeTrace() {
    const Vec2 p = convertToWorldSpace({0, 0});
    traceEvent("particle", {{"file", file_}, {"x", detail::tidy(p.x)}, {"y", detail::tidy(p.y)}});
}

void ParticleSystem::onEnter() {
    Node::onEnter();
    scheduleUpdate();
    // The trace waits for the first update, so a position set between entering the scene and that
    // update is the one recorded. Entering again later does not ask for another.
    if (!impl_->traced) impl_->tracePending = true;
}

void ParticleSystem::update(float dt) {
    Impl& m = *impl_;
    // Handled before the loaded check, so a system that stayed empty is traced too.
    if (m.tracePending) {
        m.tracePending = false;
        m.traced = true;
        writeTrace();
    }
    if (!m.loaded || m.removed) return;
    const Impl::Config& c = m.cfg;
    if (m.active && c.rate > 0) {
        // The emission point is fixed at birth in the space that draw expects: world space for
        // Free, the parent's space for Relative. For the remaining type it stays unused, because
        // draw takes the emitter's current origin.
        Vec2 start;
        if (m.positionType == ParticlePositionType::Free) start = convertToWorldSpace({0, 0});
        else if (m.positionType == ParticlePositionType::Relative)
            start = position() - Vec2(anchorPoint().x * contentSize().width, anchorPoint().y * contentSize().height);
        const double interval = 1.0 / c.rate;
        const std::size_t max = std::size_t(c.maxParticles);
        // Owed particles beyond one pool could never be shown: the count stops there.
        if (m.particles.size() < max) m.emitCounter = std::min(m.emitCounter + dt, interval * double(max + 1));
        // Particles born this frame are aged by it before they are drawn; when not even the
        // longest life outlasts that, none is made (lives of a microsecond would otherwise
        // fill the whole pool every frame for nothing).
        if (c.life + std::abs(c.lifeVar) <= dt) m.emitCounter = std::fmod(m.emitCounter, interval);
        // At 100 particles per second the interval is 0.01, so a counter of 0.025 makes two and
        // carries 0.005 over to the next frame. This keeps the average rate independent of the
        // frame rate.
        while (m.particles.size() < max && m.emitCounter > interval) {
            m.spawn(start);
            m.emitCounter -= interval;
        }
        m.elapsed += dt;
        // Checked after spawning, so the frame that passes the duration still emits. elapsed grows
        // only while the system is active with a rate above 0.
        if (c.duration != -1 && m.elapsed > c.duration) {
            stopSystem();
            m.expired = true;
        }
    }
    // Runs whether or not the system is active, so the remaining particles finish their lives
    // after a stop.
    m.step(dt);
    if (m.expired && m.autoRemove && m.particles.empty()) {
        // Set before the call, so any later update returns early and the removal happens once.
        m.removed = true;
        removeFromParent();
    }
}

void ParticleSystem::draw(Renderer& r, const Affine& nodeToWorld) {
    Impl& m = *impl_;
    if (m.particles.empty()) return;
    // Where each particle's emission point is now, by position type; the emitter's
    // current rotation and scale (the linear part) apply to the particle offsets.
    const bool relative = m.positionType == ParticlePositionType::Relative;
    // nodeToWorld is the parent's transform times the node's own, so multiplying by the inverse of
    // the latter leaves the parent's. Relative particles therefore follow the parent but not the
    // emitter's later moves.
    const Affine parentToWorld = relative ? nodeToWorld * nodeToParentTransform().inverse() : Affine::identity();
    const Vec2 origin = nodeToWorld.apply({0, 0});
    Affine linear = nodeToWorld;
    linear.tx = linear.ty = 0;
    // Sized for every particle, although those skipped below leave the tail unused; n counts the
    // quads really written, and only that many are drawn.
    m.quads.resize(m.particles.size());
    std::size_t n = 0;
    for (const auto& p : m.particles) {
        // Runs from 0 at birth to 1 at death: with a life of 2 and 0.5 left it is 0.75. A life of
        // 0 counts as finished, which avoids the division.
        const float t = p.life > 0 ? 1.0f - p.timeLeft / p.life : 1.0f;
        auto lerp = [t](float a, float b) { return a + (b - a) * t; };
        const Color4F c{lerp(p.c0.r, p.c1.r), lerp(p.c0.g, p.c1.g), lerp(p.c0.b, p.c1.b), lerp(p.c0.a, p.c1.a)};
        const float size = std::max(0.0f, lerp(p.size0, p.size1));
        if (size <= 0 || c.a <= 0) continue;
        float rot = lerp(p.rot0, p.rot1);
        // atan2 measures counter-clockwise and the spin below is clockwise, hence the minus sign:
        // a particle moving along (0, 1) gets -90.
        if (m.cfg.rotationIsDir && m.cfg.emitterType == 0) rot = float(-std::atan2(p.dir.y, p.dir.x) * 180.0 / kPi);
        const Vec2 base = m.positionType == ParticlePositionType::Free ? p.start
                          : relative                                   ? parentToWorld.apply(p.start)
                                                                       : origin;
        auto byte = [](float v) { return std::uint8_t(std::lround(std::clamp(v, 0.0f, 1.0f) * 255)); };
        const Color4B col = detail::premultiplied({byte(c.r), byte(c.g), byte(c.b), byte(c.a)}, opacity());
        // Clockwise spin about the particle's centre, then the emitter's linear part.
        const float h = size / 2, rr = radians(rot), cs = std::cos(rr), sn = std::sin(rr);
        Affine local;
        local.a = cs;
        local.b = -sn;
        local.c = sn;
        local.d = cs;
        local.tx = p.pos.x;
        local.ty = p.pos.y;
        Affine toWorld = linear * local;
        // The base is added after the linear part, so the emitter's scale and rotation act on the
        // offset and the quad but not on the emission point. With a scale of 2, pos (10, 0) and
        // base (100, 50), the centre lands on (120, 50).
        toWorld.tx += base.x;
        toWorld.ty += base.y;
        if (!m.texture) m.quads[n++] = detail::rectQuad(Rect(-h, -h, size, size), toWorld, col);
        else if (detail::pictureQuad(*m.texture, Rect(-h, -h, size, size), 0, 0, 1, 1, toWorld, col, m.quads[n])) ++n;
    }
    if (n > 0) r.drawQuads(detail::drawnTexture(m.texture.get()), m.blend, globalZOrder(), m.quads.data(), n);
}

void ParticleSystem::dump(NodeDump& into) const {
    Node::dump(into);
    into.fields["file"] = file_;
    // Counts the living particles, including those draw skips for having no size or alpha.
    into.fields["particles"] = impl_->particles.size();
}

}  // namespace e2d
