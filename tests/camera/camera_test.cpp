/*
 * Tests the camera behaviours by placing bare objects in a headless world, running a counted
 * number of frames and comparing positions, angles or fields with values worked out by hand. The
 * sums rest on the fixed step of 0.02 s: a damping of 5 closes 0.02 × 5 = 0.1 of the remaining gap
 * in each frame. A follow camera puts on its own starting preset in its first frame, so movement
 * tests run one frame before they choose another. The shake test seeds the world's random numbers,
 * so its run can be repeated.
 */
#include "CameraWorld.h"

#include "camera/CameraShake.h"
#include "camera/LookAtCam.h"
#include "camera/Noise.h"
#include "camera/PlayerCamera.h"
#include "camera/RotateArroundCam.h"
#include "camera/RotateObject.h"
#include "camera/SmoothFollow.h"

#include <cmath>

using namespace Halvorn::Track;
using namespace Halvorn::Track::testing;
using engine::Vector3;

namespace {

class Cameras : public CameraWorld {};

// Holds everything a preset may write, so a test can compare a whole row and also notice a field
// that should have been left alone. The tables fill it by position, so its order must match
// theirs.
struct Fields {
    float distance, height, damping, rotationDamping, wantedRotation;
    bool smoothRotation, followBehind;
};

// The values are listed in the order in which Fields declares them. Swapping two floats here would
// compile and compare the wrong fields.
Fields Of(const SmoothFollow& f) {
    return {f.distance, f.height, f.damping, f.rotationDamping, f.wantedRotation, f.smoothRotation, f.followBehind};
}

// Exact comparison is right here because a preset assigns plain values and calculates nothing.
void ExpectFields(const Fields& got, const Fields& want, const std::string& what) {
    EXPECT_EQ(got.distance, want.distance) << what;
    EXPECT_EQ(got.height, want.height) << what;
    EXPECT_EQ(got.damping, want.damping) << what;
    EXPECT_EQ(got.rotationDamping, want.rotationDamping) << what;
    EXPECT_EQ(got.wantedRotation, want.wantedRotation) << what;
    EXPECT_EQ(got.smoothRotation, want.smoothRotation) << what;
    EXPECT_EQ(got.followBehind, want.followBehind) << what;
}

// Yaw of a forward vector in degrees, 0 along +z, 90 along +x.
float Yaw(const Vector3& forward) { return std::atan2(forward.x, forward.z) * 180.0f / engine::Scalar::PI; }

}  // namespace

TEST_F(Cameras, EveryFollowPresetSetsItsRowAndOnlyTheDefaultsResetTheSides) {
    // The scene had both flags off, so a row that leaves them shows false.
    const struct {
        const char* name;
        Fields want;
    } rows[] = {
        {"cam45", {12, 7, 5, 5, 45, false, false}},   {"cam90", {12, 7, 5, 5, 90, false, false}},
        {"cam135", {12, 7, 2, 5, 135, false, false}}, {"cam180", {12, 7, 2, 5, 180, false, false}},
        {"cam225", {12, 7, 2, 5, 225, false, false}}, {"cam270", {12, 7, 2, 5, 270, false, false}},
        {"cam315", {12, 7, 2, 5, 315, false, false}}, {"cam380", {12, 7, 2, 5, 380, false, false}},
        {"defaultCam", {12, 2, 5, 10, 0, true, true}}, {"default", {12, 2, 5, 10, -90, true, true}},
    };
    for (const auto& row : rows) {
        auto* f = Make("Cam")->AddComponent<SmoothFollow>();
        f->smoothRotation = f->followBehind = false;
        // No frame is run in this test, so the preset the camera starts on cannot overwrite the
        // row being checked.
        f->SwitchCamera(row.name);
        ExpectFields(Of(*f), row.want, row.name);
    }
}

TEST_F(Cameras, UnknownPresetNamesChangeNothing) {
    auto* f = Make("Cam")->AddComponent<SmoothFollow>();
    // A distance of 4 and a cleared flag match no default row, so falling back to a default preset
    // would be noticed.
    f->distance = 4;
    f->followBehind = false;
    const Fields before = Of(*f);
    // Names must match exactly, including case and spaces. The crash view is not reachable by name
    // either; it has its own method, CrashCam.
    for (const char* name : {"cam360", "Default", "", "cam 45", "crash"}) {
        f->SwitchCamera(name);
        ExpectFields(Of(*f), before, name);
    }
}

