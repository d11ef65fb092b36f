#pragma once
// A more-games button: hands the press to the ad scheduler's more-games list.

#include "engine/object.h"

namespace Halvorn::Track {

class MoreGames : public engine::Behaviour {
public:
    void Awake() override;
    void ShowMoreGames();
};

}  // namespace Halvorn::Track
