#pragma once
// A trigger volume along the line that keeps its AI tram hidden until the
// player's tram passes it.

#include "engine/object.h"

namespace Halvorn::Track {

class AiTriggerCheck : public engine::Behaviour {
public:
    engine::Ref<engine::GameObject> aiToActivate;

    void Awake() override;
    // Shows the AI tram; its components wake then and it starts moving.
    void ActivateAiTram();
};

}  // namespace Halvorn::Track
