#pragma once
// What a level scene gets for crashes and failures on top of the line and the
// train: AI trams with their reveal triggers and target markers, the watchers
// on the carts and couplings, the explosion template, and the level camera's
// touch look and crash view. It
// works on the finished scene document, finding the train and the camera by
// their object names.

#include "engine/serialize.h"
#include "level/LevelGeometry.h"

#include <functional>
#include <string>

namespace Halvorn::Track {

class LevelHazards {
public:
    // Where the line is at a distance along it (throws the builder's field
    // error naming `path` when the distance is off the line).
    using PlaceAt = std::function<LevelGeometry::Frame(double at, const std::string& path)>;

    // Adds everything to `scene` ({"objects": [...]}), with the AI trams of
    // the description's optional "ai" list. An error names the field.
    static std::string Apply(const engine::Json& description, engine::Json& scene, const PlaceAt& placeAt);

    // The camera's components: touch look (off until the level controller
    // switches it on), look-at and shake for a crash (off until then).
    static engine::Json CameraComponents();
};

}  // namespace Halvorn::Track
