/*
 * Both calls walk the same doors list and pass the order to the DoorScript of each object,
 * skipping empty references; the list is registered as the field "doors".
 */
#include "tram/TramModel.h"

#include "engine/serialize.h"
#include "tram/DoorScript.h"

namespace Halvorn::Track {

void TramModel::OpenDoors() {
    for (auto& d : doors)
        if (d)
            if (auto* door = d->GetComponent<DoorScript>()) door->OpenDoor();
}

void TramModel::CloseDoors() {
    for (auto& d : doors)
        if (d)
            if (auto* door = d->GetComponent<DoorScript>()) door->CloseDoor();
}

namespace {
const auto registration = engine::RegisterComponent<TramModel>("TramModel").Field("doors", &TramModel::doors);
}

}  // namespace Halvorn::Track
