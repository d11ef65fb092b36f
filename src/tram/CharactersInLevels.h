#pragma once
// Chooses which passenger group a level shows, by the level number.

#include "engine/object.h"

#include <vector>

namespace Halvorn::Track {

class CharactersInLevels : public engine::Behaviour {
public:
    std::vector<engine::Ref<engine::GameObject>> characters;

    void Awake() override;
    // The index of the group shown on `level`.
    static int GroupFor(int level);
};

}  // namespace Halvorn::Track
