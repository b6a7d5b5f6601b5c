// Particle systems loaded from particle-designer ".plist" descriptions (keys read: doc/particles.md).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "e2d/sprite.hpp"

namespace e2d {

// Where live particles are kept:
//  Free      in the world: moving the emitter leaves emitted particles where they are;
//  Relative  in the emitter's parent: they follow the parent, not the emitter's own moves;
//  Grouped   in the emitter: they move with it.
// The emitter's scale and rotation apply to all particles in every mode.
enum class ParticlePositionType { Free, Relative, Grouped };

// Loaded from a description in the asset folder (keys, units and update loop as in the
// particle-designer format; every key defaults to 0). The description's source position
// becomes the system's initial position. Textures: "textureFileName" (relative to the
// description's folder) when that file exists, else the embedded "textureImageData".
// Our pictures are premultiplied, so a source blend factor of SRC_ALPHA is drawn as ONE;
// a description with no blend keys draws premultiplied-normal.
//
// A missing or malformed description logs one warning naming the file and yields an
// empty system; absurd values (NaN, infinities, huge magnitudes) are reported in that
// same warning and replaced (0, or clamped); counts are capped at kMaxParticles.
// Randomness is seeded from the file name, so a run repeats exactly.
//
// Trace: a `particle` event {file, x, y} (world position) at the first scheduler tick
// after the system first joins the running scene (so the position set right after adding
// it counts), and at every resetSystem() after that.
//
// Systems tick in update() (scheduled when entering) and draw all their particles as one
// batch of quads. A system with a finite duration removes itself once its duration is
// over and its last particle has died (unless auto-remove is turned off); one stopped by
// stopSystem() stays, so it can be restarted.
class ParticleSystem : public Node {
public:
    static constexpr int kMaxParticles = 10000;
    static Ptr<ParticleSystem> create(const std::string& plistFile);
    // The same from a description's text; `name` stands for its file (in warnings and the
    // trace, for the texture's folder and the seed).
    static Ptr<ParticleSystem> createFromData(std::string_view plist, const std::string& name);
    // No new particles; live ones finish their lives.
    void stopSystem();
    // Restart emitting from the beginning (live particles are dropped).
    void resetSystem();
    bool isActive() const;
    // True when the description loaded (false for an empty system).
    bool isLoaded() const;
    std::size_t particleCount() const;
    // Particles made since the system was created or last reset.
    std::uint64_t particlesMade() const;
    // Pool size and emission rate (particles per second) after sanitising.
    int maxParticles() const;
    float emissionRate() const;
    float duration() const;  // -1 = forever
    const std::string& file() const { return file_; }
    // Draw with another picture (for instance another sprite's texture).
    void setTexture(Ptr<Texture> t);
    Texture* texture() const;
    BlendFunc blendFunc() const;
    void setBlendFunc(BlendFunc b);
    void setPositionType(ParticlePositionType t);
    ParticlePositionType positionType() const;
    // Systems remove themselves when their duration is over and no particle is left.
    void setAutoRemoveOnFinish(bool on);

    void onEnter() override;
    void update(float dt) override;
    void draw(Renderer& r, const Affine& nodeToWorld) override;
    const char* typeName() const override { return "ParticleSystem"; }
    void dump(NodeDump& into) const override;

protected:
    ParticleSystem();
    void writeTrace();
    struct Impl;
    std::string file_;
    std::unique_ptr<Impl> impl_;

public:
    ~ParticleSystem() override;
};

}  // namespace e2d
