#pragma once
// The garage's trams in garage order: how each looks, what it costs and how
// strong its couplings are. Levels show them in this order ("currentTram"
// indexes it) and the garage prices them from it.

#include "engine/math.h"

#include <string>
#include <vector>

namespace Halvorn::Track {

// The body shapes TramLook can build.
enum class TramShape { City = 0, LowFloor = 1, Heritage = 2 };

struct TramCatalogEntry {
    std::string name;
    TramShape shape;
    engine::Color body, trim;
    int price;               // coins; the first tram is free
    float couplingStrength;  // break force and torque of its couplings
};

const std::vector<TramCatalogEntry>& TramCatalog();

}  // namespace Halvorn::Track
