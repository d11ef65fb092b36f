#pragma once
// The simpler riding passenger: walks straight to a target, settles when it
// enters the trigger named `currentTargetPos`, and reacts to named zones with
// idle and excited animations.

#include "engine/animation.h"
#include "engine/object.h"

#include <string>

namespace Halvorn::Track {

class Characters : public engine::Behaviour {
public:
    engine::Ref<engine::GameObject> target;
    bool isWalking = false;
    bool isEntered = false;
    float speed = 1.0f;  // walking speed, and the settling rate
    std::string currentTargetPos;
    engine::Ref<engine::Animator> anim;
    bool isStationCharacter = false;
    std::string currentCart;  // the cart object joined when activated
    float currentYpos = 0.0f;
    int idleRandom = 0;

    void Start() override;
    void Update() override;
    void OnTriggerEnter(engine::Collider* other) override;
    // Sends a waiting station passenger on its way, riding with its cart.
    void ActivateStationCharacters();

private:
    void Fire(const char* trigger);
};

}  // namespace Halvorn::Track
