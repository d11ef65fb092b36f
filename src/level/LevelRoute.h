#pragma once
// The way through a level that its description gives: for the first,
// second, ... junction, the position that keeps the tram off the forbidden
// branches, and the speed to drive at. The turn arrows tell a player the same along the line;
// the autopilot reads this to throw each junction in time.

#include "engine/object.h"

#include <vector>

namespace Halvorn::Track {

class LevelRoute : public engine::Behaviour {
public:
    std::vector<int> positions;
    // The speed the level is meant to be driven at (its pieces' drive target).
    float cruiseSpeed = 0;

    // The position to take at junction `number` (1 = first), or -1 when the route does not say.
    int PositionAt(int number) const {
        return number >= 1 && number <= static_cast<int>(positions.size()) ? positions[number - 1] : -1;
    }
};

}  // namespace Halvorn::Track
