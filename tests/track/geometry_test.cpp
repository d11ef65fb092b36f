/*
 * Checks the geometry of track pieces from the bottom up: rigid frames first, then curves sampled
 * between two frames, then pieces that own a curve, link to neighbours and rebuild in a running
 * world. Cases under TEST work on values or build their own world, while those under TEST_F take a
 * world and MakePiece from the shared fixture. Unless told otherwise a piece runs straight from
 * the origin to (0, 0, 5), and many expected numbers rest on that. Several tests read or clear the
 * cached curve and dirty flag directly, so the order of calls inside them matters.
 */
#include "TrackTestWorld.h"

#include "track/ListExtensions.h"
#include "track/SpeedAndForce.h"

#include "engine/log.h"

#include <cmath>
#include <limits>
#include <optional>

using namespace trackTest;

namespace {

// Non-finite inputs for the repair test; NaN also serves as an interval that no spacing test may
// accept.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

using GeometryTest = TrackTestWorld;

}  // namespace

TEST(SimpleTransformTest, ComposesAsFrameThenChild) {
    SimpleTransform a({1, 2, 3}, Quat::AngleAxis(90, Vec3::up));
    SimpleTransform b({0, 0, 2}, Quat::AngleAxis(90, Vec3::right));
    SimpleTransform ab = a * b;
    // b's offset along a's forward, which the yaw turned to +x.
    EXPECT_TRUE(Vec3::Approximately(ab.position, {3, 2, 3}, 1e-5f));
    EXPECT_TRUE(Quat::Approximately(ab.rotation, a.rotation * b.rotation));
    // A frame times a point turns the point first and then adds the position: (0, 0, 1) becomes
    // (1, 0, 0), which added to (1, 2, 3) gives (2, 2, 3).
    EXPECT_TRUE(Vec3::Approximately(a * Vector3(0, 0, 1), {2, 2, 3}, 1e-5f));
}

TEST(SimpleTransformTest, EqualityUsesPositionAndRotationTolerances) {
    struct Case {
        Vector3 offset;
        float degrees;
        bool equal;
    } cases[] = {
        {{0, 0, 0}, 0, true},
        {{0.000009f, 0, 0}, 0, true},
        {{0.00002f, 0, 0}, 0, false},
        {{0, 0, 0}, 0.1f, true},   // dot cos(0.05 deg) = 0.99999962
        {{0, 0, 0}, 0.5f, false},  // dot cos(0.25 deg) = 0.99999048
    };
    // Starting away from the origin and from identity shows that the tolerance applies to the
    // difference between frames. Coordinates near 1 still leave a float enough precision to hold
    // the 0.000009 offset.
    SimpleTransform base({1, 1, 1}, Quat::AngleAxis(30, Vec3::up));
    for (const Case& c : cases) {
        SimpleTransform other(base.position + c.offset, base.rotation * Quat::AngleAxis(c.degrees, Vec3::up));
        EXPECT_EQ(base == other, c.equal) << c.offset.x << " " << c.degrees;
        EXPECT_EQ(base != other, !c.equal);
    }
    // An absent frame equals only another absent one.
    std::optional<SimpleTransform> none, some = base;
    EXPECT_TRUE(none == std::optional<SimpleTransform>());
    EXPECT_FALSE(none == some);
    EXPECT_TRUE(some == std::optional<SimpleTransform>(base));
    EXPECT_FALSE(static_cast<bool>(none));
}

