/*
 * Awake hides the trams and their passenger groups, then shows the pair at the index saved in the
 * preferences; the two lists are parallel. CurrentTram reads the preference anew on each call,
 * while what is shown was settled in Awake.
 */
#include "tram/CurrentTramSelection.h"

#include "engine/log.h"
#include "engine/prefs.h"
#include "engine/serialize.h"
#include "menu/PrefKeys.h"

namespace Halvorn::Track {

void CurrentTramSelection::Awake() {
    for (size_t i = 0; i < allTrams.size(); ++i) {
        if (allTrams[i]) allTrams[i]->SetActive(false);
        // The group list may be shorter than the tram list, so it has its own bound.
        if (i < allCharacters.size() && allCharacters[i]) allCharacters[i]->SetActive(false);
    }
    int index = engine::Preferences::GetInt(PrefKeys::CurrentTram);
    // The index must fit both lists: with three trams and two groups, 2 is refused and nothing is
    // shown.
    if (index < 0 || index >= static_cast<int>(allTrams.size()) || index >= static_cast<int>(allCharacters.size())) {
        // The garage only writes indexes of its own list; a level whose lists
        // are shorter is a level-data fault.
        engine::Log::Error("CurrentTramSelection: \"currentTram\" = {} is not a tram of this level ({} trams)", index,
                           allTrams.size());
        return;
    }
    if (allTrams[index]) allTrams[index]->SetActive(true);
    if (allCharacters[index]) allCharacters[index]->SetActive(true);
}

engine::GameObject* CurrentTramSelection::CurrentTram() const {
    int index = engine::Preferences::GetInt(PrefKeys::CurrentTram);
    // Checked against the trams alone, so in that same case this returns a tram that Awake left
    // hidden.
    if (index < 0 || index >= static_cast<int>(allTrams.size())) return nullptr;
    return allTrams[index].get();
}

namespace {
const auto registration = engine::RegisterComponent<CurrentTramSelection>("CurrentTramSelection")
                              .Field("allTrams", &CurrentTramSelection::allTrams)
                              .Field("allCharacters", &CurrentTramSelection::allCharacters);
}

}  // namespace Halvorn::Track
