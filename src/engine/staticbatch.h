#pragma once
// Scenery that never moves, drawn in few calls: the meshes under a root are
// merged, in world space, into one mesh per material colour and per square
// cell of the ground, so a software rasteriser pays one draw call per batch
// and whole cells outside the view are still culled.

#include "engine/world.h"

namespace engine {

// Merges the opaque, untextured meshes of every active, enabled MeshRenderer
// at or below `root` and switches those renderers off; the objects stay as
// they are for everything else (names, colliders, placement). Returns the
// new object "Static Batches", whose children "Static Batch" draw the merged
// meshes, or null when there was nothing to merge. The merged meshes do not
// follow later moves or changes of the originals.
GameObject* BatchStaticMeshes(World& world, GameObject& root, float cellSize = 100.0f);

}  // namespace engine
