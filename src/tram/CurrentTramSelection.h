#pragma once
// Shows only the tram (and its passenger group) that the player chose in the
// garage; every level holds all trams.

#include "engine/object.h"

#include <vector>

namespace Halvorn::Track {

class CurrentTramSelection : public engine::Behaviour {
public:
    std::vector<engine::Ref<engine::GameObject>> allTrams;
    std::vector<engine::Ref<engine::GameObject>> allCharacters;

    void Awake() override;
    // allTrams["currentTram"], or null when the index is outside the list.
    engine::GameObject* CurrentTram() const;
};

}  // namespace Halvorn::Track
