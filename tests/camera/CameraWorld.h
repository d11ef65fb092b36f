#pragma once
// A headless world with a few bare objects for the camera behaviours, run in
// frames of 1/50 s so that each frame is exactly one physics step.

#include "engine/input.h"
#include "engine/object.h"
#include "engine/transform.h"
#include "engine/world.h"

#include <gtest/gtest.h>

namespace Halvorn::Track::testing {

class CameraWorld : public ::testing::Test {
protected:
    static constexpr float kDt = 0.02f;

    engine::GameObject* Make(const char* name, engine::Vector3 position = {0, 0, 0}) {
        engine::GameObject* g = world.CreateGameObject(name);
        g->transform()->SetPosition(position);
        return g;
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) world.Frame(kDt);
    }
    engine::Input& input() { return world.Get<engine::Input>(); }

    engine::World world;
};

inline void ExpectNear(const engine::Vector3& a, const engine::Vector3& b, float tolerance, const std::string& what = {}) {
    EXPECT_NEAR(a.x, b.x, tolerance) << what;
    EXPECT_NEAR(a.y, b.y, tolerance) << what;
    EXPECT_NEAR(a.z, b.z, tolerance) << what;
}

}  // namespace Halvorn::Track::testing
