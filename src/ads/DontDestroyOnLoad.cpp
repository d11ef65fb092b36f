#include "ads/DontDestroyOnLoad.h"

#include "engine/serialize.h"
#include "engine/world.h"

namespace Halvorn::Ads {

void DontDestroyOnLoad::Awake() {
    // A child is kept with its whole root.
    world().KeepAcrossLoads(gameObject());
}

namespace {
const auto registration = engine::RegisterComponent<DontDestroyOnLoad>("DontDestroyOnLoad");
}

}  // namespace Halvorn::Ads
