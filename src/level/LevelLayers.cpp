/*
 * Stops coupling triggers from meeting rail meshes, in every physics world.
 */
#include "level/LevelLayers.h"

#include "engine/physics.h"

namespace Halvorn::Track {

void LevelLayers::Apply() { engine::Physics::IgnoreLayerCollision(Coupling, Rails); }

}  // namespace Halvorn::Track