TEST_F(Cameras, CrashPresetIsCloseLowAndSlow) {
    auto* f = Make("Cam")->AddComponent<SmoothFollow>();
    // Both flags start off, so finding them on shows that CrashCam sets them itself.
    f->smoothRotation = f->followBehind = false;
    f->CrashCam();
    ExpectFields(Of(*f), {2.5f, 1.2f, 0.1f, 0.1f, -30, true, true}, "crash");
}

TEST_F(Cameras, FollowCameraStartsOnItsPresetAndSettlesBehindOrInFrontOfTheTarget) {
    for (bool behind : {true, false}) {
        engine::GameObject* pivot = Make("Pivot", {5, 0, 20});
        auto* f = Make("Cam", {-30, 15, -40})->AddComponent<SmoothFollow>();
        f->target = pivot->transform();
        // The first frame applies cam315 and would overwrite a rotation chosen earlier, so the
        // test sets its own values after it.
        Frames(1);
        EXPECT_EQ(f->wantedRotation, 315) << "the camera starts on cam315";
        EXPECT_EQ(SmoothFollow::_instance, f);
        // Yaw 0 wanted: the pivot keeps facing +z and the wanted point stays put.
        f->wantedRotation = 0;
        pivot->transform()->SetRotation(engine::Quat::Euler(0, 0, 0));
        f->followBehind = behind;
        // With the damping of 2 from cam315 each frame closes 0.04 of the gap, and 0.96 to the
        // power of 400 leaves less than a ten-millionth of it.
        Frames(400);
        // The height is 7 and the distance 12, so from the pivot at z 20 the camera settles at z 8
        // behind it or at z 32 in front.
        Vector3 wanted = pivot->transform()->position() + Vector3{0, f->height, behind ? -f->distance : f->distance};
        ExpectNear(f->transform()->position(), wanted, 0.01f, behind ? "behind" : "in front");
        Vector3 toTarget = engine::Vec3::Normalized(pivot->transform()->position() - f->transform()->position());
        ExpectNear(f->transform()->forward(), toTarget, 0.01f, "looks at the target");
        // The pair is removed before the second pass, where _instance has to be the new camera.
        world.Destroy(pivot);
        world.Destroy(f->gameObject());
        Frames(1);
    }
}

TEST_F(Cameras, FollowDampingClosesTheGapStepByStep) {
    engine::GameObject* pivot = Make("Pivot");
    auto* f = Make("Cam", {0, 7, -100})->AddComponent<SmoothFollow>();
    f->target = pivot->transform();
    Frames(1);
    f->SwitchCamera("defaultCam");  // yaw 0: nothing turns
    // The preset stands 12 behind and 2 above a pivot at the origin. The gap is measured only now,
    // after the first frame has already moved the camera.
    float last = engine::Vec3::Distance(f->transform()->position(), {0, 2, -12});
    for (int i = 0; i < 5; ++i) {
        Frames(1);
        float now = engine::Vec3::Distance(f->transform()->position(), {0, 2, -12});
        // Each step closes Δ × damping = 0.1 of the gap.
        EXPECT_NEAR(now, last * 0.9f, last * 0.01f) << i;
        last = now;
    }
}

TEST_F(Cameras, WantedRotationTurnsThePivotAndChoosesTheSide) {
    engine::GameObject* pivot = Make("Pivot");
    auto* f = Make("Cam", {0, 7, -12})->AddComponent<SmoothFollow>();
    f->target = pivot->transform();
    Frames(1);
    f->SwitchCamera("cam90");
    Frames(600);
    // The camera turns the target object itself and then stands behind it, so whatever serves as
    // the target will have its rotation changed.
    EXPECT_NEAR(Yaw(pivot->transform()->forward()), 90, 0.5f);
    // Behind a pivot that faces +x is the -x side.
    ExpectNear(f->transform()->position(), {-12, 7, 0}, 0.1f);
}

