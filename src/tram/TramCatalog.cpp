#include "tram/TramCatalog.h"

namespace Halvorn::Track {

// Prices follow the level rewards (docs/levels.md): the second tram is in
// reach after about three levels, the third near the end of the ladder.
// Dearer trams hold their trailers harder.
const std::vector<TramCatalogEntry>& TramCatalog() {
    static const std::vector<TramCatalogEntry> trams = {
        {"Tram0", TramShape::City, {0.78f, 0.16f, 0.12f, 1}, {0.93f, 0.88f, 0.74f, 1}, 0, 1.0e7f},
        {"Tram1", TramShape::LowFloor, {0.92f, 0.93f, 0.94f, 1}, {0.12f, 0.38f, 0.78f, 1}, 350, 1.5e7f},
        {"Tram2", TramShape::Heritage, {0.16f, 0.40f, 0.26f, 1}, {0.90f, 0.80f, 0.52f, 1}, 5500, 2.5e7f},
    };
    return trams;
}

}  // namespace Halvorn::Track
