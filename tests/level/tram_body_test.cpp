/*
 * Checks the moving parts of a tram: which body and passengers show, how the doors slide and
 * sound, how the wheels spin, and how a trigger volume sets the limits of a coupling. The tests on
 * LevelFixture write their preferences first, then load the level and let time run, reading
 * positions and sound counts at chosen moments. The WheelRot and CartPhysicChanger tests need no
 * level: they build a few objects in a bare engine::World and step it frame by frame, so that
 * turns and steps can be counted.
 */
#include "LevelFixture.h"

#include "engine/audio.h"
#include "engine/physics.h"
#include "engine/transform.h"
#include "menu/PrefKeys.h"
#include "tram/CartPhysicChanger.h"
#include "tram/WheelRot.h"

using namespace Halvorn::Track;
using namespace Halvorn::Track::testing;

TEST_F(LevelFixture, OnlyTheChosenTramAndItsPassengersShow) {
    const struct {
        int currentTram;
        const char *tram, *hiddenTram, *chars, *hiddenChars;
    } cases[] = {{0, "TramA", "TramB", "CharactersA", "CharactersB"},
                 {1, "TramB", "TramA", "CharactersB", "CharactersA"}};
    for (auto& c : cases) {
        // GoogleTest calls SetUp once per test; calling it again gives the second case a fresh
        // start.
        SetUp();
        engine::Preferences::SetInt(PrefKeys::CurrentTram, c.currentTram);
        // TramA is switched on in the description, so in the second case it can only be hidden
        // because the other tram was chosen.
        Load([](engine::Json& d) { Object(d, "TramA")["active"] = true; });
        EXPECT_TRUE(Find(c.tram));
        EXPECT_TRUE(Find(c.chars));
        EXPECT_FALSE(Find(c.hiddenTram));
        EXPECT_FALSE(Find(c.hiddenChars));
    }
}

TEST_F(LevelFixture, DoorsOpenAtCreationAndCloseAfterBoarding) {
    Load();
    engine::Transform* left = Find("DoorLeft")->transform();
    engine::Transform* right = Find("DoorRight")->transform();
    EXPECT_EQ(log->Count("open"), 2) << "each door opens when created";
    // The door travels 1.5 m in 0.5 s, so it is half way at 0.25 s. At 3 m/s the tolerance of 0.1
    // m allows for about two frames at 60 fps.
    Run(0.25);
    EXPECT_NEAR(left->localPosition().x, 0.75f, 0.1f) << "linear over 0.5 s (from the next frame)";
    // Now at 0.55 s, just past the end of the opening, so the position can be checked tightly.
    Run(0.3);
    EXPECT_NEAR(left->localPosition().x, 1.5f, 1e-4f);
    EXPECT_NEAR(right->localPosition().x, -1.5f, 1e-4f);
    EXPECT_NEAR(left->localPosition().z, 1.0f, 1e-6f) << "only local x moves";
    Run(1.5);  // 2 s: boarding over, doors close in 1 s
    // Now at about 2.55 s. Closing began at 2 s and takes 1 s, so x is near 1.5 * 0.45 = 0.675,
    // within 0.1 of the half-way mark.
    Run(0.5);
    EXPECT_NEAR(left->localPosition().x, 0.75f, 0.1f);
    // About 3.1 s in all, past the end of the closing at 3 s.
    Run(0.55);
    EXPECT_NEAR(left->localPosition().x, 0.0f, 1e-4f);
    EXPECT_NEAR(right->localPosition().x, 0.0f, 1e-4f);
    auto& audio = world.Get<engine::AudioSystem>();
    EXPECT_GE(audio.PlayCount("door_open"), 1);
    EXPECT_GE(audio.PlayCount("door_close"), 1);
}

TEST_F(LevelFixture, MutedLevelSoundsLeaveTheDoorsSilent) {
    engine::Preferences::SetInt(PrefKeys::MusicKey, 1);
    engine::Preferences::SetInt(PrefKeys::SoundKey, 0);
    Load();
    // Long enough for both the opening and the closing, so both sounds had their chance to play.
    Run(4);
    auto& audio = world.Get<engine::AudioSystem>();
    EXPECT_EQ(audio.PlayCount("door_open"), 0);
    EXPECT_EQ(audio.PlayCount("door_close"), 0);
    EXPECT_NEAR(Find("DoorLeft")->transform()->localPosition().x, 0.0f, 1e-4f) << "the doors still slide";
}

