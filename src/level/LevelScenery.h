#pragma once
// Builds a level's generated scenery when the scene opens: the ground, the
// platforms with their shelters and name signs, the ballast, masts and wire
// of every line, buffer stops at its open ends, and buildings and trees
// along the line, merged into a few static batches when the world has a
// renderer.

#include "engine/object.h"

#include <string>
#include <vector>

namespace Halvorn::Track {

class LevelScenery : public engine::Behaviour {
public:
    // Limits a scene file is held to (scene-format.md).
    static constexpr std::size_t kMaxPathPoints = 16384;
    static constexpr float kMaxGroundSize = 100000.0f;
    static constexpr std::size_t kMaxPlatforms = 64;
    static constexpr float kMaxPlatformLength = 2000.0f;
    static constexpr std::size_t kMaxSignLength = 24;

    std::vector<engine::Vector3> path;  // points along the line, in order
    int seed = 1;
    float groundSize = 600.0f;
    std::vector<engine::Vector3> platformPositions;  // middle of each platform's top
    std::vector<float> platformYaws;                 // degrees
    std::vector<float> platformLengths;
    std::vector<std::string> platformNames;  // non-empty: a shelter and a name sign
    // Every line's centre, its points a few metres apart, one line after the other.
    std::vector<engine::Vector3> linePoints;
    std::vector<int> lineStarts;  // index of each line's first point
    float mastSide = -1;          // masts stand left (-1) or right (+1) of travel
    std::vector<engine::Vector3> bufferStops;
    std::vector<float> bufferStopYaws;
    // Where each named platform's shelter and sign stand: along the platform
    // from its middle (its local z), clear of the cab's doors. Missing: a
    // third of the way towards either end.
    std::vector<float> shelterAt, signAt;
    // Camera spots: no building or tree is left standing this close to them.
    std::vector<engine::Vector3> keepClear;
    float keepClearRadius = 7.0f;
    // Other ways that must stay clear, as pairs of points (the AI trams' streets).
    std::vector<engine::Vector3> clearWays;
    // No building or tree comes closer than this to a line or a way: room for
    // the masts and a tram swinging out in a bend.
    float wayClearance = 4.5f;

    void Awake() override;

    // Where a building or tree stands and how far it reaches on the ground.
    struct Footprint {
        engine::Vector3 centre;
        float radius = 0;
    };
    static Footprint FootprintOf(engine::Transform& item);

private:
    void AddStationFurniture(size_t platform, float yaw, float length);
    void AddLineFurniture();
    // Distance on the ground to the nearest line.
    float DistanceToLines(const engine::Vector3& p) const;
    bool InTheWay(const Footprint& f) const;
    void ClearTheWay(engine::Transform& scenery);

    // The ground's top: a flat plane a little under the line's start.
    static constexpr float kGroundHeight = -0.05f;
};

}  // namespace Halvorn::Track
