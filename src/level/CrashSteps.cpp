/*
 * Steps that act on whatever the current world holds when they are called. AllCarts takes a
 * snapshot of the carts, which a caller passes on to FreezeAllCarts or ReleaseFromRails; both skip
 * entries that have become null. The other steps look up the lead cart, camera or couplings
 * themselves and pass quietly over a missing one.
 */
#include "level/CrashSteps.h"

#include "engine/physics.h"
#include "engine/serialize.h"
#include "engine/world.h"
#include "level/GameManager.h"
#include "level/TramJoint.h"
#include "track/SpeedAndForce.h"
#include "track/Track.h"
#include "track/TrackCart.h"
#include "menu/SceneVocabulary.h"

#include <limits>

namespace Halvorn::Track {

CrashSteps::Carts CrashSteps::AllCarts() {
    Carts carts;
    for (TrackCart* c : engine::World::Current()->FindObjectsOfType<TrackCart>()) carts.emplace_back(c);
    return carts;
}

void CrashSteps::FreezeAllCarts(const Carts& carts) {
    for (const auto& c : carts)
        if (c)
            if (auto* body = c->GetComponent<engine::Rigidbody>()) body->constraints = engine::RigidbodyConstraints::FreezeAll;
}

// Writes to the piece the cart is on at this moment, so a piece it reaches later keeps its own
// targets.
void CrashSteps::HoldLeadCart() {
    engine::GameObject* lead = engine::GameObject::Find(SceneVocabulary::LeadCart);
    TrackCart* cart = lead ? lead->GetComponent<TrackCart>() : nullptr;
    Track* piece = cart ? cart->CurrentTrack() : nullptr;
    if (!piece) return;
    if (piece->brakes) piece->brakes->targetSpeed = 0.0f;
    if (piece->acceleration) piece->acceleration->targetSpeed = 0.0f;
}

void CrashSteps::WatchCrash() {
    GameManager* gm = GameManager::_instance;
    if (!gm || !gm->mainCamera) return;
    // Reached by name: the level plays the same whether or not the camera has them.
    for (const char* type : {"LookAtCam", "CameraShake"})
        for (engine::Behaviour* b : engine::BehavioursNamed(*gm->mainCamera, type)) b->SetEnabled(true);
}

void CrashSteps::HoldCouplings() {
    // No finite load exceeds infinity. Force and torque are both raised because either limit alone
    // can break a joint.
    constexpr float unbreakable = std::numeric_limits<float>::infinity();
    for (engine::FixedJoint* joint : engine::World::Current()->FindObjectsOfType<engine::FixedJoint>())
        if (joint->gameObject()->name == SceneVocabulary::CouplingStub) joint->breakForce = joint->breakTorque = unbreakable;
}

bool CrashSteps::TrainWrecked() {
    if (GameManager::_instance && GameManager::_instance->isLevelFailed) return true;
    // Couplings are still checked when there is no level controller or its flag is not set.
    for (const TramJoint* coupling : engine::World::Current()->FindObjectsOfType<TramJoint>())
        if (coupling->isFailed) return true;
    return false;
}

void CrashSteps::ReleaseFromRails(const Carts& carts) {
    for (const auto& c : carts)
        if (c) c->SetEnabled(false);
}

}  // namespace Halvorn::Track