TEST(WheelRot, SpinsPerFrameWithTheSpeedClamped) {
    engine::World world;
    auto* wheel = world.CreateGameObject("wheel");
    auto* spin = world.CreateGameObject("spinner")->AddComponent<WheelRot>();
    spin->wheels = {wheel};
    // Far above the limit, to show that the component writes the clamped 0.4 back into its own
    // field.
    spin->wheelSpeed = 3.0f;
    // The expected angle counts one turn more than the calls of Frame: three calls give 4 x 20 =
    // 80 degrees. The next test counts the same way, with four calls and five turns.
    for (int i = 0; i < 3; ++i) world.Frame(1.0f / 60.0f);
    EXPECT_EQ(spin->wheelSpeed, 0.4f);
    EXPECT_EQ(spin->TotalSpeed, 20.0f);
    EXPECT_EQ(spin->baseNum, 4.0f);
    // 4 frames x 20 degrees about x.
    EXPECT_TRUE(engine::Quat::Approximately(wheel->transform()->rotation(), engine::Quat::Euler(80, 0, 0)));
}

// A bogie turned in a bend, or tilted on a slope, carries its wheels with it:
// each spins about its parent's x axis (its axle), whatever the parent's turn,
// also when the parent turns between frames.
TEST(WheelRot, TurnsAboutTheAxleOfItsTurnedParent) {
    const struct {
        const char* what;
        engine::Vector3 before, after;  // the parent's Euler angles for the first frames and the last
    } cases[] = {{"straight", {0, 0, 0}, {0, 0, 0}},
                 {"in a bend", {0, 35, 0}, {0, 35, 0}},
                 {"turning into a bend", {0, 0, 0}, {0, 50, 0}},
                 {"across the world", {0, 90, 0}, {0, 90, 0}},
                 {"on a slope in a bend", {-6, 120, 0}, {-6, 140, 2}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        engine::World world;
        auto* bogie = world.CreateGameObject("bogie");
        bogie->transform()->SetRotation(engine::Quat::Euler(c.before.x, c.before.y, c.before.z));
        auto* wheel = world.CreateGameObject("wheel");
        wheel->transform()->SetParent(bogie->transform());
        // Set off from the bogie's origin, as a real wheel is, so the parent's turn moves the
        // wheel as well as turning it.
        wheel->transform()->SetLocalPosition({0.9f, 0.45f, 1.2f});
        auto* spin = world.CreateGameObject("spinner")->AddComponent<WheelRot>();
        spin->wheels = {wheel};
        for (int i = 0; i < 3; ++i) world.Frame(1.0f / 60.0f);
        // Turned between two frames: a spin kept in world space would leave the wheel at the old
        // heading, and the cases where before and after differ would fail.
        bogie->transform()->SetRotation(engine::Quat::Euler(c.after.x, c.after.y, c.after.z));
        world.Frame(1.0f / 60.0f);

        const engine::Quaternion parent = bogie->transform()->rotation();
        const engine::Quaternion own = wheel->transform()->rotation();
        // Spinning about x leaves the x axis itself in place, so the two directions must agree at
        // any wheel angle; a spin about another axis would part them.
        const engine::Vector3 axle = own * engine::Vector3(1, 0, 0), bogieRight = parent * engine::Vector3(1, 0, 0);
        EXPECT_NEAR(engine::Vec3::Distance(axle, bogieRight), 0.0f, 1e-5f) << "the axle lies along the bogie's x";
        // 5 frames of 5 degrees, measured against the bogie.
        EXPECT_TRUE(engine::Quat::Approximately(engine::Quat::Inverse(parent) * own, engine::Quat::Euler(25, 0, 0)));
        EXPECT_TRUE(engine::Quat::Approximately(wheel->transform()->localRotation(), engine::Quat::Euler(25, 0, 0)));
    }
}

// The one value set on the zone, 1234, must reach both the force and the torque limit of the
// joint.
TEST(CartPhysicChanger, SetsBothLimitsOfAFixedJointNamedJoint) {
    engine::World world;
    auto* zone = world.CreateGameObject("cartPhysicChanger");
    auto* box = zone->AddComponent<engine::BoxCollider>();
    box->isTrigger = true;
    box->size = {4, 4, 4};
    zone->AddComponent<CartPhysicChanger>()->breakTorque = 1234;

    // Couplings held to the world inside the volume: the overlap begins at the first step.
    auto make = [&](const char* name, float x) {
        auto* g = world.CreateGameObject(name);
        g->transform()->SetPosition({x, 0, 0});
        g->AddComponent<engine::Rigidbody>()->useGravity = false;
        g->AddComponent<engine::BoxCollider>()->size = {0.2f, 0.2f, 0.2f};
        return g->AddComponent<engine::FixedJoint>();
    };
    // The volume reaches 2 m to each side of the origin, so both boxes lie inside it and the name
    // is what tells them apart.
    engine::FixedJoint* named = make("joint", 0);
    engine::FixedJoint* other = make("coupling", 0.5f);
    for (int i = 0; i < 5; ++i) world.Frame(0.02f);
    EXPECT_EQ(named->breakForce, 1234.0f);
    EXPECT_EQ(named->breakTorque, 1234.0f);
    // Infinity here means that the joint's limit was left alone.
    EXPECT_EQ(other->breakForce, INFINITY) << "only an object named \"joint\"";
}
