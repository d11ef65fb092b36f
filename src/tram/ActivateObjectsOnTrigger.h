#pragma once
// A trigger volume that shows or hides a set of objects whenever anything
// enters it (with both switches on, they end up hidden).

#include "engine/object.h"

#include <vector>

namespace Halvorn::Track {

class ActivateObjectsOnTrigger : public engine::Behaviour {
public:
    std::vector<engine::Ref<engine::GameObject>> allObjects;
    bool activateObjets = false;
    bool deactivateObjects = false;

    void OnTriggerEnter(engine::Collider* other) override;
};

}  // namespace Halvorn::Track