// Repair works on each position component separately, so a NaN x does not cost a good y. A
// rotation that is zero or holds NaN becomes identity, and any other is scaled to unit length: (0,
// 0, 3, 4) has length 5 and becomes (0, 0, 0.6, 0.8).
TEST(SimpleTransformTest, MakeValidRepairsBrokenValues) {
    struct Case {
        Vector3 position;
        Quaternion rotation;
        Vector3 wantPosition;
        Quaternion wantRotation;
    } cases[] = {
        {{1, 2, 3}, Quaternion(0, 0, 0, 0), {1, 2, 3}, Quat::identity},
        {{kNaN, 2, kInf}, Quat::identity, {0, 2, 0}, Quat::identity},
        {{-kInf, 0, 1}, Quaternion(kNaN, 0, 0, 0), {0, 0, 1}, Quat::identity},
        {{0, 0, 0}, Quaternion(2, 0, 0, 0), {0, 0, 0}, Quat::identity},
        {{0, 0, 0}, Quaternion(0, 0, 3, 4), {0, 0, 0}, Quaternion(0, 0, 0.6f, 0.8f)},
    };
    for (const Case& c : cases) {
        SimpleTransform t;
        t.position = c.position;
        t.rotation = c.rotation;  // bypasses the constructor's own zero check
        SimpleTransform& same = t.MakeValid();
        // MakeValid works in place and returns its receiver, so calls can be chained without a
        // copy.
        EXPECT_EQ(&same, &t);
        EXPECT_TRUE(Vec3::Approximately(t.position, c.wantPosition)) << c.position.x;
        // Quaternion components are given w first, so the last case has y = 0.6 and z = 0.8. Only
        // w and y are compared directly; the length check below constrains x and z together.
        EXPECT_NEAR(t.rotation.w, c.wantRotation.w, 1e-6f);
        EXPECT_NEAR(t.rotation.y, c.wantRotation.y, 1e-6f);
        EXPECT_NEAR(glm::length(t.rotation), 1.0f, 1e-6f);
    }
    EXPECT_EQ(SimpleTransform({0, 0, 0}, Quaternion(0, 0, 0, 0)).rotation, Quat::identity);
}

// AboutFaced and Scaled return changed copies, while AboutFace alters its receiver. A half turn
// about the frame's own up reverses forward and right and leaves up alone.
TEST(SimpleTransformTest, AboutFaceScaleAndLerp) {
    SimpleTransform t({1, 2, 3}, Quat::identity);
    SimpleTransform turned = t.AboutFaced();
    EXPECT_TRUE(Vec3::Approximately(t.forward(), {0, 0, 1}));  // the copy leaves the receiver alone
    EXPECT_TRUE(Vec3::Approximately(turned.forward(), {0, 0, -1}));
    EXPECT_TRUE(Vec3::Approximately(turned.right(), {-1, 0, 0}));
    EXPECT_TRUE(Vec3::Approximately(turned.up(), {0, 1, 0}));
    // From here on t itself is turned, which is why it now matches the copy made earlier.
    EXPECT_EQ(&t.AboutFace(), &t);
    EXPECT_TRUE(t == turned);
    // Scaling multiplies the position component by component: 1 * 2, 2 * 0 and 3 * -1 give (2, 0,
    // -3). Zero and negative factors are accepted.
    EXPECT_TRUE(Vec3::Approximately(t.Scaled({2, 0, -1}).position, {2, 0, -3}));
    EXPECT_TRUE(Vec3::Approximately(t.position, {1, 2, 3}));

    SimpleTransform a({0, 0, 0}, Quat::identity), b({10, 0, 0}, Quat::AngleAxis(90, Vec3::up));
    EXPECT_TRUE(SimpleTransform::Lerp(a, b, 0.5f) ==
                SimpleTransform({5, 0, 0}, Quat::AngleAxis(45, Vec3::up)));
    // The blend factor is clamped to 0..1, so 7 lands on b and -3 on a instead of running past
    // them.
    EXPECT_TRUE(SimpleTransform::Lerp(a, b, 7.0f) == b);
    EXPECT_TRUE(SimpleTransform::Lerp(a, b, -3.0f) == a);
}

TEST(SimpleTransformTest, AppliesToAndReadsFromSceneTransforms) {
    World world;
    GameObject* parent = world.CreateGameObject("parent");
    // The moved and turned parent tells world space from local space. Had ApplyTo written local
    // values, the child would end up at (8, 2, -1) in the world instead of (1, 2, 3).
    parent->transform()->SetPositionAndRotation({5, 0, 0}, Quat::AngleAxis(90, Vec3::up));
    GameObject* child = world.CreateGameObject("child", parent->transform());
    SimpleTransform wanted({1, 2, 3}, Quat::AngleAxis(30, Vec3::right));
    wanted.ApplyTo(*child->transform());
    EXPECT_TRUE(SimpleTransform(*child->transform()) == wanted);
    SimpleTransform offset({0, 0, 1}, Quat::identity);
    // A scene transform can stand on the left of a frame product and must agree with the plain
    // frame it was set from.
    EXPECT_TRUE(Vec3::Approximately((*child->transform() * offset).position, wanted * Vector3(0, 0, 1), 1e-5f));
}

