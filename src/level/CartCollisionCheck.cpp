/*
 * Reacts to a collision with the object named AiTramBody and ignores other contacts. It flags the
 * failure and holds the couplings first, then walks the carts gathered in Awake, switching each
 * one off, pushing its rigid body and calling the level-failed routine.
 */
#include "level/CartCollisionCheck.h"

#include "engine/log.h"
#include "engine/physics.h"
#include "engine/serialize.h"
#include "engine/transform.h"
#include "level/GameManager.h"
#include "track/TrackCart.h"
#include "menu/SceneVocabulary.h"

namespace Halvorn::Track {

void CartCollisionCheck::Awake() { allCarts = CrashSteps::AllCarts(); }

void CartCollisionCheck::OnCollisionEnter(const engine::Collision& collision) {
    if (!collision.gameObject) return;
    const std::string& name = collision.gameObject->name;
    engine::Log::Info("name of collistion {}", name);
    if (name != SceneVocabulary::AiTramBody) return;
    if (GameManager* gm = GameManager::_instance) gm->isLevelFailed = true;
    CrashSteps::HoldCouplings();
    const engine::Vector3 centre = collision.gameObject->transform()->position();
    for (const auto& cart : allCarts) {
        // A cart freed since Awake leaves an empty reference here.
        if (!cart) continue;
        cart->SetEnabled(false);
        if (auto* body = cart->GetComponent<engine::Rigidbody>()) {
            body->mass = 100.0f;
            // Assigned rather than combined, so earlier constraints are dropped: the cart can move
            // and turn about y, but not about x or z.
            body->constraints = engine::RigidbodyConstraints::FreezeRotationX | engine::RigidbodyConstraints::FreezeRotationZ;
            body->AddExplosionForce(2.0f, centre, 20.0f, 20.0f);
            body->interpolation = engine::RigidbodyInterpolation::Interpolate;
        }
        // Once per cart, as the level data expects; the menu loads after this frame either way.
        RunLevelFailedRoutine("collision with AiCart");
    }
}

namespace {
const auto registration = engine::RegisterComponent<CartCollisionCheck>("CartCollisionCheck");
}

}  // namespace Halvorn::Track
