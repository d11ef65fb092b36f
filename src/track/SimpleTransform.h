#pragma once
// A position and a rotation: the frame type of the track and cart code. Values
// are plain copies; where a frame may be absent, code holds a
// std::optional<SimpleTransform>, whose == already treats two empty ones as
// equal and one empty one as different.

#include "engine/math.h"
#include "engine/serialize.h"

#include <string>

namespace engine {
class Transform;
}

namespace Halvorn::Track {

class SimpleTransform {
public:
    engine::Vector3 position{0, 0, 0};
    engine::Quaternion rotation{1, 0, 0, 0};

    static const SimpleTransform identity;

    SimpleTransform() = default;
    // A rotation with all four components 0 (an unset one) becomes the identity.
    SimpleTransform(const engine::Vector3& position, const engine::Quaternion& rotation);
    // The world position and rotation of a scene transform.
    explicit SimpleTransform(const engine::Transform& transform);

    SimpleTransform Clone() const { return *this; }
    SimpleTransform& MakeValid();
    // World rotation first, then world position.
    void ApplyTo(engine::Transform& transform) const;
    void SetIdentity();

    // Turns 180 degrees about the local up axis.
    SimpleTransform& AboutFace();
    SimpleTransform AboutFaced() const;
    // Multiplies the position component-wise.
    SimpleTransform& Scale(const engine::Vector3& v);
    SimpleTransform Scaled(const engine::Vector3& v) const;

    engine::Vector3 forward() const { return rotation * engine::Vec3::forward; }
    engine::Vector3 backward() const { return rotation * engine::Vec3::back; }
    engine::Vector3 up() const { return rotation * engine::Vec3::up; }
    engine::Vector3 down() const { return rotation * engine::Vec3::down; }
    engine::Vector3 right() const { return rotation * engine::Vec3::right; }
    engine::Vector3 left() const { return rotation * engine::Vec3::left; }

    std::string ToString() const;

    // Positions linearly, rotations spherically; t clamped to 0..1.
    static SimpleTransform Lerp(const SimpleTransform& a, const SimpleTransform& b, float t);

    // Positions closer than 1e-5 and rotations with a dot product above 0.999999.
    friend bool operator==(const SimpleTransform& a, const SimpleTransform& b);
};

// Composition: b is applied in a's frame.
SimpleTransform operator*(const SimpleTransform& a, const SimpleTransform& b);
SimpleTransform operator*(const engine::Transform& a, const SimpleTransform& b);
SimpleTransform operator*(const SimpleTransform& a, const engine::Transform& b);
// A point in the frame's space to the frame's parent space.
engine::Vector3 operator*(const SimpleTransform& t, const engine::Vector3& v);

// Default text of vectors and quaternions: "(x, y, z)" and "(x, y, z, w)", two decimals.
std::string FormatVector(const engine::Vector3& v);
std::string FormatQuaternion(const engine::Quaternion& q);

}  // namespace Halvorn::Track

namespace engine {
// {"position": [x, y, z], "rotation": [x, y, z, w] or {"euler": [x, y, z]}}; both optional.
// An all-zero rotation reads as the identity, as the constructor makes it.
template <>
struct FieldCodec<Halvorn::Track::SimpleTransform> {
    static std::string Read(const Json& j, Halvorn::Track::SimpleTransform& out, LoadContext& ctx);
    static void Copy(Halvorn::Track::SimpleTransform& dst, const Halvorn::Track::SimpleTransform& src,
                     const CloneMap&) {
        dst = src;
    }
};
}  // namespace engine
