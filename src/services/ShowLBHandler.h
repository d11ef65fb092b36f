#pragma once
// A button's click handler, attached when it starts: opens the leaderboard screen.

#include "engine/object.h"

namespace Halvorn::Services {

class ShowLBHandler : public engine::Behaviour {
public:
    void Start() override;
    void Click();
};

}  // namespace Halvorn::Services
