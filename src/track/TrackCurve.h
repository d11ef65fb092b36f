#pragma once
// The cubic Hermite curve of one track piece, in the piece's local frame (start
// at the origin facing +z), sampled into a small table so that arc length and
// evenly spaced frames are cheap.

#include "track/CurveType.h"
#include "track/Moment.h"
#include "track/PathPoint.h"
#include "track/SimpleTransform.h"

#include <array>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace Halvorn::Track {

// Thrown when a curve is built from arguments it cannot use; names the argument.
class ArgumentOutOfRange : public std::out_of_range {
public:
    ArgumentOutOfRange(std::string paramName, const std::string& message)
        : std::out_of_range(message), paramName(std::move(paramName)) {}
    std::string paramName;
};

class TrackCurve {
public:
    static constexpr int DistanceQuality = 10;
    static constexpr float TooSmall = 1e-6f;
    static constexpr float sqrt2 = 1.41421354f;

    CurveType curveType;
    SimpleTransform end;  // local end frame, position already in world scale
    float startStrength;
    float endStrength;
    std::vector<PathPoint> pathData;

    // Throws ArgumentOutOfRange ("end") when the end sits on the start.
    TrackCurve(CurveType curveType, const SimpleTransform& end, float startStrength, float endStrength);

    // Arc length: the sum of the chords between samples.
    float Length() const { return _length; }

    Moment GetMoment(float t) const;
    engine::Quaternion GetRotation(const Moment& moment, float t) const;
    SimpleTransform GetPointAt(float t) const;
    // The curve parameter at an arc length from the start, linear between the
    // samples as GetIntervals maps it; clamped to the curve.
    float FractionAtDistance(float distance) const;
    // The inverse: the arc length from the start at a curve parameter, from
    // the same samples (the parameter does not run evenly along the rails).
    float DistanceAtFraction(float fraction) const;

    static engine::Vector3 CalcHermite(const engine::Vector3& p1, const engine::Vector3& t1, const engine::Vector3& p2,
                                       const engine::Vector3& t2, float t);

    // The curve parameter nearest to a local position; exactly 0 reads as -1
    // (before the start) and exactly 1 as 2 (beyond the end).
    float GetFraction(const engine::Vector3& localPos) const;
    // Where along a..b the point nearest to `point` lies, 0..1.
    static float NearestPartOfSegment(const engine::Vector3& point, const engine::Vector3& a, const engine::Vector3& b);
    static float DistanceFromSegment(const engine::Vector3& point, const engine::Vector3& a, const engine::Vector3& b);

    // Frames at arc lengths offset, offset + interval, ... up to the end,
    // produced one at a time. The curve must outlive the sequence.
    class IntervalSequence {
    public:
        IntervalSequence(const TrackCurve& curve, float offset, float interval);
        std::optional<SimpleTransform> Next();

        class iterator {
        public:
            iterator() = default;
            explicit iterator(IntervalSequence* owner) : owner_(owner) { ++*this; }
            const SimpleTransform& operator*() const { return *current_; }
            iterator& operator++() {
                current_ = owner_->Next();
                return *this;
            }
            bool operator==(const iterator& o) const { return !current_ && !o.current_; }

        private:
            IntervalSequence* owner_ = nullptr;
            std::optional<SimpleTransform> current_;
        };
        iterator begin() { return iterator(this); }
        iterator end() { return iterator(); }

    private:
        const TrackCurve* curve_;
        float interval_;
        float position_;
        std::size_t index_ = 1;
        float previousFraction_ = 0;
        float previousDistance_ = 0;
        bool checked_ = false;
        bool finished_ = false;
    };
    IntervalSequence GetIntervals(float offset, float interval) const { return IntervalSequence(*this, offset, interval); }

    // Resamples the table with `steps` chords (below 1: DistanceQuality).
    void CalculateData(int steps);

private:
    float _length = 0;

    // The positions at t = 0, 0.1, ... 1 that GetFraction measures against
    // (a cart asks every physics step), with the shape they belong to.
    struct FractionSamples {
        SimpleTransform end;
        float startStrength = 0, endStrength = 0;
        bool valid = false;
        std::array<engine::Vector3, 11> positions;
    };
    mutable FractionSamples fractionSamples_;
    const std::array<engine::Vector3, 11>& FractionPositions() const;
};

}  // namespace Halvorn::Track