// The result is 0 for no action, otherwise the sign of the force. Speeds close to zero count as
// standing still, with the limit between 0.0005 and 0.002, so a one-way force can start a resting
// train and only stops acting once the train clearly runs the other way. At rest, Both picks
// forward. Zero force or an unknown direction gives 0.
TEST(SpeedAndForceTest, IsActiveGivesTheSignTheForceMayActIn) {
    struct Case {
        ActDirection direction;
        float maxForce;
        float speed;
        int want;
    } cases[] = {
        {ActDirection::Both, 0, 5, 0},          {ActDirection::Both, 10, 5, 1},
        {ActDirection::Both, 10, -0.0005f, 1},  {ActDirection::Both, 10, -0.002f, -1},
        {ActDirection::Forward, 10, -0.0005f, 1}, {ActDirection::Forward, 10, -0.002f, 0},
        {ActDirection::Backward, 10, 0.0005f, -1}, {ActDirection::Backward, 10, 0.002f, 0},
        {static_cast<ActDirection>(7), 10, 1, 0},
    };
    for (const Case& c : cases) {
        SpeedAndForce s;
        s.maxForce = c.maxForce;
        s.direction = c.direction;
        EXPECT_EQ(s.IsActive(c.speed), c.want) << static_cast<int>(c.direction) << " " << c.speed;
    }
}

// The second argument is the number of further elements, not a total. With 4 of 10 slots used, 6
// more fit and nothing changes; 7 do not, and the capacity grows by the whole need, 10 + 7 = 17,
// rather than to the bare 4 + 7 = 11.
TEST(ListExtensionsTest, EnsureSpaceGrowsByTheNeedOnlyWhenShort) {
    std::vector<int> list;
    list.reserve(10);
    list.resize(4);
    ListExtensions::EnsureSpace(list, 6);
    EXPECT_EQ(list.capacity(), 10u);
    ListExtensions::EnsureSpace(list, 7);
    EXPECT_EQ(list.capacity(), 17u);
}

TEST_F(GeometryTest, StraightDefaultPiece) {
    Track* t = MakePiece("A");
    EXPECT_NEAR(t->Length(), 5.0f, 1e-5f);
    SimpleTransform mid = t->Curve().GetPointAt(0.5f);
    EXPECT_TRUE(Vec3::Approximately(mid.position, {0, 0, 2.5f}));
    EXPECT_TRUE(Vec3::Approximately(mid.forward(), {0, 0, 1}));
    EXPECT_TRUE(Vec3::Approximately(mid.up(), {0, 1, 0}));
}

// GetFraction answers -1 for a point level with or before the start and 2 for one level with or
// past the end, so callers can tell outside from inside. Sideways offset does not count: (4, 0, 0)
// is still level with the start.
TEST_F(GeometryTest, GetFractionMarksPointsOutsideTheEnds) {
    Track* t = MakePiece("A");
    struct Case {
        Vector3 point;
        float want;
    } cases[] = {
        {{0, 0, -3}, -1}, {{0, 0, 9}, 2},   {{0, 0, 0}, -1},  {{0, 0, 5}, 2},
        {{4, 0, 0}, -1},  {{0, -2, 5}, 2},  {{0, 0, 2.5f}, 0.5f}, {{3, 1, 1.0f}, -99},
    };
    for (const Case& c : cases) {
        float f = t->Curve().GetFraction(c.point);
        // The value -99 marks a probe whose exact fraction is not asserted, because the curve
        // parameter need not be proportional to distance. The test maps the fraction back to a
        // point instead.
        if (c.want == -99) {
            EXPECT_GT(f, 0.0f);
            EXPECT_LT(f, 1.0f);
            // The fraction's point is level with the probe along the straight line.
            EXPECT_NEAR(t->Curve().GetPointAt(f).position.z, 1.0f, 0.02f);
        } else {
            EXPECT_NEAR(f, c.want, 1e-5f) << c.point.x << "," << c.point.y << "," << c.point.z;
        }
    }
    // Clamped for the nearest point.
    EXPECT_TRUE(Vec3::Approximately(t->NearestPoint({0, 0, -3}).position, {0, 0, 0}));
    EXPECT_TRUE(Vec3::Approximately(t->NearestPoint({0, 0, 9}).position, {0, 0, 5}));
}

