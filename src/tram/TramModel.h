#pragma once
// One tram's body: opens and closes its doors together.

#include "engine/object.h"

#include <vector>

namespace Halvorn::Track {

class TramModel : public engine::Behaviour {
public:
    std::vector<engine::Ref<engine::GameObject>> doors;

    // Doors without a DoorScript are skipped.
    void OpenDoors();
    void CloseDoors();
};

}  // namespace Halvorn::Track
