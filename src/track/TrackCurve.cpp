/*
 * Evaluates a cubic Hermite curve from the origin to the end frame and keeps a table of samples
 * with fraction, arc length and frame. The constructor fills that table, and the distance
 * conversions, the interval walk and the non-Hermite rotations all read it. It does not follow
 * later changes to the end or the strengths, so CalculateData must run again after one.
 * GetFraction works from its own eleven cached positions, which renew themselves when the shape
 * changes.
 */
#include "track/TrackCurve.h"

#include "engine/log.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Halvorn::Track {

using namespace engine;

namespace {

// The z Euler angle of a rotation in -180..180.
float SignedRoll(const Quaternion& q) {
    // The range is folded so that a small negative roll stays small: 350 becomes -10, and
    // spreading it along the curve turns the short way.
    float roll = Quat::EulerAngles(q).z;
    return roll > 180.0f ? roll - 360.0f : roll;
}

}  // namespace

TrackCurve::TrackCurve(CurveType curveType_, const SimpleTransform& end_, float startStrength_, float endStrength_)
    : curveType(curveType_), end(end_), startStrength(startStrength_), endStrength(endStrength_) {
    // With the end on the origin both tangents shrink to zero and the length is 0, which
    // CalculateData divides by.
    if (Vec3::Distance(Vec3::zero, end.position) < TooSmall)
        throw ArgumentOutOfRange("end", "This curve is a point. Move the start and end apart.");
    CalculateData(DistanceQuality);
}

// The four weights blend the end points and tangents. At t = 0 only p1 counts, at t = 1 only p2,
// and at 0.5 they are 0.5, 0.125, 0.5 and -0.125. t is not clamped.
Vector3 TrackCurve::CalcHermite(const Vector3& p1, const Vector3& t1, const Vector3& p2, const Vector3& t2, float t) {
    float s = t, s2 = t * t, s3 = s2 * t;
    return p1 * (2 * s3 - 3 * s2 + 1) + t1 * (s3 - 2 * s2 + s) + p2 * (3 * s2 - 2 * s3) + t2 * (s3 - s2);
}

Moment TrackCurve::GetMoment(float t) const {
    // Tangents scale with the straight distance to the end, so a strength means the same on short
    // and long pieces: strength 1 over 10 units gives a tangent of length 10.
    float d = Vec3::Magnitude(end.position);
    Vector3 p1 = Vec3::zero;
    Vector3 t1(0, 0, d * startStrength);
    Vector3 p2 = end.position;
    Vector3 t2 = end.rotation * Vector3(0, 0, d * endStrength);
    Moment m;
    m.pos = CalcHermite(p1, t1, p2, t2, t);
    // A forward difference; past t = 1 it runs on along the end tangent.
    m.direction = CalcHermite(p1, t1, p2, t2, t + 0.001f) - m.pos;
    // The direction is left unnormalised. A step shorter than 0.001 units falls back to +z, which
    // keeps a zero vector out of LookRotation.
    if (Vec3::SqrMagnitude(m.direction) < 1e-6f) m.direction = Vec3::forward;
    return m;
}

Quaternion TrackCurve::GetRotation(const Moment& moment, float t) const {
    // This type needs no table: it looks along the curve with the fixed up vector and adds the end
    // roll in proportion to t, so an end roll of 30 gives 15 at t = 0.5.
    if (curveType == CurveType::Hermite) {
        Quaternion r = Quat::LookRotation(moment.direction, Vec3::up);
        return r * Quat::AngleAxis(SignedRoll(end.rotation) * t, Vec3::forward);
    }
    const std::size_t count = pathData.size();
    if (count == 0) return Quat::identity;
    // Finds the first sample at or past t. With eleven samples and t = 0.25 that is index 3, so
    // the blend runs halfway between fractions 0.2 and 0.3.
    std::size_t i = 1;
    if (count >= 2) {
        i = count;
        for (std::size_t k = 1; k < count; ++k)
            if (pathData[k].fraction >= t) {
                i = k;
                break;
            }
    }
    // The modulo keeps the index inside the table when i equals count; with a single entry both a
    // and b are that entry.
    std::size_t j = i % count;
    const PathPoint& a = pathData[i - 1];
    const PathPoint& b = pathData[j];
    float span = b.fraction - a.fraction;
    // Only a one-entry table has no span to interpolate over.
    Quaternion q = Quat::Slerp(a.pos.rotation, b.pos.rotation, span != 0 ? (t - a.fraction) / span : 0.0f);
    // Only the up vector is taken from the blended frame. Forward comes from the moment, so the
    // result follows the curve at t and not the chord between samples.
    Vector3 up = q * Vec3::up;
    if (Vec3::SqrMagnitude(moment.direction) < 1e-6f || Vec3::SqrMagnitude(up) < 1e-6f) return Quat::identity;
    return Quat::LookRotation(moment.direction, up);
}

