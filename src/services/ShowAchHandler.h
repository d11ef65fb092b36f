#pragma once
// A button's click handler, attached when it starts: opens the achievements screen.

#include "engine/object.h"

namespace Halvorn::Services {

class ShowAchHandler : public engine::Behaviour {
public:
    void Start() override;
    void Click();
};

}  // namespace Halvorn::Services