// NearestPartOfSegment projects the point onto the segment and clamps to 0..1. For z = 1 on a
// segment 4 long that is 1 / 4 = 0.25, whatever the sideways offset.
TEST_F(GeometryTest, SegmentHelpers) {
    Vector3 a(0, 0, 0), b(0, 0, 4);
    EXPECT_EQ(TrackCurve::NearestPartOfSegment({1, 0, -1}, a, b), 0.0f);
    EXPECT_EQ(TrackCurve::NearestPartOfSegment({1, 0, 0}, a, b), 0.0f);
    EXPECT_EQ(TrackCurve::NearestPartOfSegment({0, 0, 5}, a, b), 1.0f);
    EXPECT_FLOAT_EQ(TrackCurve::NearestPartOfSegment({2, 0, 1}, a, b), 0.25f);
    // The projection of z = 8 is clamped to the end b at z = 4, leaving the offset (0, 3, 4) and
    // so a distance of 5.
    EXPECT_FLOAT_EQ(TrackCurve::DistanceFromSegment({0, 3, 8}, a, b), 5.0f);
    EXPECT_FLOAT_EQ(TrackCurve::DistanceFromSegment({2, 0, 1}, a, b), 2.0f);
    // The arguments are start, start tangent, end, end tangent and parameter. With equal tangents
    // their contributions cancel at the middle, leaving half the way to the end.
    Vector3 h = TrackCurve::CalcHermite({0, 0, 0}, {0, 0, 3}, {0, 0, 1}, {0, 0, 3}, 0.5f);
    // 0.5 + 3 * 0.125 - 3 * 0.125
    EXPECT_TRUE(Vec3::Approximately(h, {0, 0, 0.5f}));
}

TEST_F(GeometryTest, EndRollIsSpreadForBothCurveTypes) {
    Quaternion rolled = Quat::AngleAxis(90, Vec3::forward);
    for (CurveType type : {CurveType::Hermite, CurveType::HermiteV2}) {
        Track* t = MakePiece("A", {0, 0, 5}, rolled, type);
        TrackCurve& c = t->Curve();
        EXPECT_NEAR(RollOf(c.GetPointAt(0.5f).rotation), RollOf(Quat::AngleAxis(45, Vec3::forward)), 0.05f);
        EXPECT_NEAR(RollOf(c.GetPointAt(0).rotation), 0.0f, 0.05f);
        EXPECT_TRUE(Quat::Approximately(c.GetPointAt(1).rotation, rolled, 1e-4f));
        // Dividing by the full roll gives the share of the roll reached, free of sign and unit.
        float quarterRoll = RollOf(c.GetPointAt(0.25f).rotation) / RollOf(rolled);
        if (type == CurveType::Hermite) {
            EXPECT_NEAR(quarterRoll, 0.25f, 0.002f);  // linear in the curve parameter
        } else {
            // By arc length: on this straight piece the arc length is the z reached.
            EXPECT_NEAR(quarterRoll, c.GetMoment(0.25f).pos.z / 5.0f, 0.01f);
            // Guards the difference between the two types: if HermiteV2 spread its roll by the
            // parameter, the share here would be 0.25.
            EXPECT_GT(std::fabs(quarterRoll - 0.25f), 0.02f);
        }
    }
}

// Walks the climb in 40 steps and compares each frame with the one before. The forward direction
// turns 90 degrees in all, about 2.25 per step on average, so a 15 degree limit leaves room for
// uneven turning yet catches a sudden flip of the up vector.
TEST_F(GeometryTest, CarriedUpKeepsFramesFromFlippingOnAClimb) {
    // The end points straight up: world up no longer defines a roll there.
    Track* t = MakePiece("A", {0, 5, 5}, Quat::AngleAxis(-90, Vec3::right));
    TrackCurve& c = t->Curve();
    EXPECT_TRUE(Vec3::Approximately(c.GetPointAt(1).forward(), {0, 1, 0}, 1e-2f));
    Quaternion previous = c.GetPointAt(0).rotation;
    for (int i = 1; i <= 40; ++i) {
        Quaternion r = c.GetPointAt(i / 40.0f).rotation;
        EXPECT_LT(Quat::Angle(previous, r), 15.0f) << "at " << i / 40.0f;
        // Up leans back into the climb, never forwards or sideways.
        EXPECT_LE((r * Vec3::up).z, 1e-3f) << "at " << i / 40.0f;
        EXPECT_NEAR((r * Vec3::up).x, 0.0f, 1e-3f) << "at " << i / 40.0f;
        previous = r;
    }
}

