#pragma once
// The furniture of a tram line, built in code as static meshes: the ballast
// bed under the ties, the overhead wire on its masts, buffer stops at the open
// ends, a platform's shelter and name sign, and block letters for signs.

#include "engine/mesh.h"
#include "engine/meshbuilder.h"
#include "engine/world.h"

#include <functional>
#include <string>
#include <vector>

namespace Halvorn::Track::TrackSideArt {

// The wire hangs this high over the rails; the trams' collectors reach it.
inline constexpr float WireHeight = 5.6f;

// A line as points in order (a few metres apart) on its centre, at tie height.
using Polyline = std::vector<engine::Vector3>;

// A bed of stones under the ties, sloping out to the ground (at height
// `ground`) on both sides: where the line runs raised, an embankment.
engine::MeshPtr MakeBallast(const Polyline& line, float ground);
// The contact wire along the line at WireHeight.
engine::MeshPtr MakeWire(const Polyline& line);
// Masts every `spacing` metres on `side` (+1 right of travel, -1 left),
// standing on the ground, with their arms reaching over the line; a mast
// whose foot `mayStand` refuses (by another line, where a junction's
// branches part) is left out.
using MastCheck = std::function<bool(const engine::Vector3& foot)>;
engine::MeshPtr MakeMasts(const Polyline& line, float side, float ground, const MastCheck& mayStand = {},
                          float spacing = 30.0f);
// Block letters of `text` (A-Z, 0-9, space; others as a space) in the local
// x-y plane, `height` tall, centred on the origin, facing -z (or, mirrored so
// that it reads from behind, +z).
engine::MeshPtr MakeLettering(const std::string& text, float height, bool facingBack = false);
// Width of `text` in block letters of that height.
float LetteringWidth(const std::string& text, float height);

// Objects under `parent`, placed by frame (position, rotation about y in degrees).
void CreateBufferStop(engine::World& world, engine::Transform* parent, const engine::Vector3& position, float yaw);
// The shelter stands at the back of a platform whose top middle is `position`;
// its local -x side faces the track.
void CreateShelter(engine::World& world, engine::Transform* parent, const engine::Vector3& position, float yaw,
                   float platformWidth);
// Length of a name sign along the platform, and of a shelter with its roof.
float NameSignWidth(const std::string& name);
inline constexpr float ShelterLength = 6.4f;
void CreateNameSign(engine::World& world, engine::Transform* parent, const engine::Vector3& position, float yaw,
                    const std::string& name);

}  // namespace Halvorn::Track::TrackSideArt
