/*
 * Leaves full screen at once and enters it a second later, as long as the stored flag is 0.
 */
#include "menu/FullScreenController.h"

#include "engine/device.h"
#include "engine/prefs.h"
#include "engine/serialize.h"
#include "engine/world.h"
#include "menu/PrefKeys.h"

namespace Halvorn::Track {

void FullScreenController::Awake() {
    if (engine::Preferences::GetInt(PrefKeys::EnableFullScreen, 0) != 0) return;
    world().Get<engine::Device>().SetFullScreen(false);
    Invoke(&FullScreenController::ShowFullScreen, 1.0f);
}

void FullScreenController::ShowFullScreen() {
    world().Get<engine::Device>().SetFullScreen(true);
    // Stored only after the switch, so a run that ends within the first second tries again next
    // time.
    engine::Preferences::SetInt(PrefKeys::EnableFullScreen, 1);
}

namespace {
const auto registration = engine::RegisterComponent<FullScreenController>("FullScreenController");
}  // namespace

}  // namespace Halvorn::Track
