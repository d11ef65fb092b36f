/*
 * Stamps meshes with versions, derives their normals and bounds, generates two simple shapes and
 * turns scene JSON into meshes and materials. Each edit ends in Touch, which draws from one
 * counter shared by all meshes. Loading a mesh either calls a shape maker or checks the raw arrays
 * before handing them over. Errors travel back as text, and an empty string means success.
 */
#include "engine/mesh.h"

#include "engine/serialize.h"

#include <algorithm>
#include <atomic>
#include <limits>

namespace engine {

namespace {
// Starts at 1, so version 0 is left to a mesh that was never edited.
std::atomic<std::uint64_t> meshVersion{1};
}

// Because the counter is shared, two meshes edited separately get different numbers, and a cache
// that compares versions also notices one mesh being swapped for another.
void Mesh::Touch() { version_ = meshVersion++; }

// Each face's cross product is as long as twice the triangle's area, so at a shared vertex the
// larger triangles pull the normal harder. Indices are used unchecked and must lie within
// vertices_.
void Mesh::RecalculateNormals() {
    std::vector<Vector3> n(vertices_.size(), Vector3(0));
    for (size_t i = 0; i + 2 < triangles_.size(); i += 3) {
        int a = triangles_[i], b = triangles_[i + 1], c = triangles_[i + 2];
        Vector3 face = Vec3::Cross(vertices_[b] - vertices_[a], vertices_[c] - vertices_[a]);
        n[a] += face;
        n[b] += face;
        n[c] += face;
    }
    // A vertex that no triangle uses has a zero sum here and keeps a zero normal.
    for (auto& v : n) v = Vec3::Normalized(v);
    normals_ = std::move(n);
    Touch();
}

Vector3 Mesh::boundsCenter() const {
    if (vertices_.empty()) return Vec3::zero;
    // hi starts at -max() because min() is the smallest positive float, which would beat
    // coordinates that are all negative.
    Vector3 lo(std::numeric_limits<float>::max()), hi(-std::numeric_limits<float>::max());
    for (auto& v : vertices_) {
        lo = glm::min(lo, v);
        hi = glm::max(hi, v);
    }
    return (lo + hi) * 0.5f;
}

Vector3 Mesh::boundsSize() const {
    // Without this exit the result would be -max - max, which overflows to minus infinity.
    if (vertices_.empty()) return Vec3::zero;
    Vector3 lo(std::numeric_limits<float>::max()), hi(-std::numeric_limits<float>::max());
    for (auto& v : vertices_) {
        lo = glm::min(lo, v);
        hi = glm::max(hi, v);
    }
    return hi - lo;
}

MeshPtr MakeBoxMesh(const Vector3& size) {
    auto m = std::make_shared<Mesh>();
    m->name = "Box";
    Vector3 h = size * 0.5f;
    // Six faces with their own vertices so that normals stay flat.
    const Vector3 normals[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    std::vector<Vector3> v;
    std::vector<Vector3> n;
    std::vector<Vector2> uv;
    std::vector<int> t;
    for (const Vector3& f : normals) {
        // u only has to be an axis at right angles to f. With w = cross(f, u), cross(u, w) gives f
        // back, so one corner order faces outward on all six sides.
        Vector3 u = std::abs(f.y) > 0.5f ? Vector3(1, 0, 0) : Vector3(0, 1, 0);
        Vector3 w = Vec3::Cross(f, u);
        int base = static_cast<int>(v.size());
        const float corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
        for (auto& c : corners) {
            // For size (2, 4, 6), h is (1, 2, 3) and the first corner of the +x face is (1, -1,
            // -1) * h = (1, -2, -3).
            v.push_back((f + u * c[0] + w * c[1]) * h);
            n.push_back(f);
            uv.push_back({(c[0] + 1) * 0.5f, (c[1] + 1) * 0.5f});
        }
        // Clockwise seen from outside, as the renderer's front faces are.
        t.insert(t.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
    }
    m->SetVertices(std::move(v));
    m->SetNormals(std::move(n));
    m->SetUV(std::move(uv));
    m->SetTriangles(std::move(t));
    return m;
}

MeshPtr MakePlaneMesh(float width, float depth) {
    auto m = std::make_shared<Mesh>();
    m->name = "Plane";
    float x = width * 0.5f, z = depth * 0.5f;
    m->SetVertices({{-x, 0, -z}, {x, 0, -z}, {x, 0, z}, {-x, 0, z}});
    m->SetNormals({{0, 1, 0}, {0, 1, 0}, {0, 1, 0}, {0, 1, 0}});
    m->SetUV({{0, 0}, {1, 0}, {1, 1}, {0, 1}});
    // Both index orders give a cross product along +y, so the plane shows its front from above
    // only.
    m->SetTriangles({0, 2, 1, 0, 3, 2});
    return m;
}

std::string FieldCodec<MeshPtr>::Read(const Json& j, MeshPtr& out, LoadContext& ctx) {
    out.reset();
    if (j.is_null()) return {};
    if (j.is_object() && j.contains("box")) {
        Vector3 size;
        std::string e = FieldCodec<Vector3>::Read(j["box"], size, ctx);
        if (e.empty()) out = MakeBoxMesh(size);
        return e;
    }
    if (j.is_object() && j.contains("plane")) {
        Vector2 size;
        std::string e = FieldCodec<Vector2>::Read(j["plane"], size, ctx);
        if (e.empty()) out = MakePlaneMesh(size.x, size.y);
        return e;
    }
    if (j.is_object() && j.contains("vertices") && j.contains("triangles")) {
        std::vector<Vector3> v;
        std::vector<int> t;
        std::string e = FieldCodec<std::vector<Vector3>>::Read(j["vertices"], v, ctx);
        if (e.empty()) e = FieldCodec<std::vector<int>>::Read(j["triangles"], t, ctx);
        if (!e.empty()) return e;
        // RecalculateNormals below indexes the vertices without checks, so the count and range of
        // the indices are settled first.
        if (t.size() % 3 != 0) return "triangles must come in threes";
        for (int i : t)
            if (i < 0 || i >= static_cast<int>(v.size())) return "triangle index " + std::to_string(i) + " out of range";
        out = std::make_shared<Mesh>();
        out->SetVertices(std::move(v));
        out->SetTriangles(std::move(t));
        if (j.contains("uv")) {
            std::vector<Vector2> uv;
            e = FieldCodec<std::vector<Vector2>>::Read(j["uv"], uv, ctx);
            if (!e.empty()) return e;
            out->SetUV(std::move(uv));
        }
        // Normals are not read from the JSON; they are computed once vertices and triangles are
        // both in place.
        out->RecalculateNormals();
        return {};
    }
    return "expected a mesh: {\"box\": [x, y, z]}, {\"plane\": [w, d]} or {\"vertices\": ..., \"triangles\": ...}";
}

std::string FieldCodec<MaterialPtr>::Read(const Json& j, MaterialPtr& out, LoadContext& ctx) {
    out.reset();
    if (j.is_null()) return {};
    if (!j.is_object()) return "expected a material {\"color\": [r, g, b, a], \"renderQueue\": N}";
    // Filled in aside and moved to out only at the end, so a failed read leaves out null. An
    // unknown key is an error, which brings a misspelt one to light.
    auto m = std::make_shared<Material>();
    for (auto& [key, value] : j.items()) {
        std::string e;
        if (key == "name") e = FieldCodec<std::string>::Read(value, m->name, ctx);
        else if (key == "color") e = FieldCodec<Color>::Read(value, m->color, ctx);
        else if (key == "renderQueue") e = FieldCodec<int>::Read(value, m->renderQueue, ctx);
        else if (key == "transparent") e = FieldCodec<bool>::Read(value, m->transparent, ctx);
        else e = "unknown material key '" + key + "'";
        if (!e.empty()) return e;
    }
    out = std::move(m);
    return {};
}

namespace {
// Registration happens while these constants are initialised, so nothing has to call it.
const auto meshFilterRegistration = RegisterComponent<MeshFilter>("MeshFilter").Field("mesh", &MeshFilter::mesh);
const auto meshRendererRegistration =
    RegisterComponent<MeshRenderer>("MeshRenderer").Field("materials", &MeshRenderer::materials);
}  // namespace

}  // namespace engine
