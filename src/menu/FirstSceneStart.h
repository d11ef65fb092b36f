#pragma once
// Opens the menu (scene list position 1) from the first scene when no ad
// scheduler is there to do it after its start-up work.

#include "engine/object.h"

namespace Halvorn::Track {

class FirstSceneStart : public engine::Behaviour {
public:
    void Start() override;
};

}  // namespace Halvorn::Track
