/*
 * Checks x, y and z with separate non-fatal expectations, so one mismatch hides no other.
 */
#pragma once
// Component-wise vector comparison for tests.

#include "engine/math.h"

#include <gtest/gtest.h>

inline void ExpectVec(const engine::Vector3& a, const engine::Vector3& b, float tol = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}
