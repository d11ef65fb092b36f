#pragma once
// The built-in level art of the line: a rail-profile mesh (two rails, one unit
// long, ends at z = -0.5 and +0.5, with end caps) and one tie, following the
// convention the track mesh generator bends them by. Level data names them
// "RailProfile" and "Tie".

#include "engine/mesh.h"
#include "engine/serialize.h"

#include <string>
#include <string_view>

namespace Halvorn::Track {

class RailArt {
public:
    static constexpr float Gauge = 1.435f;       // between the inner faces of the rails
    static constexpr float RailWidth = 0.07f;
    static constexpr float RailHeight = 0.15f;
    static constexpr float TieLength = 2.4f;     // across the line
    static constexpr float TieHeight = 0.12f;
    static constexpr float TieWidth = 0.24f;     // along the line

    // Shared, built once; callers must not edit them.
    static engine::MeshPtr RailProfile();
    static engine::MeshPtr Tie();
    // By level-data name; null for an unknown one.
    static engine::MeshPtr Find(std::string_view name);
    // The known names, comma separated, for messages.
    static std::string Names();

    // Fresh copies to edit.
    static engine::MeshPtr MakeRailProfile();
    static engine::MeshPtr MakeTie();
};

// A source-mesh field of a piece as level data writes it: "RailProfile", "Tie",
// or an inline mesh.
struct RailArtMesh {
    engine::MeshPtr mesh;
};

}  // namespace Halvorn::Track

namespace engine {
template <>
struct FieldCodec<Halvorn::Track::RailArtMesh> {
    static std::string Read(const Json& j, Halvorn::Track::RailArtMesh& out, LoadContext& ctx);
    static void Copy(Halvorn::Track::RailArtMesh& dst, const Halvorn::Track::RailArtMesh& src, const CloneMap&) {
        dst = src;
    }
};
}  // namespace engine
