#pragma once
// Sets the drawing order of its renderer's materials when it starts.

#include "engine/object.h"

#include <optional>
#include <vector>

namespace Halvorn::Track {

class SetRenderQueue : public engine::Behaviour {
public:
    int queue = 1;
    std::optional<std::vector<int>> queues;  // unset: nothing changes

    void Start() override;
};

}  // namespace Halvorn::Track