SimpleTransform TrackCurve::GetPointAt(float t) const {
    Moment m = GetMoment(t);
    return SimpleTransform(m.pos, GetRotation(m, t));
}

// The projection written out with glm (the operations of Vec3::Project, Dot and
// Magnitude, in their order): GetFraction runs it ten times per cart and step.
float TrackCurve::NearestPartOfSegment(const Vector3& point, const Vector3& a, const Vector3& b) {
    const Vector3 ab = b - a;
    const float sq = glm::dot(ab, ab);
    // A segment without length projects to zero and so returns 0 below, avoiding a division by
    // zero. On a segment from z = 0 to z = 10, a point at z = 4 gives 0.4, one at -3 gives 0 and
    // one at 12 gives 1.
    const Vector3 proj = sq < Scalar::Epsilon ? Vec3::zero : ab * (glm::dot(point - a, ab) / sq);
    if (glm::dot(proj, ab) <= 0) return 0;
    if (glm::dot(proj, proj) > sq) return 1;
    return glm::length(proj) / glm::length(ab);
}

float TrackCurve::DistanceFromSegment(const Vector3& point, const Vector3& a, const Vector3& b) {
    return Vec3::Distance(point, a + (b - a) * NearestPartOfSegment(point, a, b));
}

const std::array<Vector3, 11>& TrackCurve::FractionPositions() const {
    FractionSamples& s = fractionSamples_;
    // The shape fields are public, so each is compared with its cached copy. curveType is left out
    // because GetMoment does not read it.
    const bool same = s.valid && s.end.position == end.position && s.end.rotation == end.rotation &&
                      s.startStrength == startStrength && s.endStrength == endStrength;
    if (!same) {
        // Only positions matter here, so the moments stand in for full frames.
        for (int k = 0; k <= 10; ++k) s.positions[static_cast<std::size_t>(k)] = GetMoment(static_cast<float>(k) / 10.0f).pos;
        s.end = end;
        s.startStrength = startStrength;
        s.endStrength = endStrength;
        s.valid = true;
    }
    return s.positions;
}

float TrackCurve::GetFraction(const Vector3& localPos) const {
    const std::array<Vector3, 11>& positions = FractionPositions();
    Vector3 a = positions[0];
    float best = std::numeric_limits<float>::infinity();
    float result = 0;
    for (int k = 0; k < 10; ++k) {
        Vector3 b = positions[static_cast<std::size_t>(k + 1)];
        // DistanceFromSegment, with the part it works out taken once.
        float part = NearestPartOfSegment(localPos, a, b);
        float dist = glm::length(localPos - (a + (b - a) * part));
        // The strict comparison keeps the earlier chord on a tie. Halfway along the chord with k =
        // 3 the result is 0.3 + 0.05 = 0.35.
        if (dist < best) {
            best = dist;
            result = static_cast<float>(k) / 10.0f + part / 10.0f;
        }
        a = b;
    }
    // Exact comparison works because the clamped part is exactly 0 or 1, and 0.9 + 0.1 rounds to 1
    // in float.
    if (result == 0.0f) return -1.0f;
    if (result == 1.0f) return 2.0f;
    return result;
}

