/*
 * Start sets isMoving and the inherited walk carries the passenger along its waypoints. On the
 * frame the walk ends, Update clears isMoving, fires "Enter" and schedules the idle animation;
 * from then on it eases the passenger into its seat pose. Boarding is separate: OnTriggerEnter
 * changes the parent whatever stage the walk has reached.
 */
#include "tram/CharactersAi.h"

#include "engine/log.h"
#include "engine/serialize.h"
#include "engine/time.h"
#include "engine/trace.h"
#include "engine/transform.h"
#include "menu/SceneVocabulary.h"
#include "tram/StopNumber.h"

#include <bit>
#include <cstdint>

namespace Halvorn::Track {

void CharactersAi::Start() {
    TakeControllers();
    isMoving = true;
    Invoke(&CharactersAi::WalkCharacter, 0.1f);
}

void CharactersAi::WalkCharacter() { Fire("Walk"); }

void CharactersAi::Update() {
    WalkFrame();
    if (WalkOver() && isMoving) {
        isMoving = false;
        engine::Log::Info("done patrol");
        engine::Trace::Note(world(), "passenger seated", StopNumber::Label(*gameObject()));
        Fire("Enter");
        // Leaves the "Enter" animation two seconds before the idle one is asked for.
        Invoke(&CharactersAi::StartAnimation, 2.0f);
    }
    // The frame that ends the walk passes this test, so settling begins at once.
    if (isMoving) return;
    const float dt = engine::Time::deltaTime();
    engine::Transform* t = transform();
    // Each frame covers dt * 5 of the turn that remains, a tenth at 0.02 s; the position below
    // closes 2.2% in the same time.
    t->SetLocalRotation(engine::Quat::Slerp(t->localRotation(), SeatRotation(), dt * 5.0f));
    if (setToSeatPositionValues) t->SetLocalPosition(engine::Vec3::Lerp(t->localPosition(), seatPosition, dt * 1.1f));
}

const engine::Quaternion& CharactersAi::SeatRotation() {
    // Comparing bits makes an unchanged NaN count as unchanged, which == would not. The flag
    // covers the first call, when a wanted angle of 0 already equals the stored one.
    if (!seatRotationKnown_ || std::bit_cast<std::uint32_t>(seatRotationAngle_) != std::bit_cast<std::uint32_t>(currentRotationAngle)) {
        seatRotation_ = engine::Quat::Euler(0, currentRotationAngle, 0);
        seatRotationAngle_ = currentRotationAngle;
        seatRotationKnown_ = true;
    }
    return seatRotation_;
}

const char* CharactersAi::IdleTrigger(int randomNum) {
    switch (randomNum) {
        case 1: return "sitIdle";
        case 2: return "fear";
        case 3: return "headNod";
        // The field's default of 0 lands here, as does any number outside 1 to 3.
        default: return "lookArround";
    }
}

void CharactersAi::StartAnimation() { Fire(IdleTrigger(randomNum)); }

void CharactersAi::OnTriggerEnter(engine::Collider* other) {
    if (!other) return;
    if (other->CompareTag(SceneVocabulary::Tags::TramModel)) {
        engine::Transform* holder = transform()->parent();
        // The tram is taken to be two levels above the touched collider; if either level is
        // absent, the passenger keeps its parent.
        engine::Transform* bodyParent = other->transform()->parent();
        engine::Transform* tram = bodyParent ? bodyParent->parent() : nullptr;
        if (holder && tram) {
            // Riders seated from the start are already within the tram.
            const bool boarding = !holder->IsChildOf(tram);
            // `boarding` has to be worked out before this line, since afterwards the holder is
            // within the tram and no boarding would be noted.
            holder->SetParent(tram, true);
            if (boarding) engine::Trace::Note(world(), "passenger boarded", StopNumber::Label(*gameObject()));
        }
    }
    if (other->name() == SceneVocabulary::Triggers::CharAnimStart) engine::Log::Info("other object is {}", other->name());
}

namespace {
const auto registration = engine::RegisterComponent<CharactersAi>("CharactersAi")
                              .Field("waypoint", &CharactersAi::waypoint)
                              .Field("patrolSpeed", &CharactersAi::patrolSpeed)
                              .Field("loop", &CharactersAi::loop)
                              .Field("dampingLook", &CharactersAi::dampingLook)
                              .Field("pauseDuration", &CharactersAi::pauseDuration)
                              .Field("currentRotationAngle", &CharactersAi::currentRotationAngle)
                              .Field("setToSeatPositionValues", &CharactersAi::setToSeatPositionValues)
                              .Field("seatPosition", &CharactersAi::seatPosition)
                              .Field("randomNum", &CharactersAi::randomNum);
}

}  // namespace Halvorn::Track
