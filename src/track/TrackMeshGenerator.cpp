/*
 * Builds one mesh for a track piece from a rail profile and a tie mesh. SetMeshes splits the
 * profile into side and cap triangles once, and GenerateMesh then appends rails, caps and ties to
 * shared buffers, each step shifting its triangle indices by the vertices already there. The
 * profile is placed as if it ran from z = -0.5 to 0.5, and its two ends are moved onto curve
 * frames. The codec at the end creates a generator from JSON and hands it the meshes through
 * SetMeshes.
 */
#include "track/TrackMeshGenerator.h"

#include "track/ListExtensions.h"
#include "track/Track.h"

#include "engine/log.h"

#include <cmath>
#include <unordered_map>

namespace Halvorn::Track {

using namespace engine;
using ListExtensions::EnsureSpace;

// Vertices, normals and uv run in parallel and must stay equally long; triangles holds index
// triples into them.
struct TrackMeshGenerator::Buffers {
    std::vector<Vector3> vertices;
    std::vector<Vector3> normals;
    std::vector<Vector2> uv;
    std::vector<int> triangles;
};

namespace {

// Adds a source triangle to a part, sharing the vertices the part already has.
void AddTriangle(const Mesh& source, const int* corners, MiniMesh& part, std::unordered_map<int, int>& map) {
    const auto& v = source.vertices();
    const auto& n = source.normals();
    const auto& uv = source.uv();
    for (int k = 0; k < 3; ++k) {
        int index = corners[k];
        auto it = map.find(index);
        // The map leads from a source index to the index in the part, so a part holds only
        // vertices it uses. If source vertex 57 is met first, it becomes vertex 0.
        if (it == map.end()) {
            Vertex vertex;
            vertex.pos = v[index];
            // A source may have fewer normals or uv entries than vertices; the missing ones keep
            // the defaults of Vertex.
            if (static_cast<size_t>(index) < n.size()) vertex.normal = n[index];
            if (static_cast<size_t>(index) < uv.size()) vertex.uv = uv[index];
            it = map.emplace(index, static_cast<int>(part.verts.size())).first;
            part.verts.push_back(vertex);
        }
        part.tris.push_back(it->second);
    }
}

void SplitRailProfile(const Mesh& source, std::optional<MiniMesh>& rails, std::optional<MiniMesh>& caps) {
    MiniMesh railPart, capPart;
    // Each part numbers its own vertices, so a vertex used by both a side and a cap is copied into
    // both.
    std::unordered_map<int, int> railMap, capMap;
    const auto& v = source.vertices();
    const auto& t = source.triangles();
    for (size_t i = 0; i + 2 < t.size(); i += 3) {
        // Counts the corners at z <= 0. Corners at -0.5, -0.5 and 0.5 give 2, a rail side; three
        // at 0.5 give 0, a cap.
        int behind = 0;
        for (int k = 0; k < 3; ++k)
            if (v[t[i + k]].z <= 0) ++behind;
        // A triangle spanning both ends is rail side; one wholly on one end is a cap.
        if (behind == 1 || behind == 2) AddTriangle(source, &t[i], railPart, railMap);
        else AddTriangle(source, &t[i], capPart, capMap);
    }
    // A part without triangles becomes nullopt, which makes GenerateMesh skip its step.
    rails = railPart.tris.empty() ? std::nullopt : std::optional<MiniMesh>(std::move(railPart));
    caps = capPart.tris.empty() ? std::nullopt : std::optional<MiniMesh>(std::move(capPart));
}

}  // namespace

void TrackMeshGenerator::SetMeshes(const MeshPtr& newRailMesh, const MeshPtr& newTieMesh) {
    tieMesh = newTieMesh;
    // The tie mesh is stored before this return, so a change of ties alone still takes effect. The
    // rail mesh is judged by its pointer: editing the same mesh in place does not split it again.
    if (newRailMesh == sourceRailMesh) return;
    sourceRailMesh = newRailMesh;
    if (sourceRailMesh) SplitRailProfile(*sourceRailMesh, railMesh, capMesh);
}

std::vector<float> TrackMeshGenerator::GetSteps(Track& track) const {
    // Resolution counts segments per unit of length: 2 on a piece of length 10 gives 20 segments
    // and 21 fractions. The lower bound of 1 also keeps the division below valid. The fractions
    // are even in the curve parameter, not in arc length.
    int n = Scalar::Clamp(Scalar::RoundToInt(track.resolution * track.Length()), 1, MaxRailSegments);
    std::vector<float> fractions(static_cast<size_t>(n) + 1);
    for (int i = 0; i <= n; ++i) fractions[i] = static_cast<float>(i) / static_cast<float>(n);
    return fractions;
}

int TrackMeshGenerator::TieCount(float length, float tieInterval) {
    // Written as a negation so that NaN is refused too.
    if (!(tieInterval > 0)) return 0;
    float n = std::floor(length / tieInterval);
    if (!(n > 0)) return 0;
    // The limit is tested before the cast, because converting a float too large for int is
    // undefined. Length 10 with interval 3 gives 3 ties; with interval 0.001 it gives 800.
    return n >= static_cast<float>(MaxTiesCount) ? MaxTiesCount : static_cast<int>(n);
}

void TrackMeshGenerator::GenerateMesh(Mesh& mesh, Track& track) const {
    if (!railMesh && !capMesh && !tieMesh) {
        mesh.Clear();
        return;
    }
    // The three steps dereference their source part without a check, so the tests here are their
    // precondition.
    Buffers out;
    if (railMesh) AddRails(out, track);
    if (capMesh) AddCaps(out, track);
    if (tieMesh) AddTies(out, track);
    mesh.Clear();
    mesh.SetVertices(std::move(out.vertices));
    mesh.SetNormals(std::move(out.normals));
    mesh.SetUV(std::move(out.uv));
    mesh.SetTriangles(std::move(out.triangles));
}

void TrackMeshGenerator::AddRails(Buffers& out, Track& track) const {
    const MiniMesh& part = *railMesh;
    std::vector<float> steps = GetSteps(track);
    // Every segment gets a full copy of the profile's vertices, and neighbours share none: 20
    // segments of an 8-vertex profile make 160 vertices.
    size_t segments = steps.size() - 1;
    EnsureSpace(out.vertices, segments * part.verts.size());
    EnsureSpace(out.normals, segments * part.verts.size());
    EnsureSpace(out.uv, segments * part.verts.size());
    EnsureSpace(out.triangles, segments * part.tris.size());

    TrackCurve& curve = track.Curve();
    // Empty on the first pass, which only records the starting frame; a segment needs two.
    std::optional<SimpleTransform> previous;
    for (float f : steps) {
        SimpleTransform current = curve.GetPointAt(f);
        if (previous) {
            // The front end of the profile lands on this frame, the back end on the previous one.
            int base = static_cast<int>(out.vertices.size());
            for (const Vertex& v : part.verts) {
                const SimpleTransform& frame = v.pos.z >= 0 ? current : *previous;
                // The shift moves an end at z = 0.5 or -0.5 to 0, exactly into the plane of its
                // frame, so consecutive segments meet without a gap.
                float shift = v.pos.z >= 0 ? -0.5f : 0.5f;
                out.vertices.push_back(frame * Vector3(v.pos.x, v.pos.y, v.pos.z + shift));
                out.normals.push_back(frame.rotation * v.normal);
                out.uv.push_back(v.uv);
            }
            for (int i : part.tris) out.triangles.push_back(i + base);
        }
        previous = current;
    }
}

void TrackMeshGenerator::AddCaps(Buffers& out, Track& track) const {
    bool hasPrev = track.PrevTrack() != nullptr;
    bool hasNext = track.NextTrack() != nullptr;
    // A piece with neighbours on both sides has no open end, so it gets caps only when they are
    // forced.
    if (hasPrev && hasNext && !track.forceEndCaps) return;
    bool front = !hasNext || track.forceEndCaps;
    bool back = !hasPrev || track.forceEndCaps;
    size_t openEnds = (front ? 1 : 0) + (back ? 1 : 0);

    const MiniMesh& part = *capMesh;
    Buffers caps;
    // Half the part per open end is an estimate that assumes the caps are split evenly between the
    // ends; push_back works with any split.
    EnsureSpace(caps.vertices, part.verts.size() * openEnds / 2);
    EnsureSpace(caps.normals, part.verts.size() * openEnds / 2);
    EnsureSpace(caps.uv, part.verts.size() * openEnds / 2);
    EnsureSpace(caps.triangles, part.tris.size() * openEnds / 2);

    SimpleTransform start = track.TrackStart();
    SimpleTransform end = track.Curve().GetPointAt(1);
    for (size_t i = 0; i + 2 < part.tris.size(); i += 3) {
        // One corner decides for the whole triangle, since SplitRailProfile puts only triangles
        // lying on one end into this part.
        bool isFront = part.verts[part.tris[i]].pos.z >= 0;
        if (isFront ? !front : !back) continue;
        const SimpleTransform& frame = isFront ? end : start;
        float shift = isFront ? -0.5f : 0.5f;
        for (int k = 0; k < 3; ++k) {
            const Vertex& v = part.verts[part.tris[i + k]];
            // Each corner gets a vertex of its own, so an end that is left out leaves no unused
            // vertices behind.
            caps.triangles.push_back(static_cast<int>(caps.vertices.size()));
            caps.vertices.push_back(frame * Vector3(v.pos.x, v.pos.y, v.pos.z + shift));
            caps.normals.push_back(frame.rotation * v.normal);
            caps.uv.push_back(v.uv);
        }
    }
    // Cap indices start at 0 in their own buffers and are shifted here past the vertices already
    // written: after 160 rail vertices, cap index 0 becomes 160.
    int base = static_cast<int>(out.vertices.size());
    out.vertices.insert(out.vertices.end(), caps.vertices.begin(), caps.vertices.end());
    out.normals.insert(out.normals.end(), caps.normals.begin(), caps.normals.end());
    out.uv.insert(out.uv.end(), caps.uv.begin(), caps.uv.end());
    for (int i : caps.triangles) out.triangles.push_back(i + base);
}

void TrackMeshGenerator::AddTies(Buffers& out, Track& track) const {
    const Mesh& tie = *tieMesh;
    float length = track.Length();
    int n = TieCount(length, track.tieInterval);
    if (n == 0) return;
    // The length is divided again by the whole count, so the ties fill the piece evenly. Length 10
    // and interval 3 give 3 ties at about 1.67, 5 and 8.33.
    float spacing = length / static_cast<float>(n);
    EnsureSpace(out.vertices, n * tie.vertices().size());
    EnsureSpace(out.normals, n * tie.vertices().size());
    EnsureSpace(out.uv, n * tie.vertices().size());
    EnsureSpace(out.triangles, n * tie.triangles().size());

    // Ties sit at the centres of n equal spans.
    auto frames = track.Curve().GetIntervals(spacing * 0.5f, spacing);
    const auto& normals = tie.normals();
    const auto& uv = tie.uv();
    for (int k = 0; k < n; ++k) {
        std::optional<SimpleTransform> frame = frames.Next();
        // The sequence can end before n frames, for instance when the spacing is too small for it;
        // the ties placed so far are kept.
        if (!frame) {
            Log::Warning("Tie count didn't match up");
            break;
        }
        int base = static_cast<int>(out.vertices.size());
        for (size_t i = 0; i < tie.vertices().size(); ++i) {
            out.vertices.push_back(*frame * tie.vertices()[i]);
            // Missing normals and uv entries are filled with zeros so that the arrays stay as long
            // as the vertices.
            out.normals.push_back(frame->rotation * (i < normals.size() ? normals[i] : Vec3::zero));
            out.uv.push_back(i < uv.size() ? uv[i] : Vector2(0, 0));
        }
        for (int i : tie.triangles()) out.triangles.push_back(i + base);
    }
}

}  // namespace Halvorn::Track

