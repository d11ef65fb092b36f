/*
 * Binds the button on its own object in Awake, so a click runs ShowMoreGames, which forwards to
 * the ad hooks.
 */
#include "menu/MoreGames.h"

#include "engine/serialize.h"
#include "menu/AdHooks.h"
#include "menu/MenuWiring.h"

namespace Halvorn::Track {

void MoreGames::Awake() {
    MenuWiring::OnClick(gameObject(), [this] { ShowMoreGames(); });
}

void MoreGames::ShowMoreGames() { AdHooks::ShowMoreGames(); }

namespace {
const auto registration = engine::RegisterComponent<MoreGames>("MoreGames");
}  // namespace

}  // namespace Halvorn::Track