// Length and TrackEnd include the object's scale, so a scale of 2 turns 5 into 10. Distance and
// the stored endTransform stay in unscaled local units.
TEST_F(GeometryTest, LengthFollowsTheWorldScaleButDistanceDoesNot) {
    Track* t = MakePiece("A");
    t->transform()->SetLocalScale({2, 2, 2});
    t->SetDirty(true);
    EXPECT_TRUE(Vec3::Approximately(t->TrackEnd().position, {0, 0, 10}));
    EXPECT_NEAR(t->Length(), 10.0f, 1e-4f);
    EXPECT_FLOAT_EQ(t->Distance(), 5.0f);
    EXPECT_TRUE(Vec3::Approximately(t->endTransform.position, {0, 0, 5}));

    t->transform()->SetPositionAndRotation({1, 0, 0}, Quat::AngleAxis(90, Vec3::up));
    // The yaw sends the scaled 10 units along +x, so the end is at 1 + 10 = 11 and the centre at 1
    // + 5 = 6. TrackEnd above ignores the object's position; the absolute version includes it.
    EXPECT_TRUE(Vec3::Approximately(t->TrackAbsoluteEnd().position, {11, 0, 0}, 1e-4f));
    EXPECT_TRUE(Vec3::Approximately(t->Centeroid(), {6, 0, 0}, 1e-4f));
    // A world point beside the middle of the scaled piece finds the middle.
    SimpleTransform nearest = t->NearestPointAbsolute({6, 3, 0.5f});
    EXPECT_TRUE(Vec3::Approximately(nearest.position, {6, 0, 0}, 0.02f));
    EXPECT_TRUE(Vec3::Approximately(nearest.forward(), {1, 0, 0}, 1e-3f));

    // Writing the absolute end stores it unscaled.
    t->SetTrackAbsoluteEnd(SimpleTransform({9, 0, 0}, Quat::AngleAxis(90, Vec3::up)));
    EXPECT_TRUE(Vec3::Approximately(t->endTransform.position, {0, 0, 4}, 1e-5f));
    EXPECT_NEAR(t->Length(), 8.0f, 1e-4f);
}

// Asking for the length of a piece whose ends coincide moves the end to local (0, 0, 1), so the
// world length follows the scale. With the end turned 90 degrees the curve has to bend on its way
// there, which makes it longer than the straight distance of 1.
TEST_F(GeometryTest, ZeroLengthEndIsRepairedWithItsRotationKept) {
    struct Case {
        Quaternion rotation;
        Vector3 scale;
        float wantLength;  // negative: only longer than the straight distance
    } cases[] = {
        {Quat::identity, {1, 1, 1}, 1.0f},
        {Quat::identity, {2, 2, 2}, 2.0f},
        {Quat::AngleAxis(90, Vec3::up), {1, 1, 1}, -1.0f},
    };
    for (const Case& c : cases) {
        // A new capture for each case starts the count at zero, so the two expected lines come
        // from this case alone.
        ScopedLogCapture log;
        Track* t = MakePiece("Zero", {0, 0, 0}, c.rotation);
        t->transform()->SetLocalScale(c.scale);
        float length = t->Length();
        ASSERT_EQ(log->lines.size(), 2u);
        EXPECT_EQ(log->lines[0].level, LogLevel::Error);
        EXPECT_EQ(log->lines[0].text, "This track's end is coincident with the start.");
        EXPECT_EQ(log->lines[1].level, LogLevel::Warning);
        EXPECT_EQ(log->lines[1].text, "Moving start and end apart.");
        EXPECT_TRUE(Vec3::Approximately(t->endTransform.position, {0, 0, 1}));
        EXPECT_TRUE(Quat::Approximately(t->endTransform.rotation, c.rotation));
        // The repair changes the piece's shape, so it has to be left marked for a rebuild.
        EXPECT_TRUE(t->Dirty());
        if (c.wantLength > 0) EXPECT_NEAR(length, c.wantLength, 1e-5f);
        else EXPECT_GT(length, 1.0f);
        t->Length();
        EXPECT_EQ(log->lines.size(), 2u);  // repaired once
    }
}

// The curve itself throws on coincident ends; moving them apart is left to the piece. The gap of
// 1e-7 shows that the test is for nearly equal positions, not only identical ones.
TEST_F(GeometryTest, CurveConstructorRefusesAPoint) {
    try {
        TrackCurve c(CurveType::HermiteV2, SimpleTransform({0, 0, 1e-7f}, Quat::identity), 1, 1);
        FAIL() << "a point was accepted";
    } catch (const ArgumentOutOfRange& e) {
        EXPECT_EQ(e.paramName, "end");
        EXPECT_STREQ(e.what(), "This curve is a point. Move the start and end apart.");
    }
}

