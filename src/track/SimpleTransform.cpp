/*
 * Implements a position with a rotation as one rigid frame: composing, mapping points, blending,
 * comparing, printing and reading from level data. Scene transforms are first reduced to world
 * position and rotation, so their scale is not carried along. A quaternion of four zeros is no
 * rotation and is turned into the identity on construction, in MakeValid and on reading.
 */
#include "track/SimpleTransform.h"

#include "engine/transform.h"

#include <fmt/format.h>

#include <cmath>

namespace Halvorn::Track {

using namespace engine;

namespace {
bool AllZero(const Quaternion& q) { return q.x == 0 && q.y == 0 && q.z == 0 && q.w == 0; }
}  // namespace

const SimpleTransform SimpleTransform::identity{};

SimpleTransform::SimpleTransform(const Vector3& p, const Quaternion& r) : position(p), rotation(r) {
    if (AllZero(rotation)) rotation.w = 1;
}

SimpleTransform::SimpleTransform(const Transform& transform)
    : position(transform.position()), rotation(transform.rotation()) {}

SimpleTransform& SimpleTransform::MakeValid() {
    // Must come before the division by the length below, which would be 0. A rotation of (0, 0, 0,
    // 2) ends as (0, 0, 0, 1).
    if (AllZero(rotation)) rotation.w = 1;
    for (int i = 0; i < 3; ++i)
        if (!std::isfinite(position[i])) position[i] = 0;
    // One NaN discards the whole rotation, while a bad position component is zeroed on its own.
    if (std::isnan(rotation.x) || std::isnan(rotation.y) || std::isnan(rotation.z) || std::isnan(rotation.w))
        rotation = Quat::identity;
    rotation = rotation / glm::length(rotation);
    return *this;
}

void SimpleTransform::ApplyTo(Transform& transform) const {
    transform.SetRotation(rotation);
    transform.SetPosition(position);
}

void SimpleTransform::SetIdentity() {
    position = Vec3::zero;
    rotation = Quat::identity;
}

SimpleTransform& SimpleTransform::AboutFace() {
    // Multiplying on the right turns about the frame's own up axis; the position stays.
    rotation = rotation * Quat::AngleAxis(180.0f, Vec3::up);
    return *this;
}

SimpleTransform SimpleTransform::AboutFaced() const { return Clone().AboutFace(); }

SimpleTransform& SimpleTransform::Scale(const Vector3& v) {
    position *= v;
    return *this;
}

SimpleTransform SimpleTransform::Scaled(const Vector3& v) const { return Clone().Scale(v); }

std::string SimpleTransform::ToString() const {
    return "(" + FormatVector(position) + ", " + FormatQuaternion(rotation) + ")";
}

SimpleTransform SimpleTransform::Lerp(const SimpleTransform& a, const SimpleTransform& b, float t) {
    return SimpleTransform(Vec3::Lerp(a.position, b.position, t), Quat::Slerp(a.rotation, b.rotation, t));
}

bool operator==(const SimpleTransform& a, const SimpleTransform& b) {
    // The dot product allows about 0.16 degrees of difference. A quaternion and its negative count
    // as different, though they turn alike.
    return Vec3::Distance(a.position, b.position) < 1e-5f && Quat::Dot(a.rotation, b.rotation) > 0.999999f;
}

SimpleTransform operator*(const SimpleTransform& a, const SimpleTransform& b) {
    // The order matters: with a at (1, 0, 0) turned 180 degrees about up, b at (0, 0, 2) lands at
    // (1, 0, -2).
    return SimpleTransform(a.position + a.rotation * b.position, a.rotation * b.rotation);
}

SimpleTransform operator*(const Transform& a, const SimpleTransform& b) { return SimpleTransform(a) * b; }

SimpleTransform operator*(const SimpleTransform& a, const Transform& b) { return a * SimpleTransform(b); }

Vector3 operator*(const SimpleTransform& t, const Vector3& v) { return t.position + t.rotation * v; }

std::string FormatVector(const Vector3& v) { return fmt::format("({:.2f}, {:.2f}, {:.2f})", v.x, v.y, v.z); }

std::string FormatQuaternion(const Quaternion& q) {
    return fmt::format("({:.5f}, {:.5f}, {:.5f}, {:.5f})", q.x, q.y, q.z, q.w);
}

}  // namespace Halvorn::Track

namespace engine {

std::string FieldCodec<Halvorn::Track::SimpleTransform>::Read(const Json& j, Halvorn::Track::SimpleTransform& out,
                                                             LoadContext& ctx) {
    if (!j.is_object()) return "expected {\"position\": [x, y, z], \"rotation\": [x, y, z, w]}";
    // Filled aside, so a failed read leaves out untouched and a missing key keeps its identity
    // value.
    Halvorn::Track::SimpleTransform value;
    for (auto& [key, item] : j.items()) {
        std::string e;
        if (key == "position") {
            e = FieldCodec<Vector3>::Read(item, value.position, ctx);
        } else if (key == "rotation") {
            // Four numeric zeros are caught here; any other form, such as an object or an array
            // with a non-number, goes to the quaternion codec.
            bool zero = item.is_array() && item.size() == 4;
            if (zero)
                for (auto& c : item) zero = zero && c.is_number() && c.get<double>() == 0.0;
            if (zero) value.rotation = Quat::identity;
            else e = FieldCodec<Quaternion>::Read(item, value.rotation, ctx);
        } else {
            e = "unknown key '" + key + "'";
        }
        if (!e.empty()) return key + ": " + e;
    }
    out = value;
    return {};
}

}  // namespace engine
