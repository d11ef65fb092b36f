/*
 * Looks the marker's name up in a fixed table when the object awakes and, on a match, overwrites
 * its local position.
 */
#include "tram/WpPosition.h"

#include "engine/serialize.h"
#include "engine/transform.h"

namespace Halvorn::Track {

// Names must match exactly, case included; with nullopt for the rest, Awake leaves the position
// alone.
std::optional<engine::Vector3> WpPosition::PlaceOf(std::string_view markerName) {
    if (markerName == "wpChar1") return engine::Vector3(9.42f, 1.62f, 0.67f);
    if (markerName == "wpChar2") return engine::Vector3(9.07f, 1.62f, -2.41f);
    if (markerName == "wpChar3") return engine::Vector3(10.51f, 1.501f, -1.111f);
    if (markerName == "wpChar4") return engine::Vector3(9.469f, 1.501f, -3.896f);
    return std::nullopt;
}

void WpPosition::Awake() {
    if (auto place = PlaceOf(name())) transform()->SetLocalPosition(*place);
}

namespace {
const auto registration = engine::RegisterComponent<WpPosition>("WpPosition");
}

}  // namespace Halvorn::Track
