/*
 * Each entry, by whatever collider, runs up to two passes over one shared list, skipping empty
 * references.
 */
#include "tram/ActivateObjectsOnTrigger.h"

#include "engine/serialize.h"

namespace Halvorn::Track {

void ActivateObjectsOnTrigger::OnTriggerEnter(engine::Collider*) {
    if (activateObjets)
        for (auto& g : allObjects)
            if (g) g->SetActive(true);
    // Not an else: with both flags set this pass runs last and undoes the one above; with neither
    // set nothing changes.
    if (deactivateObjects)
        for (auto& g : allObjects)
            if (g) g->SetActive(false);
}

namespace {
const auto registration = engine::RegisterComponent<ActivateObjectsOnTrigger>("ActivateObjectsOnTrigger")
                              .Field("allObjects", &ActivateObjectsOnTrigger::allObjects)
                              .Field("activateObjets", &ActivateObjectsOnTrigger::activateObjets)
                              .Field("deactivateObjects", &ActivateObjectsOnTrigger::deactivateObjects);
}

}  // namespace Halvorn::Track
