#pragma once
// Scenery variation per play: shows one object of a set, chosen at random.

#include "engine/object.h"

#include <vector>

namespace Halvorn::Track {

class RandomActivateGameobjects : public engine::Behaviour {
public:
    std::vector<engine::Ref<engine::GameObject>> allObjects;
    int randomNumber = 0;

    void Awake() override;
};

}  // namespace Halvorn::Track
