#pragma once
// Builds the mesh a track piece shows and collides with: the rail profile bent
// segment by segment along the curve, end caps where the line is open, and
// ties at even spacing. One per piece; it keeps the rail profile split into
// sides and caps between rebuilds.

#include "track/MiniMesh.h"

#include "engine/mesh.h"

#include <optional>
#include <vector>

namespace Halvorn::Track {

class Track;

class TrackMeshGenerator {
public:
    static constexpr int MaxTiesCount = 800;
    static constexpr int MaxRailSegments = 300;

    engine::MeshPtr sourceRailMesh;
    engine::MeshPtr tieMesh;
    std::optional<MiniMesh> railMesh;  // triangles spanning both ends: the rail sides
    std::optional<MiniMesh> capMesh;   // triangles wholly on one end: the end caps

    // Stores the tie mesh; splits a rail mesh that differs from the last one.
    // A null rail mesh keeps the parts of the previous one.
    void SetMeshes(const engine::MeshPtr& sourceRailMesh, const engine::MeshPtr& tieMesh);
    // Curve fractions at which rail segments join: 0, 1/n, ..., 1.
    std::vector<float> GetSteps(Track& track) const;
    // Ties a piece of this length gets: floor(length / tieInterval), at most
    // MaxTiesCount; none for an interval that is not positive.
    static int TieCount(float length, float tieInterval);
    // Replaces the content of `mesh` with the piece's rails, caps and ties, in the piece's local space.
    void GenerateMesh(engine::Mesh& mesh, Track& track) const;

private:
    struct Buffers;
    void AddRails(Buffers& out, Track& track) const;
    void AddCaps(Buffers& out, Track& track) const;
    void AddTies(Buffers& out, Track& track) const;
};

}  // namespace Halvorn::Track

namespace engine {
// {"sourceRailMesh": mesh, "tieMesh": mesh} (each optional), or null.
template <>
struct FieldCodec<std::unique_ptr<Halvorn::Track::TrackMeshGenerator>> {
    static std::string Read(const Json& j, std::unique_ptr<Halvorn::Track::TrackMeshGenerator>& out,
                            LoadContext& ctx);
    static void Copy(std::unique_ptr<Halvorn::Track::TrackMeshGenerator>& dst,
                     const std::unique_ptr<Halvorn::Track::TrackMeshGenerator>& src, const CloneMap&) {
        dst = src ? std::make_unique<Halvorn::Track::TrackMeshGenerator>(*src) : nullptr;
    }
};
}  // namespace engine
