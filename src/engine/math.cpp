/*
 * Scalar, vector, quaternion and matrix helpers on top of glm. Angles are degrees at the interface
 * and become radians only around the trigonometric calls. The layers build on each other: vector
 * and quaternion code uses the scalar clamps, and the rotation builders rely on Vec3::Normalized
 * returning exactly zero for a vector too short to have a direction. Clamped interpolations limit
 * t and then use the same formula as their unclamped forms, which extrapolate.
 */
#include "engine/math.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <limits>

namespace engine {

namespace Scalar {

float Round(float v) {
    // std::round sends halves away from zero; exact halves go to the even neighbour.
    float r = std::round(v);
    // Halving, rounding and doubling lands on an even number: 2.5 gives 2 * round(1.25) = 2, and
    // 3.5 gives 2 * round(1.75) = 4.
    if (std::fabs(v - std::trunc(v)) == 0.5f) r = 2.0f * std::round(v * 0.5f);
    return r;
}
namespace {
// Whole floats to int, saturating: a cast of a value int cannot hold is undefined.
int SaturatingInt(float whole) {
    if (std::isnan(whole)) return 0;
    // The limit is 2^31 because a float cannot hold INT_MAX. -2^31 is exact in both types, so the
    // lower test is strict.
    if (whole >= 2147483648.0f) return INT_MAX;
    if (whole < -2147483648.0f) return INT_MIN;
    return static_cast<int>(whole);
}
}  // namespace
int RoundToInt(float v) { return SaturatingInt(Round(v)); }
int FloorToInt(float v) { return SaturatingInt(std::floor(v)); }
int CeilToInt(float v) { return SaturatingInt(std::ceil(v)); }
float Clamp(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }
int Clamp(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }
float Clamp01(float v) { return Clamp(v, 0.0f, 1.0f); }
// Zero counts as positive, so the result is never 0; SignedAngle depends on this.
float Sign(float v) { return v >= 0.0f ? 1.0f : -1.0f; }
bool Approximately(float a, float b) {
    // The tolerance is a millionth of the larger magnitude. Near zero the Epsilon floor takes
    // over; as the comparison is strict, 0 would not equal 0 without it.
    return std::fabs(b - a) < std::max(1e-6f * std::max(std::fabs(a), std::fabs(b)), Epsilon * 8.0f);
}
float Lerp(float a, float b, float t) { return a + (b - a) * Clamp01(t); }
float LerpUnclamped(float a, float b, float t) { return a + (b - a) * t; }
// Equal ends give 0 instead of a division by zero. Descending ranges work too: from 10 to 0, the
// value 7.5 gives 0.25.
float InverseLerp(float a, float b, float v) { return a != b ? Clamp01((v - a) / (b - a)) : 0.0f; }
float MoveTowards(float current, float target, float maxDelta) {
    // Returning target itself prevents overshoot and ends on the exact value.
    if (std::fabs(target - current) <= maxDelta) return target;
    return current + Sign(target - current) * maxDelta;
}
// floor, unlike truncation, brings negatives into range: -30 with length 360 gives -30 + 360 =
// 330. The clamp catches rounding past either end; length must not be zero.
float Repeat(float t, float length) { return Clamp(t - std::floor(t / length) * length, 0.0f, length); }
float PingPong(float t, float length) {
    t = Repeat(t, length * 2.0f);
    // A triangle wave: with length 3, t = 5 stays 5 within the period of 6 and gives 3 - |5 - 3| =
    // 1.
    return length - std::fabs(t - length);
}
// The shorter way round, above -180 and up to 180: from 10 to 350 the difference 340 becomes -20.
float DeltaAngle(float current, float target) {
    float d = Repeat(target - current, 360.0f);
    if (d > 180.0f) d -= 360.0f;
    return d;
}
float LerpAngle(float a, float b, float t) { return a + DeltaAngle(a, b) * Clamp01(t); }
float SmoothStep(float from, float to, float t) {
    t = Clamp01(t);
    t = -2.0f * t * t * t + 3.0f * t * t;
    return to * t + from * (1.0f - t);
}

}  // namespace Scalar

namespace Vec3 {

float Dot(const Vector3& a, const Vector3& b) { return glm::dot(a, b); }
Vector3 Cross(const Vector3& a, const Vector3& b) { return glm::cross(a, b); }
float Magnitude(const Vector3& v) { return glm::length(v); }
float SqrMagnitude(const Vector3& v) { return glm::dot(v, v); }
Vector3 Normalized(const Vector3& v) {
    float m = Magnitude(v);
    // Returns zero rather than dividing by a tiny length; AngleAxis, LookRotation and
    // FromToRotation test for that zero.
    return m > 1e-5f ? v / m : zero;
}
float Distance(const Vector3& a, const Vector3& b) { return glm::length(a - b); }
Vector3 Lerp(const Vector3& a, const Vector3& b, float t) { return LerpUnclamped(a, b, Scalar::Clamp01(t)); }
Vector3 LerpUnclamped(const Vector3& a, const Vector3& b, float t) { return a + (b - a) * t; }
Vector3 MoveTowards(const Vector3& current, const Vector3& target, float maxDistance) {
    Vector3 d = target - current;
    float m = Magnitude(d);
    // The zero test matters when maxDistance is negative: equal points would otherwise reach the
    // division by m.
    if (m <= maxDistance || m == 0.0f) return target;
    return current + d / m * maxDistance;
}
Vector3 Project(const Vector3& v, const Vector3& onNormal) {
    float sq = SqrMagnitude(onNormal);
    // No direction to project on, so the result is zero and ProjectOnPlane returns v unchanged.
    if (sq < Scalar::Epsilon) return zero;
    return onNormal * (Dot(v, onNormal) / sq);
}
Vector3 ProjectOnPlane(const Vector3& v, const Vector3& planeNormal) { return v - Project(v, planeNormal); }
Vector3 Scale(const Vector3& a, const Vector3& b) { return a * b; }
Vector3 ClampMagnitude(const Vector3& v, float maxLength) {
    float sq = SqrMagnitude(v);
    if (sq > maxLength * maxLength) return v / std::sqrt(sq) * maxLength;
    return v;
}
float Angle(const Vector3& from, const Vector3& to) {
    float denom = std::sqrt(SqrMagnitude(from) * SqrMagnitude(to));
    if (denom < 1e-15f) return 0.0f;
    // Rounding can push the ratio just past 1, where acos would return NaN.
    float d = Scalar::Clamp(Dot(from, to) / denom, -1.0f, 1.0f);
    return std::acos(d) * Scalar::Rad2Deg;
}
float SignedAngle(const Vector3& from, const Vector3& to, const Vector3& axis) {
    float a = Angle(from, to);
    // The cross product's side of the axis sets the sign. Parallel vectors give 0 here, which Sign
    // takes as positive.
    float s = Scalar::Sign(Dot(axis, Cross(from, to)));
    return a * s;
}
bool Approximately(const Vector3& a, const Vector3& b, float tolerance) {
    return std::fabs(a.x - b.x) <= tolerance && std::fabs(a.y - b.y) <= tolerance && std::fabs(a.z - b.z) <= tolerance;
}

}  // namespace Vec3

namespace Quat {

Quaternion AngleAxis(float degrees, const Vector3& axis) {
    Vector3 n = Vec3::Normalized(axis);
    if (n == Vec3::zero) return identity;
    return glm::angleAxis(degrees * Scalar::Deg2Rad, n);
}

Quaternion Euler(float x, float y, float z) {
    // The rightmost factor acts first: z, then x, then y. EulerAngles takes the rotation apart on
    // this order, so the two must change together.
    return AngleAxis(y, Vec3::up) * AngleAxis(x, Vec3::right) * AngleAxis(z, Vec3::forward);
}
Quaternion Euler(const Vector3& d) { return Euler(d.x, d.y, d.z); }

static float Wrap360(float degrees) {
    float r = std::fmod(degrees, 360.0f);
    if (r < 0.0f) r += 360.0f;
    // fmod keeps the sign, so -90 becomes 270. A tiny negative plus 360 can round to 360 itself,
    // which this turns into 0.
    if (r >= 360.0f) r -= 360.0f;
    return r;
}

Vector3 EulerAngles(const Quaternion& q) {
    // For R = Ry * Rx * Rz: m12 = -sin x, (m10, m11) = cos x (sin z, cos z),
    // (m02, m22) = cos x (sin y, cos y). glm matrices are indexed [column][row].
    glm::mat3 m = glm::mat3_cast(Normalize(q));
    auto at = [&](int r, int c) { return m[c][r]; };
    float sx = Scalar::Clamp(-at(1, 2), -1.0f, 1.0f);
    float x = std::asin(sx);
    float y, z;
    // At this limit x is about a quarter of a degree from straight up or down. Beyond it cos x is
    // close to 0, and both atan2 arguments would be mostly rounding noise.
    if (std::fabs(sx) < 0.99999f) {
        y = std::atan2(at(0, 2), at(2, 2));
        z = std::atan2(at(1, 0), at(1, 1));
    } else {
        // Gimbal lock: only y - z (or y + z) is defined; put it all in y.
        y = std::atan2(-at(2, 0), at(0, 0));
        z = 0.0f;
    }
    return {Wrap360(x * Scalar::Rad2Deg), Wrap360(y * Scalar::Rad2Deg), Wrap360(z * Scalar::Rad2Deg)};
}

Quaternion LookRotation(const Vector3& forward, const Vector3& up) {
    Vector3 z = Vec3::Normalized(forward);
    if (z == Vec3::zero) return identity;
    Vector3 x = Vec3::Cross(up, z);
    if (Vec3::SqrMagnitude(x) < 1e-12f) {
        // Up is parallel to forward: turn straight up or down from the nearest rotation.
        return FromToRotation(Vec3::forward, z);
    }
    x = glm::normalize(x);
    // z and x are perpendicular unit vectors, so y needs no normalising. The three become the
    // matrix columns, the images of right, up and forward.
    Vector3 y = Vec3::Cross(z, x);
    glm::mat3 m(x, y, z);
    return Normalize(glm::quat_cast(m));
}

Quaternion FromToRotation(const Vector3& from, const Vector3& to) {
    Vector3 a = Vec3::Normalized(from), b = Vec3::Normalized(to);
    if (a == Vec3::zero || b == Vec3::zero) return identity;
    float d = Vec3::Dot(a, b);
    // For opposite vectors both 1 + d and the cross product vanish, leaving no axis. A half turn
    // about any perpendicular serves; up replaces right when a lies along right.
    if (d < -0.999999f) {
        Vector3 axis = Vec3::Cross(Vec3::right, a);
        if (Vec3::SqrMagnitude(axis) < 1e-6f) axis = Vec3::Cross(Vec3::up, a);
        return AngleAxis(180.0f, axis);
    }
    Vector3 c = Vec3::Cross(a, b);
    // (1 + cos, sin * axis) points along the half-angle quaternion, so no trigonometry is needed:
    // at 90 degrees (1, axis) normalises to (0.707, 0.707 * axis).
    return Normalize(Quaternion(1.0f + d, c.x, c.y, c.z));
}

float Dot(const Quaternion& a, const Quaternion& b) { return glm::dot(a, b); }

float Angle(const Quaternion& a, const Quaternion& b) {
    float d = std::min(std::fabs(Dot(a, b)), 1.0f);
    // The dot product is the cosine of half the angle, hence the doubling. Angles under about 0.16
    // degrees come back as exactly 0, which RotateTowards tests for.
    return d > 1.0f - 1e-6f ? 0.0f : std::acos(d) * 2.0f * Scalar::Rad2Deg;
}

Quaternion Inverse(const Quaternion& q) { return glm::inverse(q); }

Quaternion Normalize(const Quaternion& q) {
    float l = glm::length(q);
    return l < 1e-12f ? identity : q / l;
}

Quaternion SlerpUnclamped(const Quaternion& a, const Quaternion& b, float t) {
    Quaternion c = b;
    float cosTheta = Dot(a, b);
    // q and -q are the same rotation; flipping one makes the path take the shorter arc.
    if (cosTheta < 0.0f) {
        c = -b;
        cosTheta = -cosTheta;
    }
    // Here sin(angle) nears 0 and the division below would lose its precision, while a normalised
    // straight blend is almost the same.
    if (cosTheta > 1.0f - 1e-6f) return LerpUnclamped(a, c, t);
    float angle = std::acos(cosTheta);
    return Normalize((std::sin((1.0f - t) * angle) * a + std::sin(t * angle) * c) / std::sin(angle));
}
Quaternion Slerp(const Quaternion& a, const Quaternion& b, float t) { return SlerpUnclamped(a, b, Scalar::Clamp01(t)); }

Quaternion LerpUnclamped(const Quaternion& a, const Quaternion& b, float t) {
    Quaternion c = Dot(a, b) < 0.0f ? -b : b;
    return Normalize(Quaternion(a.w + (c.w - a.w) * t, a.x + (c.x - a.x) * t, a.y + (c.y - a.y) * t,
                                a.z + (c.z - a.z) * t));
}
Quaternion Lerp(const Quaternion& a, const Quaternion& b, float t) { return LerpUnclamped(a, b, Scalar::Clamp01(t)); }

Quaternion RotateTowards(const Quaternion& from, const Quaternion& to, float maxDegrees) {
    float angle = Angle(from, to);
    if (angle == 0.0f) return to;
    // The step becomes a fraction of the arc: 30 degrees out of 90 gives t = 1/3, and the limit of
    // 1 stops at the target.
    return SlerpUnclamped(from, to, std::min(1.0f, maxDegrees / angle));
}

Quaternion FromXYZW(float x, float y, float z, float w) { return Quaternion(w, x, y, z); }

bool Approximately(const Quaternion& a, const Quaternion& b, float tolerance) {
    // q and -q are the same rotation.
    return std::fabs(std::fabs(Dot(Normalize(a), Normalize(b))) - 1.0f) <= tolerance;
}

}  // namespace Quat

Matrix4 TRS(const Vector3& t, const Quaternion& r, const Vector3& s) {
    Matrix4 m = glm::mat4_cast(r);
    // Scaling the rotation's columns means a point is scaled first, then rotated, then moved by t.
    m[0] *= s.x;
    m[1] *= s.y;
    m[2] *= s.z;
    m[3] = Vector4(t, 1.0f);
    return m;
}

Vector3 MultiplyPoint(const Matrix4& m, const Vector3& p) {
    Vector4 r = m * Vector4(p, 1.0f);
    // w stays 1 for a TRS matrix; the division matters for projections, and w must not be zero.
    return Vector3(r) / r.w;
}

// With w = 0 the translation column drops out, so only rotation and scale apply.
Vector3 MultiplyVector(const Matrix4& m, const Vector3& v) { return Vector3(m * Vector4(v, 0.0f)); }

}  // namespace engine