namespace engine {

// Returns an empty string on success and otherwise the error text, prefixed with the key at fault.
// On an error the existing generator stays as it was, because out is replaced only after all keys
// have been read.
std::string FieldCodec<std::unique_ptr<Halvorn::Track::TrackMeshGenerator>>::Read(
    const Json& j, std::unique_ptr<Halvorn::Track::TrackMeshGenerator>& out, LoadContext& ctx) {
    if (j.is_null()) {
        out.reset();
        return {};
    }
    if (!j.is_object()) return "expected {\"sourceRailMesh\": mesh, \"tieMesh\": mesh} or null";
    Halvorn::Track::RailArtMesh rail, tie;
    for (auto& [key, item] : j.items()) {
        std::string e;
        if (key == "sourceRailMesh") e = FieldCodec<Halvorn::Track::RailArtMesh>::Read(item, rail, ctx);
        else if (key == "tieMesh") e = FieldCodec<Halvorn::Track::RailArtMesh>::Read(item, tie, ctx);
        else e = "unknown key '" + key + "'";
        if (!e.empty()) return key + ": " + e;
    }
    // A fresh object is made each time, so rail parts split for an earlier generator do not carry
    // over through SetMeshes.
    out = std::make_unique<Halvorn::Track::TrackMeshGenerator>();
    out->SetMeshes(rail.mesh, tie.mesh);
    return {};
}

}  // namespace engine
