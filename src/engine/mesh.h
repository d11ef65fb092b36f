#pragma once
// Meshes built in code or read from assets: vertices, normals, UVs and
// triangles, with a version that changes on every edit so that the renderer
// and mesh colliders know when to rebuild. MeshFilter holds the mesh an
// object shows; MeshRenderer draws it with a material.

#include "engine/object.h"
#include "engine/serialize.h"

#include <memory>
#include <string>
#include <vector>

namespace engine {

class Texture;

class Mesh {
public:
    std::string name;

    const std::vector<Vector3>& vertices() const { return vertices_; }
    const std::vector<Vector3>& normals() const { return normals_; }
    const std::vector<Vector2>& uv() const { return uv_; }
    const std::vector<int>& triangles() const { return triangles_; }

    void SetVertices(std::vector<Vector3> v) { vertices_ = std::move(v); Touch(); }
    void SetNormals(std::vector<Vector3> n) { normals_ = std::move(n); Touch(); }
    void SetUV(std::vector<Vector2> uv) { uv_ = std::move(uv); Touch(); }
    void SetTriangles(std::vector<int> t) { triangles_ = std::move(t); Touch(); }
    void Clear() {
        vertices_.clear(); normals_.clear(); uv_.clear(); triangles_.clear();
        Touch();
    }
    // Smooth normals from the triangles.
    void RecalculateNormals();
    // Axis-aligned bounds of the vertices (centre and size).
    Vector3 boundsCenter() const;
    Vector3 boundsSize() const;

    std::uint64_t version() const { return version_; }

private:
    void Touch();
    std::vector<Vector3> vertices_;
    std::vector<Vector3> normals_;
    std::vector<Vector2> uv_;
    std::vector<int> triangles_;
    std::uint64_t version_ = 0;
};

using MeshPtr = std::shared_ptr<Mesh>;

// Simple shapes for level art and tests, centred on the origin.
MeshPtr MakeBoxMesh(const Vector3& size);
MeshPtr MakePlaneMesh(float width, float depth);

struct Material {
    std::string name;
    Color color = Color::White();
    std::shared_ptr<Texture> texture;
    int renderQueue = 2000;  // drawing order: lower first; transparent from 3000
    bool transparent = false;
};
using MaterialPtr = std::shared_ptr<Material>;

class MeshFilter : public Behaviour {
public:
    MeshPtr mesh;
};

class MeshRenderer : public Behaviour {
public:
    std::vector<MaterialPtr> materials;
    MaterialPtr material() const { return materials.empty() ? nullptr : materials.front(); }
    void SetMaterial(MaterialPtr m) {
        if (materials.empty()) materials.push_back(std::move(m)); else materials.front() = std::move(m);
    }
};

// Scene files give meshes inline: {"box": [x, y, z]}, {"plane": [w, d]} or
// {"vertices": [...], "triangles": [...], "uv": [...]}; materials as
// {"color": [r, g, b, a], "renderQueue": N, "transparent": bool}.
template <>
struct FieldCodec<MeshPtr> {
    static std::string Read(const Json& j, MeshPtr& out, LoadContext& ctx);
    static void Copy(MeshPtr& dst, const MeshPtr& src, const CloneMap&) { dst = src; }
};
template <>
struct FieldCodec<MaterialPtr> {
    static std::string Read(const Json& j, MaterialPtr& out, LoadContext& ctx);
    static void Copy(MaterialPtr& dst, const MaterialPtr& src, const CloneMap&) { dst = src; }
};

}  // namespace engine
