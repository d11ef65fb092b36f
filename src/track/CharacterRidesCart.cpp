/*
 * Lets the player board a cart, look around and push it, then step off again. Start finds the
 * character and its camera and records the camera's normal parent and position; if either is
 * missing, the component disables itself. Update handles the enter and exit buttons and the view,
 * while FixedUpdate applies the driving force. EnterCart moves the camera onto the cart and
 * switches the character off, and ExitCart undoes this from the recorded values.
 */
#include "track/CharacterRidesCart.h"

#include "engine/camera.h"
#include "engine/input.h"
#include "engine/log.h"
#include "engine/physics.h"
#include "engine/serialize.h"
#include "engine/transform.h"
#include "engine/world.h"

namespace Halvorn::Track {

using engine::Vector3;

void CharacterRidesCart::Start() {
    rigidbody = GetComponent<engine::Rigidbody>();
    if (!character) {
        engine::GameObject* main = engine::GameObject::FindWithTag("MainCamera");
        auto* controller = main ? main->GetComponentInParent<engine::CharacterController>() : nullptr;
        if (!controller) {
            engine::Log::Warning("Could not find character controller and none assigned, disabling");
            SetEnabled(false);
            return;
        }
        character = controller->transform();
    }
    camera = character->GetComponentInChildren<engine::Camera>();
    if (!camera) {
        engine::Log::Warning("Could not find camera in character, disabling");
        SetEnabled(false);
        return;
    }
    normalCameraParent = camera->transform()->parent();
    normalHeadPosition = camera->transform()->localPosition();
    lookScripts.clear();
    // The look script is found by its registered name, so this class needs no knowledge of its
    // type. If no such component is registered, the list stays empty.
    if (engine::ComponentRegistry::Get().Find("MouseLook"))
        for (engine::Transform* t : camera->GetComponentsInChildren<engine::Transform>(true))
            for (engine::Behaviour* b : engine::BehavioursNamed(*t->gameObject(), "MouseLook")) lookScripts.emplace_back(b);
}

// Keeps the nearest hit that is not the character, whatever order the hits come in, so an object
// in front of the cart blocks boarding. Camera and character are used untested because Start
// disables the component without them.
bool CharacterRidesCart::LooksAtThisCart() const {
    engine::Transform* eye = camera->transform();
    const engine::Transform* nearest = nullptr;
    float best = enterDistance;
    for (const engine::RaycastHit& hit : engine::Physics::RaycastAll(eye->position(), eye->forward(), enterDistance)) {
        engine::Transform* t = hit.transform();
        if (!t || t == character.get() || hit.distance > best) continue;
        best = hit.distance;
        nearest = t;
    }
    return nearest == transform();
}

void CharacterRidesCart::Update() {
    engine::Input& input = engine::Input::Current();
    if (!isInCart) {
        if (!enterCartButton.empty() && input.GetButtonDown(enterCartButton) && LooksAtThisCart()) EnterCart();
        return;
    }
    if (!exitCartButton.empty() && input.GetButtonDown(exitCartButton)) {
        ExitCart();
        return;
    }
    // The pitch is kept in its own field because angles read back from a rotation may wrap, such
    // as -10 returning as 350, which would defeat the clamp. From 85, a change of +10 stops at 90.
    lookUpDown = engine::Scalar::Clamp(lookUpDown - lookSpeed * input.GetAxis("Mouse Y"), -90.0f, 90.0f);
    engine::Transform* eye = camera->transform();
    const Vector3 e = eye->localEulerAngles();
    eye->SetLocalEulerAngles({lookUpDown, e.y + lookSpeed * input.GetAxis("Mouse X"), e.z});
}

void CharacterRidesCart::FixedUpdate() {
    if (!isInCart || !rigidbody) return;
    const float a = engine::Input::Current().GetAxis("Vertical");
    const Vector3 forward = transform()->forward();
    const float s = engine::Vec3::Dot(forward, rigidbody->velocity());
    // The limit only stops further pushing and does not slow the cart. With a moveSpeed of 3 and a
    // forward speed of 4, forward input adds nothing, while backward input still pushes against
    // the motion.
    if ((a > 0 && s < moveSpeed) || (a < 0 && s > -moveSpeed)) rigidbody->AddForce(forward * a * moveForce);
}

void CharacterRidesCart::SetLookScripts(bool on) {
    for (auto& b : lookScripts)
        if (b) b->SetEnabled(on);
}

void CharacterRidesCart::EnterCart() {
    if (isInCart || !camera || !character) return;
    engine::Transform* eye = camera->transform();
    // The camera has to leave the character before the character is deactivated, or it would be
    // switched off with it.
    eye->SetParent(transform(), false);
    eye->SetLocalPosition(headPosition);
    eye->SetLocalRotation(engine::Quat::identity);
    character->gameObject()->SetActive(false);
    // The look scripts travel with the camera and would otherwise turn it alongside the code in
    // Update.
    SetLookScripts(false);
    isInCart = true;
}

void CharacterRidesCart::ExitCart() {
    if (!isInCart || !camera || !character) return;
    engine::Transform* eye = camera->transform();
    // The world angles are read before reparenting, which changes them.
    const Vector3 looked = eye->eulerAngles();
    eye->SetParent(normalCameraParent.get(), false);
    eye->SetLocalPosition(normalHeadPosition);
    character->gameObject()->SetActive(true);
    SetLookScripts(true);
    // The offset is turned with the cart, so the player gets off on the same side of it whichever
    // way the track points.
    character->SetPosition(transform()->position() + transform()->rotation() * exitOffset);
    // The view direction is split as on foot: pitch goes to the camera and yaw to the character.
    // Roll is dropped, so the player stands upright even after leaving a banked cart.
    eye->SetLocalEulerAngles({looked.x, 0, 0});
    character->SetEulerAngles({0, looked.y, 0});
    isInCart = false;
}

namespace {
const auto registration = engine::RegisterComponent<CharacterRidesCart>("CharacterRidesCart")
                              .Field("character", &CharacterRidesCart::character)
                              .Field("enterDistance", &CharacterRidesCart::enterDistance)
                              .Field("headPosition", &CharacterRidesCart::headPosition)
                              .Field("exitOffset", &CharacterRidesCart::exitOffset)
                              .Field("enterCartButton", &CharacterRidesCart::enterCartButton)
                              .Field("exitCartButton", &CharacterRidesCart::exitCartButton)
                              .Field("moveForce", &CharacterRidesCart::moveForce)
                              .Field("moveSpeed", &CharacterRidesCart::moveSpeed)
                              .Field("lookSpeed", &CharacterRidesCart::lookSpeed);
}

}  // namespace Halvorn::Track
