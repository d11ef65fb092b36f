/*
 * Checks the scalar, vector and quaternion helpers against values worked out by hand. Angles are
 * in degrees and the axes are left-handed, with y up and z forward. Rotations are checked by
 * turning axis vectors, by measuring the angle between two of them or with Quat::Approximately.
 */
#include "engine/math.h"

#include "ExpectMath.h"

#include <gtest/gtest.h>

#include <climits>
#include <limits>

using namespace engine;

TEST(Math, RoundSendsHalvesToEven) {
    // A tie goes to the even neighbour, so 2.5 and 1.5 both give 2; other values go to the nearest
    // integer.
    const struct { float in, out; } cases[] = {{2.5f, 2}, {3.5f, 4}, {-2.5f, -2}, {0.5f, 0}, {1.5f, 2},
                                               {2.4f, 2}, {2.6f, 3}, {-1.5f, -2}, {7.0f, 7}};
    for (auto c : cases) EXPECT_EQ(Scalar::Round(c.in), c.out) << c.in;
    EXPECT_EQ(Scalar::RoundToInt(4.5f), 4);
}

TEST(Math, ToIntSaturatesWhereIntCannotHoldTheValue) {
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    // Converting NaN or an out-of-range float to int is undefined in C++, so the helpers must
    // catch these first. 2147483648 is one more than INT_MAX and saturates, while -2147483648 fits
    // exactly. The last row shows the three modes apart: -2.5 rounds to the even -2, floors to -3
    // and ceils to -2.
    const struct { float in; int round, floor, ceil; } cases[] = {
        {1e30f, INT_MAX, INT_MAX, INT_MAX},    {-1e30f, INT_MIN, INT_MIN, INT_MIN}, {inf, INT_MAX, INT_MAX, INT_MAX},
        {-inf, INT_MIN, INT_MIN, INT_MIN},     {nan, 0, 0, 0},                     {2147483648.0f, INT_MAX, INT_MAX, INT_MAX},
        {-2147483648.0f, INT_MIN, INT_MIN, INT_MIN}, {-2.5f, -2, -3, -2},
    };
    for (auto c : cases) {
        EXPECT_EQ(Scalar::RoundToInt(c.in), c.round) << c.in;
        EXPECT_EQ(Scalar::FloorToInt(c.in), c.floor) << c.in;
        EXPECT_EQ(Scalar::CeilToInt(c.in), c.ceil) << c.in;
    }
}

TEST(Math, ScalarHelpers) {
    // Zero counts as positive, so the result is not 0 here.
    EXPECT_EQ(Scalar::Sign(0.0f), 1.0f);
    EXPECT_EQ(Scalar::Sign(-0.1f), -1.0f);
    EXPECT_EQ(Scalar::Clamp(5.0f, 0.0f, 3.0f), 3.0f);
    EXPECT_EQ(Scalar::Clamp(-1, 0, 3), 0);
    EXPECT_TRUE(Scalar::Approximately(1.0f, 1.0f + 1e-7f));
    EXPECT_FALSE(Scalar::Approximately(1.0f, 1.001f));
    // A tolerance purely relative to the operands would fail next to zero, so there must be an
    // absolute floor as well.
    EXPECT_TRUE(Scalar::Approximately(0.0f, 1e-40f));
    EXPECT_EQ(Scalar::Lerp(0, 10, 2.0f), 10.0f);
    EXPECT_EQ(Scalar::LerpUnclamped(0, 10, 2.0f), 20.0f);
    // The short way from 350 to 10 crosses 0 and is +20, not -340.
    EXPECT_NEAR(Scalar::DeltaAngle(350, 10), 20.0f, 1e-5f);
}

TEST(Math, YawTurnsForwardToTheRight) {
    // Left-handed, +y up: a positive turn about y brings +z (forward) onto +x (right).
    ExpectVec(Quat::Euler(0, 90, 0) * Vec3::forward, Vec3::right);
    // A positive turn about x tips forward down.
    ExpectVec(Quat::Euler(90, 0, 0) * Vec3::forward, Vec3::down);
    // A positive turn about z brings right onto up.
    ExpectVec(Quat::Euler(0, 0, 90) * Vec3::right, Vec3::up);
}

TEST(Math, EulerAppliesZThenXThenY) {
    Quaternion q = Quat::Euler(30, 45, 60);
    // The rightmost factor acts first, so this product turns by 60 about z, then 30 about x, then
    // 45 about y.
    Quaternion manual = Quat::AngleAxis(45, Vec3::up) * Quat::AngleAxis(30, Vec3::right) * Quat::AngleAxis(60, Vec3::forward);
    EXPECT_TRUE(Quat::Approximately(q, manual));
    // Hand computed: right (1,0,0) under z 90 -> (0,1,0), under x 90 -> (0,0,1), under y 90 -> (1,0,0).
    ExpectVec(Quat::Euler(90, 90, 90) * Vec3::right, Vec3::right);
}

