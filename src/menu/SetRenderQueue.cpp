/*
 * Copies configured queue numbers onto the materials of the MeshRenderer on the same object, once
 * at start.
 */
#include "menu/SetRenderQueue.h"

#include "engine/mesh.h"
#include "engine/serialize.h"

namespace Halvorn::Track {

void SetRenderQueue::Start() {
    auto* renderer = GetComponent<engine::MeshRenderer>();
    // An unset list also keeps the single queue value from being applied.
    if (!renderer || !renderer->material() || !queues) return;
    renderer->material()->renderQueue = queue;
    // The shorter list sets the end: with 3 queues and 2 materials the third number is ignored.
    for (size_t i = 0; i < queues->size() && i < renderer->materials.size(); ++i)
        if (renderer->materials[i]) renderer->materials[i]->renderQueue = (*queues)[i];
}

namespace {
const auto registration = engine::RegisterComponent<SetRenderQueue>("SetRenderQueue")
                              .Field("queue", &SetRenderQueue::queue)
                              .Field("queues", &SetRenderQueue::queues);
}  // namespace

}  // namespace Halvorn::Track
