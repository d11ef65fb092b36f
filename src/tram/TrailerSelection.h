#pragma once
// Sits on a trailer that carries one look per garage tram: shows the look of
// the tram the player drives ("currentTram"), the first one when that index
// has no look here, and hides the others.

#include "engine/object.h"

#include <vector>

namespace Halvorn::Track {

class TrailerSelection : public engine::Behaviour {
public:
    std::vector<engine::Ref<engine::GameObject>> looks;

    void Awake() override;
};

}  // namespace Halvorn::Track
