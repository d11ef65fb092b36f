#pragma once
// A world with helpers to place track pieces, for the track tests.

#include "track/Track.h"

#include "engine/transform.h"
#include "engine/world.h"

#include <gtest/gtest.h>

namespace trackTest {

using namespace engine;
using namespace Halvorn::Track;

class TrackTestWorld : public ::testing::Test {
public:
    Track* MakePiece(const std::string& name, const Vector3& end = {0, 0, 5}, const Quaternion& endRotation = Quat::identity,
                     CurveType type = CurveType::HermiteV2) {
        GameObject* g = world.CreateGameObject(name);
        auto* t = g->AddComponent<Track>();
        t->endTransform = SimpleTransform(end, endRotation);
        t->curveType = type;
        t->SetDirty(true);
        return t;
    }
    World world;
};

// Roll of a frame about its own forward axis, degrees, signed by the rotation that turns up into the frame's up.
inline float RollOf(const Quaternion& q) {
    Vector3 flatUp = Quat::Inverse(Quat::LookRotation(q * Vec3::forward, Vec3::up)) * (q * Vec3::up);
    return Vec3::SignedAngle(Vec3::up, flatUp, Vec3::forward);
}

}  // namespace trackTest
