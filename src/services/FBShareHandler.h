#pragma once
// A button's click handler, attached when it starts: shares the game's link.

#include "engine/object.h"

namespace Halvorn::Services {

class FBShareHandler : public engine::Behaviour {
public:
    int RewardCoins = 0;

    void Start() override;
    void Click();
};

}  // namespace Halvorn::Services
