/*
 * Awake records the closed position and at once starts the door opening. OpenDoor and CloseDoor
 * each start a sound and a tween of the local x, and return without waiting for the slide to end.
 */
#include "tram/DoorScript.h"

#include "engine/audio.h"
#include "engine/log.h"
#include "engine/serialize.h"
#include "engine/transform.h"
#include "engine/tween.h"
#include "menu/PrefKeys.h"

namespace Halvorn::Track {

namespace {
// Every door of a tram plays the one shared source, so a sound starts once.
void PlayNamedSound(const char* objectName) {
    // With level sounds off, or no such object or source, the door moves silently.
    if (!Progress::LevelSoundsOn()) return;
    if (engine::GameObject* g = engine::GameObject::Find(objectName))
        if (auto* source = g->GetComponent<engine::AudioSource>()) source->Play();
}
}  // namespace

void DoorScript::Awake() {
    // Must come before OpenDoor, which sets x moving; CloseDoor relies on this value to find its
    // way back.
    pos = transform()->localPosition();
    OpenDoor();
}

void DoorScript::OpenDoor() {
    engine::Log::Info("open");
    PlayNamedSound("doorOpen");
    // Local coordinates keep the slide true while the tram itself moves.
    engine::Tween::MoveTo(gameObject(), {{"x", xPos}, {"time", 0.5f}, {"easetype", "linear"}, {"islocal", true}});
}

void DoorScript::CloseDoor() {
    PlayNamedSound("doorClose");
    engine::Tween::MoveTo(gameObject(), {{"x", pos.x}, {"time", 1.0f}, {"easetype", "linear"}, {"islocal", true}});
}

namespace {
const auto registration = engine::RegisterComponent<DoorScript>("DoorScript")
                              .Field("xPos", &DoorScript::xPos)
                              .Field("yPos", &DoorScript::yPos)
                              .Field("zPos", &DoorScript::zPos);
}

}  // namespace Halvorn::Track