TEST_F(Cameras, SlidingCameraKeepsItsXAndYAndFollowsThePlayerAlongZ) {
    engine::GameObject* player = Make("Player", {3, 0, 50});
    auto* still = Make("Still", {1, 4, 0})->AddComponent<PlayerCamera>();
    still->Player = player;
    still->isFront = still->isBack = false;
    still->damping = 5;
    // This one keeps the default flags, and those take the front step. It ends level with the
    // player at z 50 but keeps its own x of 1 and height of 4, not the player's 3 and 0.
    auto* front = Make("Front", {1, 4, 0})->AddComponent<PlayerCamera>();
    front->Player = player;
    front->damping = 5;
    Frames(300);
    // The tolerance of 0 means the camera may not drift at all.
    ExpectNear(still->transform()->position(), {1, 4, 0}, 0, "no flag: nothing moves");
    ExpectNear(front->transform()->position(), {1, 4, 50}, 0.01f, "front");
}

TEST_F(Cameras, BackStepStandsBehindAndFrontStepRunsLastWithBothFlags) {
    engine::GameObject* player = Make("Player", {0, 0, 50});
    auto* back = Make("Back", {2, 4, 0})->AddComponent<PlayerCamera>();
    back->Player = player;
    back->isFront = false;
    back->isBack = true;
    // Behind means a smaller z: 50 - 6 = 44.
    back->distance = 6;
    back->damping = 5;
    Frames(300);
    ExpectNear(back->transform()->position(), {2, 4, 44}, 0.01f, "back");
    // The rotation is blended from the player's by k = Δ × damping = 0.1 each
    // frame, towards a roll tilted by `distance` degrees: 0.1 × -6.
    EXPECT_NEAR(back->transform()->eulerAngles().z, 360 - 0.6f, 0.01f);

    // Both flags: each frame pulls 0.1 towards 44, then 0.1 towards 50. With the
    // front step last z settles at 8.96 / 0.19; the other order would give 46.84.
    back->isFront = true;
    Frames(300);
    // One frame turns z into 0.9 × (0.9z + 4.4) + 5 = 0.81z + 8.96. That stands still at about
    // 47.16, between the two goals and nearer the one pulled towards last.
    EXPECT_NEAR(back->transform()->position().z, 8.96f / 0.19f, 0.01f);
}

TEST_F(Cameras, ShakeStaysWithinItsRadiiAndRestsWithoutThem) {
    world.random().InitState(7);
    auto* shake = Make("Cam", {10, 5, -3})->AddComponent<CameraShake>();
    const Vector3 rest{10, 5, -3};
    float farthest = 0, nearest = 1e9f;
    for (int i = 0; i < 2000; ++i) {
        Frames(1);
        Vector3 off = shake->transform()->position() - rest;
        // The shake moves the camera in x and y only, so its depth must match the start exactly.
        EXPECT_EQ(off.z, 0.0f);
        // The large and the small movement can add up, so each axis is bounded by the sum of both
        // radii. The extra 1e-4 only allows for rounding.
        ASSERT_LE(std::abs(off.x), shake->bigRadius + shake->smallRadius + 1e-4f) << i;
        ASSERT_LE(std::abs(off.y), shake->bigRadius + shake->smallRadius + 1e-4f) << i;
        farthest = std::max(farthest, engine::Vec3::Magnitude(off));
        nearest = std::min(nearest, engine::Vec3::Magnitude(off));
    }
    // A camera that never moved would pass the bounds above, so the test also asks for a real
    // excursion.
    EXPECT_GT(farthest, 1.0f) << "it does shake";
    EXPECT_EQ(shake->initPos, rest);

    auto* calm = Make("Calm", {1, 2, 3})->AddComponent<CameraShake>();
    calm->bigRadius = calm->smallRadius = 0;
    // Moving it has no lasting effect: it shakes around where it started.
    Frames(1);
    // The position is written afresh from initPos, which was taken at the start. With both radii
    // at 0 the camera therefore returns exactly to (1, 2, 3), and moving a shaking camera from
    // outside does not last.
    calm->transform()->SetPosition({50, 50, 50});
    Frames(100);
    EXPECT_EQ(calm->transform()->position(), Vector3(1, 2, 3));
}