// The table holds one entry for the start plus one per step, so 10 steps give 11 entries and 40
// give 41. Distances must strictly increase, or a lookup by arc length would have no single
// answer.
TEST_F(GeometryTest, SamplingTableAndSharedEnd) {
    Track* t = MakePiece("A", {3, 1, 6}, Quat::AngleAxis(40, Vec3::up));
    TrackCurve& c = t->Curve();
    ASSERT_EQ(c.pathData.size(), 11u);
    EXPECT_EQ(c.pathData[0].distance, 0.0f);
    for (size_t i = 1; i < c.pathData.size(); ++i) {
        EXPECT_FLOAT_EQ(c.pathData[i].fraction, i / 10.0f);
        EXPECT_GT(c.pathData[i].distance, c.pathData[i - 1].distance);
    }
    // The curve's length is the running distance of the last entry, so this must match exactly and
    // not just closely.
    EXPECT_EQ(c.pathData.back().distance, c.Length());
    EXPECT_TRUE(c.pathData.back().pos == c.end);
    c.CalculateData(0);  // below 1 means the default quality
    EXPECT_EQ(c.pathData.size(), 11u);
    c.CalculateData(40);
    EXPECT_EQ(c.pathData.size(), 41u);
    // Distance added up along the samples cannot be less than the straight line from the origin to
    // the end.
    EXPECT_GE(c.Length(), Vec3::Magnitude(c.end.position));
}

// The arguments are the starting distance and the spacing. On a piece 5 long, starting at 0 with
// spacing 2 gives 0, 2 and 4; the next step, 6, is past the end and is dropped.
TEST_F(GeometryTest, IntervalsAreEvenlySpacedByArcLength) {
    Track* t = MakePiece("A");
    std::vector<float> zs;
    for (const SimpleTransform& f : t->Curve().GetIntervals(0, 2)) zs.push_back(f.position.z);
    ASSERT_EQ(zs.size(), 3u);
    EXPECT_NEAR(zs[0], 0.0f, 1e-5f);
    EXPECT_NEAR(zs[1], 2.0f, 0.02f);
    EXPECT_NEAR(zs[2], 4.0f, 0.02f);

    int count = 0;
    // Starting at the full length yields no frames at all, not even the end itself. The condition
    // holds for every point of this piece, so the count is simply the number of frames.
    for (const SimpleTransform& f : t->Curve().GetIntervals(t->Length(), 1)) count += f.position.z > -1;
    EXPECT_EQ(count, 0);

    // A spacing of 0 or below would never reach the end and 0.001 would give thousands of frames,
    // so these yield an empty sequence and a single warning, even when Next is called again.
    for (float bad : {0.0f, 0.001f, -2.0f, kNaN}) {
        ScopedLogCapture log;
        auto seq = t->Curve().GetIntervals(0, bad);
        EXPECT_FALSE(seq.Next().has_value());
        EXPECT_FALSE(seq.Next().has_value());
        ASSERT_EQ(log->lines.size(), 1u);
        EXPECT_EQ(log->lines[0].level, LogLevel::Warning);
        // Searching backwards from position 0 makes this a prefix test. The full text is compared
        // only for 0, leaving the printed form of the other numbers open.
        EXPECT_EQ(log->lines[0].text.rfind("Unreasonable distanceInterval ", 0), 0u);
        if (bad == 0.0f) {
            EXPECT_EQ(log->lines[0].text, "Unreasonable distanceInterval 0");
        }
    }
}

// What counts for the curve is whether a neighbour exists, not which one. Gaining or losing a link
// discards the cached curve and marks the piece dirty, while swapping b for c keeps both as they
// were.
TEST_F(GeometryTest, LinksDropTheCurveOnlyWhenPresenceChanges) {
    Track* a = MakePiece("A");
    Track* b = MakePiece("B");
    Track* c = MakePiece("C");
    a->Curve();
    // Cleared by hand so that the check after the link change sees only what the link did.
    a->_dirty = false;
    TrackCurve* cached = a->_curve.get();
    a->SetNextTrack(b);
    EXPECT_EQ(a->_curve, nullptr);
    EXPECT_TRUE(a->Dirty());

    a->Curve();
    a->_dirty = false;
    cached = a->_curve.get();
    a->SetNextTrack(c);
    EXPECT_EQ(a->_curve.get(), cached);
    EXPECT_FALSE(a->Dirty());
    EXPECT_EQ(a->NextTrack(), c);

    a->SetNextTrack(nullptr);
    EXPECT_EQ(a->_curve, nullptr);
    EXPECT_TRUE(a->Dirty());

    a->Curve();
    a->SetPrevTrack(b);
    EXPECT_EQ(a->_curve, nullptr);
}

