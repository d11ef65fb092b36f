#pragma once
// A button's click handler, attached when it starts: opens the maker's video channel and pays its coins.

#include "engine/object.h"

namespace Halvorn::Services {

class YoutubeSubscribeHandler : public engine::Behaviour {
public:
    int RewardCoins = 0;

    void Start() override;
    void Click();
};

}  // namespace Halvorn::Services