TEST(Math, EulerAnglesReadBackIn0To360) {
    const Vector3 cases[] = {{30, 45, 60}, {-10, -20, -30}, {0, 270, 0}, {350, 10, 180}, {80, 200, 300}};
    for (const Vector3& e : cases) {
        Vector3 back = Quat::EulerAngles(Quat::Euler(e));
        for (float v : {back.x, back.y, back.z}) {
            EXPECT_GE(v, 0.0f);
            EXPECT_LT(v, 360.0f);
        }
        // Different angle triples can describe the same rotation, so the rotations are compared
        // and not the angles.
        EXPECT_TRUE(Quat::Approximately(Quat::Euler(back), Quat::Euler(e))) << e.x << " " << e.y << " " << e.z;
    }
    ExpectVec(Quat::EulerAngles(Quat::Euler(-10, -20, -30)), {350, 340, 330}, 1e-3f);
}

TEST(Math, ProductAppliesRightOperandFirst) {
    Quaternion yaw = Quat::Euler(0, 90, 0), pitch = Quat::Euler(90, 0, 0);
    // pitch first tips forward to down; yaw leaves down alone.
    ExpectVec((yaw * pitch) * Vec3::forward, Vec3::down);
    // yaw first turns forward to right; pitch leaves right alone.
    ExpectVec((pitch * yaw) * Vec3::forward, Vec3::right);
}

TEST(Math, LookRotation) {
    ExpectVec(Quat::LookRotation(Vec3::right) * Vec3::forward, Vec3::right);
    // Facing backwards with up kept is a half turn about y, which carries right to left.
    Quaternion q = Quat::LookRotation({0, 0, -1}, Vec3::up);
    ExpectVec(q * Vec3::up, Vec3::up);
    ExpectVec(q * Vec3::right, Vec3::left);
    // A zero vector has no direction to look in and gives the identity.
    EXPECT_TRUE(Quat::Approximately(Quat::LookRotation(Vec3::zero), Quat::identity));
    // Straight up with up as the hint still looks up.
    ExpectVec(Quat::LookRotation(Vec3::up) * Vec3::forward, Vec3::up);
}

TEST(Math, AnglesAndInterpolation) {
    EXPECT_NEAR(Quat::Angle(Quat::identity, Quat::Euler(0, 90, 0)), 90.0f, 1e-3f);
    // 10 and 350 degrees are 20 apart when measured across 0.
    EXPECT_NEAR(Quat::Angle(Quat::Euler(0, 10, 0), Quat::Euler(0, 350, 0)), 20.0f, 1e-3f);
    Quaternion a = Quat::identity, b = Quat::Euler(0, 90, 0);
    EXPECT_NEAR(Quat::Angle(Quat::Slerp(a, b, 0.5f), Quat::Euler(0, 45, 0)), 0.0f, 1e-2f);
    EXPECT_TRUE(Quat::Approximately(Quat::Slerp(a, b, 2.0f), b));
    // Past t = 1 the unclamped form keeps turning, so t = 2 doubles the 90 degrees to 180, while
    // Slerp above stops at b.
    EXPECT_NEAR(Quat::Angle(Quat::SlerpUnclamped(a, b, 2.0f), Quat::Euler(0, 180, 0)), 0.0f, 1e-2f);
    EXPECT_NEAR(Quat::Angle(Quat::Lerp(a, b, 0.5f), Quat::Euler(0, 45, 0)), 0.0f, 1e-2f);
    EXPECT_NEAR(Quat::Angle(Quat::RotateTowards(a, b, 30.0f), Quat::Euler(0, 30, 0)), 0.0f, 1e-2f);
    // The limit of 300 degrees exceeds the 90 that remain, so the result stops at b and does not
    // overshoot.
    EXPECT_TRUE(Quat::Approximately(Quat::RotateTowards(a, b, 300.0f), b));
    EXPECT_NEAR(Vec3::Angle(Vec3::forward, Vec3::right), 90.0f, 1e-4f);
    // The sign follows the given axis: forward to right is a positive turn about up, in line with
    // the yaw test.
    EXPECT_NEAR(Vec3::SignedAngle(Vec3::forward, Vec3::right, Vec3::up), 90.0f, 1e-4f);
    EXPECT_NEAR(Vec3::SignedAngle(Vec3::forward, Vec3::left, Vec3::up), -90.0f, 1e-4f);
    ExpectVec(Vec3::Lerp({0, 0, 0}, {10, 0, 0}, 1.5f), {10, 0, 0});
    ExpectVec(Vec3::LerpUnclamped({0, 0, 0}, {10, 0, 0}, 1.5f), {15, 0, 0});
    // Dividing by a length of zero would give NaN, so the zero vector comes back as zero.
    ExpectVec(Vec3::Normalized(Vec3::zero), Vec3::zero);
}
