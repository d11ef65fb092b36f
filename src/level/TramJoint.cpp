#include "level/TramJoint.h"

#include "engine/log.h"
#include "engine/physics.h"
#include "engine/serialize.h"
#include "engine/world.h"
#include "level/GameManager.h"

namespace Halvorn::Track {

void TramJoint::Awake() {
    allCarts = CrashSteps::AllCarts();
    Invoke(&TramJoint::SetChars, 0.1f);
}

void TramJoint::SetChars() {
    allChars.clear();
    for (engine::GameObject* g : world().Ordered())
        if (g->activeInHierarchy())
            for (engine::Behaviour* b : engine::BehavioursNamed(*g, "CharactersAi")) allChars.emplace_back(b);
}

bool TramJoint::Broken() const {
    // A broken joint is destroyed at the end of its frame; until then it reads broken.
    auto* fixed = GetComponent<engine::FixedJoint>();
    return !fixed || fixed->broken();
}

bool TramJoint::AnotherHasFailed() const {
    for (const TramJoint* other : world().FindObjectsOfType<TramJoint>())
        if (other != this && other->isFailed) return true;
    return false;
}

void TramJoint::Update() {
    if (isFailed || !Broken()) return;
    // Couplings torn in the same step are one broken train: it fails once.
    const bool trainFailed = AnotherHasFailed();
    isFailed = true;
    if (trainFailed) return;
    CrashSteps::FreezeAllCarts(allCarts);
    CrashSteps::HoldCouplings();
    for (const auto& c : allChars)
        if (c) c->gameObject()->SetActive(false);
    engine::Log::Info("failed");
    Invoke(&TramJoint::LevelFailed, 3.0f);
    CrashSteps::HoldLeadCart();
    CrashSteps::WatchCrash();
}

void TramJoint::LevelFailed() { RunLevelFailedRoutine("coupling broken"); }

namespace {
const auto registration = engine::RegisterComponent<TramJoint>("TramJoint");
}

}  // namespace Halvorn::Track
