#pragma once
// A button's click handler, attached when it starts: opens the maker's page on the first social service and pays its coins.

#include "engine/object.h"

namespace Halvorn::Services {

class FBLikeHandler : public engine::Behaviour {
public:
    int RewardCoins = 0;

    void Start() override;
    void Click();
};

}  // namespace Halvorn::Services
