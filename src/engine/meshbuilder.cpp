/*
 * Collects triangles in growing arrays and copies them into a mesh on Build. Quads, boxes,
 * cylinders and cones all come down to AddTriangle, which adds three vertices of its own per
 * triangle, so edges stay hard. Beams and existing meshes go through Append, which keeps shared
 * vertices shared. Both paths keep vertices, normals and UVs equally long, and offset new indices
 * by the vertex count from before they added anything.
 */
#include "engine/meshbuilder.h"

namespace engine {

void MeshBuilder::AddTriangle(Vector3 a, Vector3 b, Vector3 c, const Vector3& outward, Vector2 uvA, Vector2 uvB,
                              Vector2 uvC) {
    // cross(b - a, c - a) points out of a front face in this engine's convention.
    Vector3 n = Vec3::Cross(b - a, c - a);
    // Only the sign counts, so outward may be rough and of any length. With a = (0, 0, 0), b = (1,
    // 0, 0), c = (0, 0, 1) and outward up, n is (0, -1, 0), so b and c trade places, each taking
    // its UV along.
    if (Vec3::Dot(n, outward) < 0) {
        std::swap(b, c);
        std::swap(uvB, uvC);
        n = -n;
    }
    n = Vec3::Normalized(n);
    // One element at a time: inserting initializer lists took the generic
    // range path, most of the cost of building a level's scenery.
    const int base = vertexCount();
    vertices_.push_back(a);
    vertices_.push_back(b);
    vertices_.push_back(c);
    for (int i = 0; i < 3; ++i) {
        normals_.push_back(n);
        triangles_.push_back(base + i);
    }
    uv_.push_back(uvA);
    uv_.push_back(uvB);
    uv_.push_back(uvC);
}

void MeshBuilder::AddQuad(const Vector3& a, const Vector3& b, const Vector3& c, const Vector3& d,
                          const Vector3& outward) {
    // Split along the diagonal a-c. Each half is turned separately, so the corners may run round
    // in either direction, but must not cross over.
    AddTriangle(a, b, c, outward, {0, 0}, {1, 0}, {1, 1});
    AddTriangle(a, c, d, outward, {0, 0}, {1, 1}, {0, 1});
}

void MeshBuilder::AddBox(const Vector3& center, const Vector3& size) {
    Vector3 h = size * 0.5f;
    const Vector3 faces[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    for (const Vector3& f : faces) {
        Vector3 u = std::abs(f.y) > 0.5f ? Vector3(1, 0, 0) : Vector3(0, 1, 0);
        Vector3 w = Vec3::Cross(f, u);
        // With center (0, 5, 0) and size (2, 4, 6), corner(-1, -1) of the +x face is (0, 5, 0) +
        // (1, -2, -3) = (1, 3, -3).
        auto corner = [&](float s, float t) { return center + (f + u * s + w * t) * h; };
        AddQuad(corner(-1, -1), corner(1, -1), corner(1, 1), corner(-1, 1), f);
    }
}

namespace {
// The horizontal unit direction of the i-th of `segments` points round a circle.
Vector3 RingDirection(int i, int segments) {
    // Starts at +z and turns towards +x: four segments give +z, +x, -z, -x. Passing i == segments
    // comes back to the start, within rounding.
    float a = 2 * Scalar::PI * static_cast<float>(i) / static_cast<float>(segments);
    return {std::sin(a), 0, std::cos(a)};
}
}  // namespace

void MeshBuilder::AddCylinder(const Vector3& base, float radius, float height, int segments) {
    // With two segments d0 and d1 would be opposite, and their sum could not tell which way is
    // out.
    segments = std::max(segments, 3);
    Vector3 top = base + Vector3(0, height, 0);
    for (int i = 0; i < segments; ++i) {
        Vector3 d0 = RingDirection(i, segments), d1 = RingDirection(i + 1, segments);
        AddQuad(base + d0 * radius, top + d0 * radius, top + d1 * radius, base + d1 * radius,
                Vec3::Normalized(d0 + d1));
        // The top is closed by a fan of triangles; the underside is left open.
        AddTriangle(top, top + d0 * radius, top + d1 * radius, Vec3::up);
    }
}

void MeshBuilder::AddCone(const Vector3& base, float radius, float height, int segments) {
    segments = std::max(segments, 3);
    Vector3 apex = base + Vector3(0, height, 0);
    for (int i = 0; i < segments; ++i) {
        Vector3 d0 = RingDirection(i, segments), d1 = RingDirection(i + 1, segments);
        // The slope runs radius inward over height upward, so its normal has height outward and
        // radius upward. For radius 3 and height 4: (-3, 4) · (4, 3) = 0.
        Vector3 out = Vec3::Normalized(d0 + d1) * height + Vector3(0, radius, 0);
        AddTriangle(base + d0 * radius, apex, base + d1 * radius, out);
        AddTriangle(base, base + d0 * radius, base + d1 * radius, Vec3::down);
    }
}

void MeshBuilder::Append(const Mesh& mesh, const Matrix4& transform) {
    // The inverse transpose keeps normals at right angles to surfaces under uneven scale: scaling
    // x by 2 turns (1, 1, 0) into (0.5, 1, 0) before normalising. The 3x3 part must be invertible,
    // so no axis may have zero scale.
    glm::mat3 normalMatrix = glm::transpose(glm::inverse(glm::mat3(transform)));
    int base = vertexCount();
    const auto& v = mesh.vertices();
    // An array that doesn't match the vertex count is replaced by zeros, which keeps the builder's
    // own arrays in step.
    bool hasNormals = mesh.normals().size() == v.size(), hasUV = mesh.uv().size() == v.size();
    for (std::size_t i = 0; i < v.size(); ++i) {
        vertices_.push_back(MultiplyPoint(transform, v[i]));
        normals_.push_back(hasNormals ? Vec3::Normalized(normalMatrix * mesh.normals()[i]) : Vector3(0));
        uv_.push_back(hasUV ? mesh.uv()[i] : Vector2(0));
    }
    // A mirroring transform turns clockwise into anticlockwise; put it back.
    bool mirrored = glm::determinant(glm::mat3(transform)) < 0;
    const auto& t = mesh.triangles();
    for (std::size_t i = 0; i + 2 < t.size(); i += 3) {
        triangles_.push_back(base + t[i]);
        triangles_.push_back(base + t[mirrored ? i + 2 : i + 1]);
        triangles_.push_back(base + t[mirrored ? i + 1 : i + 2]);
    }
}

void MeshBuilder::AddBeam(const Vector3& a, const Vector3& b, float thickness) {
    const Vector3 d = b - a;
    const float length = Vec3::Magnitude(d);
    // Too short to give a direction; dividing by a length near zero would spoil dir.
    if (length < 1e-4f) return;
    const Vector3 dir = d / length;
    // A steep beam is nearly parallel to up, which then can't fix the roll, so right stands in.
    // The box is long in z because LookRotation turns +z onto dir.
    const Vector3 up = std::abs(dir.y) > 0.9f ? Vec3::right : Vec3::up;
    Append(*MakeBoxMesh({thickness, thickness, length}), TRS((a + b) * 0.5f, Quat::LookRotation(dir, up), Vec3::one));
}

MeshPtr MeshBuilder::Build(std::string name) const {
    auto m = std::make_shared<Mesh>();
    m->name = std::move(name);
    // Copies rather than moves, so the builder can go on growing and build again.
    m->SetVertices(vertices_);
    m->SetNormals(normals_);
    m->SetUV(uv_);
    m->SetTriangles(triangles_);
    return m;
}

}  // namespace engine
