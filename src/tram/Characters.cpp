/*
 * Two flags drive the passenger: while isWalking is set Update moves it towards the target, and
 * once isEntered is set Update eases it to its riding height and an unturned pose. OnTriggerEnter
 * makes the change from one to the other, and also maps zone names to animations.
 */
#include "tram/Characters.h"

#include "engine/log.h"
#include "engine/physics.h"
#include "engine/random.h"
#include "engine/serialize.h"
#include "engine/time.h"
#include "engine/transform.h"
#include "engine/world.h"

namespace Halvorn::Track {

void Characters::Start() {
    anim = GetComponent<engine::Animator>();
    // Starts the animation only; movement waits for isWalking, which level data may set. Station
    // passengers get both from ActivateStationCharacters.
    if (!isStationCharacter) Fire("walking");
}

void Characters::ActivateStationCharacters() {
    // If no object has that name, the passenger keeps its parent and walks all the same.
    if (engine::GameObject* cart = engine::GameObject::Find(currentCart)) transform()->SetParent(cart->transform(), true);
    isWalking = true;
    Fire("walking");
}

void Characters::Update() {
    const float dt = engine::Time::deltaTime();
    engine::Transform* t = transform();
    // The target's position is read anew each frame, so a moving target is followed.
    if (isWalking && target)
        t->SetPosition(engine::Vec3::MoveTowards(t->position(), target->transform()->position(), speed * dt));
    if (isEntered) {
        engine::Vector3 seated = t->localPosition();
        // x and z are copied from the present position, so the Lerp below changes the height
        // alone.
        seated.y = currentYpos;
        // Covers a share of the remaining gap: at speed 1 and 0.02 s, 2% per frame, so the
        // settling slows as it nears the end.
        t->SetLocalPosition(engine::Vec3::Lerp(t->localPosition(), seated, dt * speed));
        t->SetLocalRotation(engine::Quat::Slerp(t->localRotation(), engine::Quat::identity, dt * speed));
    }
}

void Characters::OnTriggerEnter(engine::Collider* other) {
    if (!other) return;
    const std::string& name = other->name();
    // Needing isWalking keeps a later touch of the same trigger from repeating the entry.
    if (name == currentTargetPos && isWalking) {
        engine::Log::Info("reached");
        isWalking = false;
        isEntered = true;
        Fire("enter");
        if (auto* body = GetComponent<engine::Rigidbody>()) body->constraints = engine::RigidbodyConstraints::FreezeAll;
    }
    if (name == "idleLoopTrigger") {
        idleRandom = engine::Random::Current().Range(1, 3);
        Fire(idleRandom == 2 ? "idle3" : "idle2");
    }
    if (name == "idleNonLoopTrigger") {
        // Drops an excitement still waiting to play, so it cannot follow the idle.
        if (engine::Animator* a = anim.get()) a->ResetTrigger("excited1");
        Fire("idle");
    }
    if (name == "exitedAnimOnUpwards") Fire("excited1");
    if (name == "exitedAnimDownUpwards") Fire("excited2");
}

void Characters::Fire(const char* trigger) {
    if (engine::Animator* a = anim.get()) a->SetTrigger(trigger);
}

namespace {
// anim and idleRandom are left out because they are filled in at run time.
const auto registration = engine::RegisterComponent<Characters>("Characters")
                              .Field("target", &Characters::target)
                              .Field("isWalking", &Characters::isWalking)
                              .Field("isEntered", &Characters::isEntered)
                              .Field("speed", &Characters::speed)
                              .Field("currentTargetPos", &Characters::currentTargetPos)
                              .Field("isStationCharacter", &Characters::isStationCharacter)
                              .Field("currentCart", &Characters::currentCart)
                              .Field("currentYpos", &Characters::currentYpos);
}

}  // namespace Halvorn::Track