TEST(NoiseTest, SmoothValuesWithinRangeFromItsSeed) {
    Noise n({0.3f, 0.7f}, 2.0f);
    float last = 0;
    for (int i = 0; i < 5000; ++i) {
        float v = n.Advance(0.01f);
        ASSERT_GE(v, -1.0f);
        ASSERT_LE(v, 1.0f);
        // The first value has no earlier one to be compared with.
        if (i > 0) {
            ASSERT_LT(std::abs(v - last), 0.1f) << "a step of 0.02 in the field moves the value a little";
        }
        last = v;
    }
    // Each call moves both coordinates by time × frequency, here 0.01 × 2 = 0.02, so 5000 calls
    // add 100. The tolerance covers the rounding of that many additions.
    EXPECT_NEAR(n.seed.x, 0.3f + 100.0f, 1e-2f);
    EXPECT_NEAR(n.seed.y, 0.7f + 100.0f, 1e-2f);
    // Integer lattice points are where the field crosses its middle.
    EXPECT_FLOAT_EQ(Noise::Perlin(3, 4), 0.5f);
    // The two generators are advanced in turn, so equal values also show that each keeps its own
    // place in the field.
    Noise a({0.5f, 0.5f}, 1.0f), b({0.5f, 0.5f}, 1.0f);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(a.Advance(0.1f), b.Advance(0.1f));
}

TEST_F(Cameras, OrbitKeepsItsDistanceAndTurnsAboutTheVertical) {
    engine::GameObject* target = Make("Target", {5, 1, 5});
    auto* orbit = Make("Cam", {15, 4, 5})->AddComponent<RotateArroundCam>();
    orbit->target = target->transform();
    orbit->speed = 45;
    Frames(100);  // 2 s: 90 degrees
    // The camera starts 10 along x from the target and 3 above it. 45 degrees a second for 2 s
    // carries the 10 over to -z, giving z 5 - 10 = -5, while the height of 4 is kept.
    ExpectNear(orbit->transform()->position(), {5, 4, -5}, 1e-3f);
}

TEST_F(Cameras, LookAtFollowsTheTramModelAndHasNoTargetWithoutOne) {
    auto* lost = Make("Lost")->AddComponent<LookAtCam>();
    // Frames run without a tagged object, so the behaviour has to cope with an empty target.
    Frames(2);
    EXPECT_EQ(lost->target.get(), nullptr);
    world.Destroy(lost->gameObject());

    engine::GameObject* tram = Make("Tram", {0, 0, 10});
    // The target is found by this tag and not by name, and it is looked for when the camera
    // starts. The tag must therefore be set before the camera's first frame.
    tram->tag = "tramModel";
    auto* look = Make("Cam", {10, 5, 0})->AddComponent<LookAtCam>();
    Frames(1);
    ASSERT_EQ(look->target.get(), tram->transform());
    for (Vector3 p : {Vector3{-20, 0, 3}, Vector3{0, 8, -6}}) {
        tram->transform()->SetPosition(p);
        // One frame is enough because the view turns straight to the target with no damping.
        Frames(1);
        ExpectNear(look->transform()->forward(), engine::Vec3::Normalized(p - look->transform()->position()), 1e-4f);
    }
}

TEST_F(Cameras, SpinTurnsAboutTheObjectsOwnUpAxis) {
    engine::GameObject* g = Make("Tram");
    // With the object rolled over, a spin about the world's vertical would swing its up axis away,
    // while a spin about its own leaves it in place.
    g->transform()->SetRotation(engine::Quat::Euler(0, 0, 90));  // own up is world -x
    auto* spin = g->AddComponent<RotateObject>();
    EXPECT_EQ(spin->speed, 10);
    Frames(50);  // 1 s
    ExpectNear(g->transform()->up(), {-1, 0, 0}, 1e-4f, "the own up axis stays");
    // The default speed of 10 degrees a second over 1 s gives 10 degrees.
    EXPECT_NEAR(engine::Vec3::Angle(g->transform()->forward(), {0, 0, 1}), 10, 0.01f);
}
