#pragma once
// An AI tram: slides along its own x axis at a constant speed (it is not on
// the track system, so its path is laid out by orienting it), stops at any
// trigger or loops back at its target, and fails the level when it reaches
// the player's train.

#include "level/CrashSteps.h"

namespace Halvorn::Track {

class AiTramAnimation : public engine::Behaviour {
public:
    CrashSteps::Carts allCarts;
    engine::Vector3 currentPosition{0, 0, 0};  // where it started
    bool loop = false;
    float speed = 0.0f;  // metres per second along its own x axis
    // Optional: an explosion template spawned where the AI tram meets the train.
    engine::Ref<engine::GameObject> explostion;

    void Awake() override;
    void Update() override;
    void OnTriggerEnter(engine::Collider* other) override;

    void LevelFailed();

private:
    static bool IsPlayersTrain(const std::string& name);
};

}  // namespace Halvorn::Track