// Given the neighbour a train came from, GetNext returns the one at the other end, so it works in
// both directions of travel. A piece that is not linked gives null and a log line naming the piece
// asked.
TEST_F(GeometryTest, GetNextWalksThroughAPiece) {
    Track* a = MakePiece("A");
    Track* b = MakePiece("B");
    Track* c = MakePiece("C");
    Track* stranger = MakePiece("Stranger");
    b->SetPrevTrack(a);
    b->SetNextTrack(c);
    EXPECT_EQ(b->GetNext(a), c);
    EXPECT_EQ(b->GetNext(c), a);
    {
        ScopedLogCapture log;
        EXPECT_EQ(b->GetNext(stranger), nullptr);
        ASSERT_EQ(log->lines.size(), 1u);
        EXPECT_EQ(log->lines[0].text, "called Track.getNext with a previous track that's not connected - B");
    }
    // A loop of one neighbour on both ends: the first test wins.
    a->SetPrevTrack(c);
    a->SetNextTrack(c);
    c->_dirty = false;
    EXPECT_EQ(a->GetNext(c), c);
    ScopedLogCapture log;
    // Null matches neither end because both are linked here, so it is reported like a stranger.
    EXPECT_EQ(a->GetNext(nullptr), nullptr);
    EXPECT_EQ(log->lines.size(), 1u);
}

// snapEnd picks the joint: this piece's end to the other's start, or its start to the other's end.
// snapMe picks which piece changes. Whichever it is, the link is set on both pieces.
TEST_F(GeometryTest, SnapTogetherBendsOrMovesAndLinks) {
    Quaternion yaw = Quat::AngleAxis(30, Vec3::up);
    struct Case {
        bool snapMe;
        bool snapEnd;
    } cases[] = {{true, true}, {false, true}, {true, false}, {false, false}};
    for (const Case& c : cases) {
        Track* a = MakePiece("A");
        Track* b = MakePiece("B", {2, 0, 6});
        // Puts b away from a's end and at an angle, so every case has both a gap and a turn to
        // close.
        b->transform()->SetPositionAndRotation({3, 0, 10}, yaw);
        SimpleTransform aStart = a->TrackAbsoluteStart(), aEnd = a->TrackAbsoluteEnd();
        SimpleTransform bStart = b->TrackAbsoluteStart(), bEnd = b->TrackAbsoluteEnd();
        a->SnapTogether(b, c.snapMe, c.snapEnd);
        if (c.snapEnd) {
            EXPECT_TRUE(Track::IsAligned(a->TrackAbsoluteEnd(), b->TrackAbsoluteStart()));
            EXPECT_EQ(a->NextTrack(), b);
            EXPECT_EQ(b->PrevTrack(), a);
            // The one that moved is the one told to; its far end stays.
            if (c.snapMe) {
                EXPECT_TRUE(a->TrackAbsoluteStart() == aStart);
                EXPECT_TRUE(b->TrackAbsoluteStart() == bStart);
            } else {
                EXPECT_TRUE(a->TrackAbsoluteEnd() == aEnd);
                // When a start moves, the far end is worked out again relative to it and picks up
                // rounding, so the looser IsAligned is used. Where only an end moves, the start is
                // untouched and the closer comparison holds.
                EXPECT_TRUE(Track::IsAligned(b->TrackAbsoluteEnd(), bEnd));
            }
        } else {
            EXPECT_TRUE(Track::IsAligned(a->TrackAbsoluteStart(), b->TrackAbsoluteEnd()));
            EXPECT_EQ(a->PrevTrack(), b);
            EXPECT_EQ(b->NextTrack(), a);
            if (c.snapMe) {
                EXPECT_TRUE(Track::IsAligned(a->TrackAbsoluteEnd(), aEnd));
                EXPECT_TRUE(b->TrackAbsoluteEnd() == bEnd);
            } else {
                EXPECT_TRUE(b->TrackAbsoluteStart() == bStart);
            }
        }
        // Both pieces go at once, so the next case starts without linked leftovers at the same
        // places.
        world.DestroyImmediate(a->gameObject());
        world.DestroyImmediate(b->gameObject());
    }
}

