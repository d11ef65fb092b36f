#pragma once
// A crash's explosion: a flash that swells and fades and a burst of glowing
// debris thrown up and out under gravity, with the object's sound, after
// which the object removes itself. Spawned as a copy of an inactive template.

#include "engine/object.h"

#include <vector>

namespace Halvorn::Track {

class ExplosionBurst : public engine::Behaviour {
public:
    int pieces = 36;
    float speed = 9.0f;      // initial debris speed, metres per second
    float lifetime = 2.5f;   // seconds until the effect is gone
    float flashSize = 5.0f;  // largest size of the flash, metres

    void Start() override;
    void Update() override;

    // How far the effect has run, 0 .. 1 (tests and the renderer's checks).
    float progress() const { return age_ / lifetime; }
    size_t debrisCount() const { return debris_.size(); }

private:
    struct Debris {
        engine::Ref<engine::GameObject> object;
        engine::Vector3 velocity;
        float size;
    };
    engine::GameObject* MakeBox(const char* name, float size, engine::Color colour, bool seeThrough);

    std::vector<Debris> debris_;
    engine::Ref<engine::GameObject> flash_;
    float age_ = 0.0f;
};

}  // namespace Halvorn::Track
