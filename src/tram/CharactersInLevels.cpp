/*
 * Awake hides the listed groups, then shows the one that GroupFor picks for the level selected in
 * the menu.
 */
#include "tram/CharactersInLevels.h"

#include "engine/log.h"
#include "engine/serialize.h"
#include "menu/MainMenu.h"

namespace Halvorn::Track {

// Levels 3 and 2 give 2 and 1, and any other number gives 0. The result is never negative, so the
// cast in Awake cannot wrap.
int CharactersInLevels::GroupFor(int level) {
    if (level == 3) return 2;
    if (level == 2) return 1;
    return 0;
}

void CharactersInLevels::Awake() {
    for (auto& g : characters)
        if (g) g->SetActive(false);
    size_t shown = static_cast<size_t>(GroupFor(MainMenu::selectedLevel));
    // Comes after the hiding, so a level with too few groups shows none.
    if (shown >= characters.size()) {
        engine::Log::Error("CharactersInLevels: level {} shows group {}, but there are only {}", MainMenu::selectedLevel,
                           shown, characters.size());
        return;
    }
    if (characters[shown]) characters[shown]->SetActive(true);
}

namespace {
const auto registration =
    engine::RegisterComponent<CharactersInLevels>("CharactersInLevels").Field("characters", &CharactersInLevels::characters);
}

}  // namespace Halvorn::Track
