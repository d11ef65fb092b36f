#pragma once
// A level description (assets/levels/LevelN.json) as typed values, parsed and
// checked once: unknown fields, values out of range and names that refer to
// nothing are refused with the path of the field. The format is in
// docs/levels.md; LevelGeometry lays the lines out and LevelBuilder turns the
// result into a scene.

#include "track/SimpleTransform.h"

#include "engine/math.h"
#include "engine/serialize.h"

#include <optional>
#include <string>
#include <vector>

namespace Halvorn::Track {

// A description that cannot be used: the path of the field and what is wrong.
struct LevelDescriptionError {
    std::string path, message;
};

// Every refusal of one description, in the order of its fields.
struct LevelDescriptionErrors {
    std::vector<LevelDescriptionError> all;
};

// A junction on the last piece of a line: its moving end swings between the
// first pieces of the branches it names; position 0 lies furthest left.
struct JunctionDescription {
    std::string path;
    std::vector<std::string> positions;  // branch names
    int position = 0;                    // where the end lies when the level starts
    double switchSpeed = 1;              // seconds a swing takes
    double spread = 1.5;                 // metres between neighbouring branch starts
};

struct PieceDescription {
    std::string path;
    std::string name;
    SimpleTransform end;  // local end frame as the piece's kind gives it
    std::optional<double> targetSpeed;
    std::optional<JunctionDescription> junction;
};

// The main line ("line", index 0) or a branch: pieces joined end to start.
struct LineDescription {
    std::string path;
    std::string name;
    std::vector<PieceDescription> pieces;
    std::string rejoin;  // a branch's end runs onto this piece's start; empty: open
};

struct TriggerDescription {
    std::string path;
    std::string name;
    int line = 0;  // index into `lines`
    double at = 0;
    engine::Vector3 size{8, 6, 1};
    int breakTorque = 0;  // a "cartPhysicChanger": the couplings' new strength
    double failAfter = 0;  // a "levelFailedTrigger": seconds from the wreck to the failed level (0: no end of its own)
};

struct StationDescription {
    std::string path;
    std::string piece;
    float side = 1;  // +1 right, -1 left
    double platform = 36;
    double wait = 7;
    int alighting = 2;
    int boarding = 3;
    std::string sign = "Station";  // the name on the platform's sign
};

// One garage tram as this level shows it; unset fields come from TramCatalog.
struct TramDescription {
    std::string name;
    engine::Color color, trim;
    int shape = 0;  // TramShape
    double couplingStrength = 1.0e7;
};

struct LevelDescription {
    int level = 0;
    int minutes = 3, seconds = 0;
    double boardingTime = 3;
    int firstBoarding = 2;  // passengers who walk in at the first platform
    double driveSpeed = 8, driveForce = 4000, brakeForce = 24000;
    int endOfLine = 2;  // EndOfLineBehavior
    std::vector<LineDescription> lines;
    std::vector<TriggerDescription> triggers;
    std::vector<StationDescription> stations;  // in the order the train reaches them
    std::optional<TriggerDescription> park;
    std::optional<double> start;
    int carts = 2;
    double cartLength = 10, cartGap = 1.2, cartMass = 4000;
    std::vector<TramDescription> trams;
    double sliderMax = 100;
    int seed = 0;

    // The line (or branch) of that name, or -1.
    int LineIndex(const std::string& name) const;
    // The piece of that name as (line, piece index), or nullopt.
    std::optional<std::pair<int, int>> FindPiece(const std::string& name) const;
    // The junction pieces in the order the throttle controller numbers them:
    // the main line's first, then the branches' in the order they are listed.
    std::vector<std::pair<int, int>> Junctions() const;
};

// Throws LevelDescriptionErrors with every refusal it finds, or
// LevelDescriptionError when the document is no object at all.
LevelDescription ParseLevelDescription(const engine::Json& json);

}  // namespace Halvorn::Track
