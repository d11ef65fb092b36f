#pragma once
// On the player's cart: running into the AI tram's body knocks the whole
// train off the rails and fails the level at once.

#include "level/CrashSteps.h"

namespace Halvorn::Track {

class CartCollisionCheck : public engine::Behaviour {
public:
    CrashSteps::Carts allCarts;

    void Awake() override;
    void OnCollisionEnter(const engine::Collision& collision) override;
};

}  // namespace Halvorn::Track
