#pragma once
// Puts a passenger waypoint marker at its fixed place in its parent, chosen by
// the marker's name; markers of other names stay where they are.

#include "engine/math.h"
#include "engine/object.h"

#include <optional>
#include <string_view>

namespace Halvorn::Track {

class WpPosition : public engine::Behaviour {
public:
    void Awake() override;
    static std::optional<engine::Vector3> PlaceOf(std::string_view markerName);
};

}  // namespace Halvorn::Track
