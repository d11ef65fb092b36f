/*
 * Hides a whole list of objects and then shows a randomly drawn one, once, when the component
 * wakes.
 */
#include "tram/RandomActivateGameobjects.h"

#include "engine/log.h"
#include "engine/random.h"
#include "engine/serialize.h"

namespace Halvorn::Track {

void RandomActivateGameobjects::Awake() {
    if (allObjects.empty()) {
        engine::Log::Error("RandomActivateGameobjects on {}: no objects to choose from", name());
        return;
    }
    randomNumber = engine::Random::Current().Range(0, static_cast<int>(allObjects.size()));
    // Everything goes dark before the chosen one is lit, so the choice still shows if it is listed
    // twice. An empty chosen slot leaves all hidden.
    for (auto& g : allObjects)
        if (g) g->SetActive(false);
    if (auto& chosen = allObjects[static_cast<size_t>(randomNumber)]) chosen->SetActive(true);
}

namespace {
const auto registration = engine::RegisterComponent<RandomActivateGameobjects>("RandomActivateGameobjects")
                              .Field("allObjects", &RandomActivateGameobjects::allObjects);
}

}  // namespace Halvorn::Track