// Pieces count as joined within about 0.001 units and 0.1 degrees. The first case comes close to
// both limits together, and the other two exceed one each.
TEST_F(GeometryTest, IsAlignedTolerances) {
    SimpleTransform a({0, 0, 0}, Quat::identity);
    EXPECT_TRUE(Track::IsAligned(a, SimpleTransform({0.0009f, 0, 0}, Quat::AngleAxis(0.09f, Vec3::up))));
    EXPECT_FALSE(Track::IsAligned(a, SimpleTransform({0.0011f, 0, 0}, Quat::identity)));
    EXPECT_FALSE(Track::IsAligned(a, SimpleTransform({0, 0, 0}, Quat::AngleAxis(0.2f, Vec3::up))));
}

// The middle of the piece, z = 2.5, is equally far from both ends and counts as not nearest the
// start.
TEST_F(GeometryTest, IsStartNearestIsStrict) {
    Track* a = MakePiece("A");
    EXPECT_TRUE(a->IsStartNearest({0, 0, 1}));
    EXPECT_FALSE(a->IsStartNearest({0, 0, 2.5f}));
    EXPECT_FALSE(a->IsStartNearest({0, 0, 4}));
}

// Adding the component is enough to build the mesh, with no frame run in between. Later changes
// only mark the piece, and the next frame rebuilds it.
TEST_F(GeometryTest, PieceBuildsOnEnableAndRebuildsWhenDirty) {
    Track* a = world.CreateGameObject("A")->AddComponent<Track>();
    EXPECT_FALSE(a->Dirty());  // built when it became active
    EXPECT_FALSE(a->isStartup);
    ASSERT_NE(a->generatedMesh, nullptr);
    EXPECT_EQ(a->GetComponent<MeshFilter>()->mesh, a->generatedMesh);
    ASSERT_NE(a->acceleration, nullptr);
    // A new piece has its own acceleration and brakes objects, and the acceleration exerts no
    // force until it is configured. Sharing one object would make a change to one alter the other.
    EXPECT_EQ(a->acceleration->IsActive(1), 0);
    EXPECT_NE(a->acceleration, a->brakes);

    a->SetDirty(true);
    world.Frame(0.02f);
    EXPECT_FALSE(a->Dirty());

    // Destroying a piece marks its neighbours for a rebuild.
    Track* b = MakePiece("B");
    b->SetPrevTrack(a);
    a->SetNextTrack(b);
    world.Frame(0.02f);
    // Confirms b is clean first, so the dirty flag found below can only come from losing its
    // neighbour.
    EXPECT_FALSE(b->Dirty());
    world.Destroy(a->gameObject());
    world.Frame(0.02f);
    EXPECT_EQ(b->PrevTrack(), nullptr);
    // A frame normally clears this flag, as shown above, so the mark must outlast the frame that
    // removes a for b to be rebuilt in a later one.
    EXPECT_TRUE(b->Dirty());
    EXPECT_EQ(b->_curve, nullptr);
}

// Moving the start moves the object itself, so the local end has to be recomputed to keep the far
// end in place in the world. Without that the whole piece would shift and turn with its start.
TEST_F(GeometryTest, SettingTheAbsoluteStartKeepsTheAbsoluteEnd) {
    Track* a = MakePiece("A", {0, 0, 8});
    SimpleTransform end = a->TrackAbsoluteEnd();
    a->SetTrackAbsoluteStart(SimpleTransform({2, 0, 1}, Quat::AngleAxis(20, Vec3::up)));
    EXPECT_TRUE(Vec3::Approximately(a->transform()->position(), {2, 0, 1}));
    EXPECT_TRUE(a->TrackAbsoluteEnd() == end);
    EXPECT_TRUE(a->Dirty());
    SimpleTransform shared({0, 0, 3}, Quat::identity);
    // SetTrackEnd takes the end relative to the piece, so moving the object earlier has no effect
    // on it. At unit scale the straight 3 units are also the length.
    a->SetTrackEnd(shared);
    EXPECT_TRUE(a->endTransform == shared);
    EXPECT_NEAR(a->Length(), 3.0f, 1e-5f);
}
