#include "track/RailArt.h"

namespace Halvorn::Track {

using namespace engine;

namespace {

// Appends `part` moved by `offset` to the lists.
void Append(const Mesh& part, const Vector3& offset, std::vector<Vector3>& v, std::vector<Vector3>& n,
            std::vector<Vector2>& uv, std::vector<int>& t) {
    int base = static_cast<int>(v.size());
    for (const Vector3& p : part.vertices()) v.push_back(p + offset);
    n.insert(n.end(), part.normals().begin(), part.normals().end());
    uv.insert(uv.end(), part.uv().begin(), part.uv().end());
    for (int i : part.triangles()) t.push_back(base + i);
}

}  // namespace

MeshPtr RailArt::MakeRailProfile() {
    // Each rail is a unit-long box: its side faces span both ends and become
    // the bent rail, its two end faces lie wholly at one end and become caps.
    MeshPtr rail = MakeBoxMesh({RailWidth, RailHeight, 1.0f});
    float x = (Gauge + RailWidth) * 0.5f;
    float y = TieHeight * 0.5f + RailHeight * 0.5f;  // standing on the ties
    std::vector<Vector3> v, n;
    std::vector<Vector2> uv;
    std::vector<int> t;
    Append(*rail, {-x, y, 0}, v, n, uv, t);
    Append(*rail, {x, y, 0}, v, n, uv, t);
    auto mesh = std::make_shared<Mesh>();
    mesh->name = "RailProfile";
    mesh->SetVertices(std::move(v));
    mesh->SetNormals(std::move(n));
    mesh->SetUV(std::move(uv));
    mesh->SetTriangles(std::move(t));
    return mesh;
}

MeshPtr RailArt::MakeTie() {
    MeshPtr tie = MakeBoxMesh({TieLength, TieHeight, TieWidth});
    tie->name = "Tie";
    return tie;
}

MeshPtr RailArt::RailProfile() {
    static const MeshPtr mesh = MakeRailProfile();
    return mesh;
}

MeshPtr RailArt::Tie() {
    static const MeshPtr mesh = MakeTie();
    return mesh;
}

MeshPtr RailArt::Find(std::string_view name) {
    if (name == "RailProfile") return RailProfile();
    if (name == "Tie") return Tie();
    return nullptr;
}

std::string RailArt::Names() { return "RailProfile, Tie"; }

}  // namespace Halvorn::Track

namespace engine {

std::string FieldCodec<Halvorn::Track::RailArtMesh>::Read(const Json& j, Halvorn::Track::RailArtMesh& out,
                                                         LoadContext& ctx) {
    if (j.is_string()) {
        std::string name = j.get<std::string>();
        out.mesh = Halvorn::Track::RailArt::Find(name);
        if (!out.mesh) return "unknown track art '" + name + "' (known: " + Halvorn::Track::RailArt::Names() + ")";
        return {};
    }
    return FieldCodec<MeshPtr>::Read(j, out.mesh, ctx);
}

}  // namespace engine
