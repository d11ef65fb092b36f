/*
 * Turns the saved tram index into one visible look on the trailer.
 */
#include "tram/TrailerSelection.h"

#include "engine/prefs.h"
#include "engine/serialize.h"
#include "menu/PrefKeys.h"

namespace Halvorn::Track {

void TrailerSelection::Awake() {
    int index = engine::Preferences::GetInt(PrefKeys::CurrentTram);
    // With three looks, a saved 3 or -1 becomes 0. An empty list also gives 0, and the loop then
    // does nothing.
    if (index < 0 || index >= static_cast<int>(looks.size())) index = 0;
    for (size_t i = 0; i < looks.size(); ++i)
        if (looks[i]) looks[i]->SetActive(static_cast<int>(i) == index);
}

namespace {
const auto registration = engine::RegisterComponent<TrailerSelection>("TrailerSelection").Field("looks", &TrailerSelection::looks);
}

}  // namespace Halvorn::Track
