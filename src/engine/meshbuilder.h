#pragma once
// Builds meshes in code from triangles, quads and simple solids, each facing a
// given way, so that generated art gets its winding (clockwise seen from
// outside) and flat normals right without thinking about either.

#include "engine/mesh.h"

namespace engine {

class MeshBuilder {
public:
    // One triangle, turned so that its front faces `outward`.
    void AddTriangle(Vector3 a, Vector3 b, Vector3 c, const Vector3& outward, Vector2 uvA = {0, 0},
                     Vector2 uvB = {1, 0}, Vector2 uvC = {1, 1});
    // Corners in order around the quad.
    void AddQuad(const Vector3& a, const Vector3& b, const Vector3& c, const Vector3& d, const Vector3& outward);
    void AddBox(const Vector3& center, const Vector3& size);
    // Upright, standing on `base`.
    void AddCylinder(const Vector3& base, float radius, float height, int segments);
    void AddCone(const Vector3& base, float radius, float height, int segments);
    // A bar of square section `thickness` from a to b.
    void AddBeam(const Vector3& a, const Vector3& b, float thickness);
    // Another mesh's triangles, moved by `transform`.
    void Append(const Mesh& mesh, const Matrix4& transform);

    int vertexCount() const { return static_cast<int>(vertices_.size()); }
    MeshPtr Build(std::string name) const;

private:
    std::vector<Vector3> vertices_;
    std::vector<Vector3> normals_;
    std::vector<Vector2> uv_;
    std::vector<int> triangles_;
};

}  // namespace engine
