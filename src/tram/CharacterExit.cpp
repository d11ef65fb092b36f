/*
 * Start detaches the passenger from the tram and begins the walk; Update advances the walk
 * inherited from WaypointWalker and destroys the object once it is over. isMoving, set in Start
 * and cleared at the end, lets the ending run only once.
 */
#include "tram/CharacterExit.h"

#include "engine/log.h"
#include "engine/serialize.h"
#include "engine/trace.h"
#include "engine/transform.h"
#include "engine/world.h"
#include "menu/SceneVocabulary.h"
#include "tram/StopNumber.h"
#include "tram/CharactersAi.h"

namespace Halvorn::Track {

void CharacterExit::Start() {
    TakeControllers();
    isMoving = true;
    // The passenger's parent is moved, not the passenger, so whatever else hangs under that parent
    // goes along. Without a tagged platform or a parent the hierarchy stays as it is.
    if (engine::GameObject* platform = engine::GameObject::FindWithTag(SceneVocabulary::Tags::StationCharParent))
        if (engine::Transform* holder = transform()->parent()) holder->SetParent(platform->transform(), true);
    // The boarding component walks and turns this same object, so the two would compete if both
    // stayed enabled.
    if (auto* rider = GetComponent<CharactersAi>()) rider->SetEnabled(false);
    Fire("Walk");
    engine::Trace::Note(world(), "passenger alighting", StopNumber::Label(*gameObject()));
}

void CharacterExit::Update() {
    WalkFrame();
    if (WalkOver() && isMoving) {
        isMoving = false;
        engine::Log::Info("done patrol");
        engine::Trace::Note(world(), "passenger gone", StopNumber::Label(*gameObject()));
        engine::Destroy(gameObject());
    }
}

namespace {
const auto registration = engine::RegisterComponent<CharacterExit>("CharacterExit")
                              .Field("waypoint", &CharacterExit::waypoint)
                              .Field("patrolSpeed", &CharacterExit::patrolSpeed)
                              .Field("loop", &CharacterExit::loop)
                              .Field("dampingLook", &CharacterExit::dampingLook)
                              .Field("pauseDuration", &CharacterExit::pauseDuration);
}

}  // namespace Halvorn::Track
