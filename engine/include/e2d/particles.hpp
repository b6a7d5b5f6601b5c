// Particle systems loaded from particle-designer ".plist" descriptions.
#pragma once

#include <string>
#include <vector>

#include "e2d/sprite.hpp"

namespace e2d {

// Loaded from a description in the asset folder (keys, units and update loop as in the
// particle-designer format). A missing or malformed description logs one warning and
// yields an empty system; counts are capped at kMaxParticles. Creating a system and
// restarting it write a `particle` trace event (file, world position).
class ParticleSystem : public Node {
public:
    static constexpr int kMaxParticles = 10000;
    static Ptr<ParticleSystem> create(const std::string& plistFile);
    // No new particles; live ones finish their lives.
    void stopSystem();
    void resetSystem();  // restart emitting from the beginning
    bool isActive() const;
    std::size_t particleCount() const;
    const std::string& file() const { return file_; }
    // Draw with another picture (for instance another sprite's texture).
    void setTexture(Ptr<Texture> t);
    Texture* texture() const;
    // Systems remove themselves when their duration is over and no particle is left.
    void setAutoRemoveOnFinish(bool on);

    void onEnter() override;
    void update(float dt) override;
    void draw(Renderer& r, const Affine& nodeToWorld) override;
    const char* typeName() const override { return "ParticleSystem"; }
    void dump(nlohmann::json& out) const override;

protected:
    ParticleSystem();
    struct Impl;
    std::string file_;
    Impl* impl_ = nullptr;  // owned
public:
    ~ParticleSystem() override;
};

}  // namespace e2d