void TrackCurve::CalculateData(int steps) {
    if (steps < 1) steps = DistanceQuality;
    _length = 0;
    pathData.assign(static_cast<std::size_t>(steps) + 1, PathPoint{});
    pathData[0] = PathPoint{0, 0, SimpleTransform(Vec3::zero, Quat::identity)};

    // The up vector is carried from sample to sample, so frames do not flip on
    // steep or looping curves.
    Vector3 up = Vec3::up;
    for (int i = 1; i <= steps; ++i) {
        float fraction = static_cast<float>(i) / static_cast<float>(steps);
        Moment m = GetMoment(fraction);
        // Distances add up chord by chord and so never decrease, which the lookups by distance
        // rely on.
        _length += Vec3::Distance(pathData[i - 1].pos.position, m.pos);
        Quaternion rotation = Quat::LookRotation(m.direction, up);
        pathData[i] = PathPoint{fraction, _length, SimpleTransform(m.pos, rotation)};
        up = rotation * Vec3::up;
    }

    // The carried frame ends rolled against the wanted end frame; spread that
    // mismatch over the inner samples by arc length.
    float roll = SignedRoll(Quat::Inverse(end.rotation) * pathData[steps].pos.rotation);
    // Each sample turns about its own forward axis, so its direction stays. With a mismatch of 20
    // degrees, the sample at half the length turns by -10. The last one is skipped because the end
    // frame replaces it.
    for (int i = 1; i < steps; ++i) {
        Quaternion& r = pathData[i].pos.rotation;
        r = Quat::AngleAxis(-(roll * pathData[i].distance) / _length, r * Vec3::forward) * r;
    }
    pathData[steps].pos = end;
}

TrackCurve::IntervalSequence::IntervalSequence(const TrackCurve& curve, float offset, float interval)
    : curve_(&curve), interval_(interval), position_(offset) {}

std::optional<SimpleTransform> TrackCurve::IntervalSequence::Next() {
    // The check waits for the first call. A zero or negative interval would never reach the end,
    // and NaN needs its own test because it fails every comparison.
    if (!checked_) {
        checked_ = true;
        if (interval_ <= 0.001f || std::isnan(interval_)) {
            Log::Warning("Unreasonable distanceInterval {}", interval_);
            finished_ = true;
        }
    }
    if (finished_) return std::nullopt;
    const auto& data = curve_->pathData;
    // The index and the previous sample persist between calls, so a full pass walks the table
    // once. The index stays put after a hit, since several frames can fall into one span. A
    // position exactly at the full length yields no frame.
    while (index_ < data.size()) {
        const PathPoint& p = data[index_];
        if (position_ < p.distance) {
            float f = previousFraction_ +
                      (p.fraction - previousFraction_) * ((position_ - previousDistance_) / (p.distance - previousDistance_));
            position_ += interval_;
            return curve_->GetPointAt(f);
        }
        previousFraction_ = p.fraction;
        previousDistance_ = p.distance;
        ++index_;
    }
    finished_ = true;
    return std::nullopt;
}

float TrackCurve::FractionAtDistance(float distance) const {
    if (pathData.size() < 2 || distance <= 0) return 0;
    for (std::size_t i = 1; i < pathData.size(); ++i) {
        const PathPoint& a = pathData[i - 1];
        const PathPoint& b = pathData[i];
        if (distance <= b.distance) {
            const float span = b.distance - a.distance;
            // Samples at the same distance leave no span to divide by, so the later fraction is
            // taken.
            return span > 0 ? a.fraction + (b.fraction - a.fraction) * (distance - a.distance) / span : b.fraction;
        }
    }
    return 1;
}

float TrackCurve::DistanceAtFraction(float fraction) const {
    if (pathData.size() < 2) return Length() * fraction;
    // The binary search needs ascending fractions, as CalculateData writes them. With 0.2 at
    // distance 2 and 0.3 at distance 4, fraction 0.25 gives 3. Outside the table the result is 0
    // or the full length.
    auto after = std::lower_bound(pathData.begin(), pathData.end(), fraction,
                                  [](const PathPoint& p, float f) { return p.fraction < f; });
    if (after == pathData.begin()) return 0;
    if (after == pathData.end()) return Length();
    auto before = after - 1;
    const float span = after->fraction - before->fraction;
    const float t = span > 0 ? (fraction - before->fraction) / span : 0;
    return before->distance + t * (after->distance - before->distance);
}

}  // namespace Halvorn::Track
