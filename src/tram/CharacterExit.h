#pragma once
// An alighting passenger: once enabled it leaves the tram (it rides with the
// platform instead), walks its waypoints off and is removed at the end.

#include "tram/WaypointWalker.h"

namespace Halvorn::Track {

class CharacterExit : public WaypointWalker {
public:
    void Start() override;
    void Update() override;
};

}  // namespace Halvorn::Track
