/*
 * Moves the object along its local x axis each frame and lets trigger contacts decide what
 * follows. A contact either returns it to the position stored in Awake or sets its speed to zero.
 * When the collider bears one of the player's train names, the crash steps come next: the level is
 * marked failed, the carts are held and released from the rails, and a delayed call ends the
 * level.
 */
#include "level/AiTramAnimation.h"

#include "engine/log.h"
#include "engine/physics.h"
#include "engine/serialize.h"
#include "engine/time.h"
#include "engine/trace.h"
#include "engine/transform.h"
#include "level/GameManager.h"
#include "menu/SceneVocabulary.h"

namespace Halvorn::Track {

void AiTramAnimation::Awake() {
    currentPosition = transform()->position();
    allCarts = CrashSteps::AllCarts();
}

void AiTramAnimation::Update() {
    // At speed 5, a frame of 0.02 s moves it 0.1 units, so the pace does not depend on the frame
    // rate.
    transform()->Translate(engine::Vector3{1, 0, 0} * (speed * engine::Time::deltaTime()), engine::Space::Self);
}

bool AiTramAnimation::IsPlayersTrain(const std::string& name) {
    namespace Names = SceneVocabulary;
    return name == Names::CartCollider || name == Names::CartCollider2 || name == Names::CartTrigger;
}

void AiTramAnimation::OnTriggerEnter(engine::Collider* other) {
    // Its own body inside its own trigger is not somewhere it has arrived.
    if (!other || other->transform()->IsChildOf(transform())) return;
    const std::string& name = other->gameObject()->name;
    engine::Log::Info("other name {}", name);
    // With loop off, the target stops it like other colliders do. Nothing in this class raises
    // speed again after a stop.
    if (name == SceneVocabulary::AiTramTarget && loop)
        transform()->SetPosition(currentPosition);
    else
        speed = 0.0f;
    if (!IsPlayersTrain(name)) return;
    GameManager* gm = GameManager::_instance;
    if (gm) gm->isLevelFailed = true;
    engine::Trace::Note(world(), "ai tram contact", name);
    CrashSteps::HoldLeadCart();
    CrashSteps::WatchCrash();
    if (explostion) {
        // Between the two, where they meet, rather than inside the AI tram.
        const engine::Vector3 at = (transform()->position() + other->transform()->position()) * 0.5f;
        // Switched on explicitly, so the copy shows even when the template itself is kept
        // inactive.
        world().Instantiate(*explostion, at, transform()->rotation())->SetActive(true);
    }
    if (gm) gm->SetTouchLook(false);
    Invoke(&AiTramAnimation::LevelFailed, 2.0f);
    CrashSteps::ReleaseFromRails(allCarts);
    CrashSteps::HoldCouplings();
}

void AiTramAnimation::LevelFailed() { RunLevelFailedRoutine("ai tram reached the train"); }

namespace {
const auto registration = engine::RegisterComponent<AiTramAnimation>("AiTramAnimation")
                              .Field("loop", &AiTramAnimation::loop)
                              .Field("speed", &AiTramAnimation::speed)
                              .Field("explostion", &AiTramAnimation::explostion);
}

}  // namespace Halvorn::Track
