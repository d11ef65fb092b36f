#pragma once
// On a coupling: when the physics engine has removed the coupling's fixed
// joint (its break force or torque was exceeded), the train stops, the
// passengers vanish and the level fails 3 s later, once per level (however
// many couplings gave way).

#include "level/CrashSteps.h"

namespace Halvorn::Track {

class TramJoint : public engine::Behaviour {
public:
    bool isFailed = false;
    CrashSteps::Carts allCarts;
    std::vector<engine::Ref<engine::Behaviour>> allChars;  // every passenger walker

    void Awake() override;
    void Update() override;

    void SetChars();
    void LevelFailed();

private:
    bool Broken() const;
    bool AnotherHasFailed() const;
};

}  // namespace Halvorn::Track
