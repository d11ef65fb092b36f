#include "CartTestWorld.h"

#include "engine/log.h"

#include <cmath>

using namespace trackTest;

namespace {

using CollisionIgnoreTest = CartTestWorld;
using CartTest = CartTestWorld;

SimpleTransform Straight(float length) { return SimpleTransform({0, 0, length}, Quat::identity); }

// At arc position z of a straight piece that starts at the origin facing +z.
SimpleTransform AtZ(float z) { return SimpleTransform({0, 0, z}, Quat::identity); }

bool Ignores(Track* piece, Collider* c) { return Physics::GetIgnoreCollision(piece->GetComponent<MeshCollider>(), c); }

}  // namespace

TEST_F(CollisionIgnoreTest, EveryPieceCollidesThroughItsOwnMeshColliderHoldingTheGeneratedMesh) {
    Track* piece = MakeRailPiece("Piece");
    auto colliders = piece->GetComponents<MeshCollider>();
    ASSERT_EQ(colliders.size(), 1u);
    EXPECT_EQ(colliders[0]->sharedMesh(), piece->generatedMesh);
    EXPECT_FALSE(piece->generatedMesh->vertices().empty());
    piece->SetDirty(true);
    world.Frame(kStep);  // the rebuild keeps the one collider
    EXPECT_EQ(piece->GetComponents<MeshCollider>().size(), 1u);
    // A ray down onto a rail hits the piece's collider.
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast({RailArt::Gauge / 2 + RailArt::RailWidth / 2, 2, 2.5f}, Vec3::down, hit));
    EXPECT_EQ(hit.collider, colliders[0]);
}

TEST_F(CollisionIgnoreTest, ACartColliderIsIgnoredByItsPieceAndBothNeighboursOnly) {
    auto line = MakeLine({Straight(5), Straight(5), Straight(5), Straight(5)}, true);
    GameObject* cart = world.CreateGameObject("Cart1");
    auto* box = cart->AddComponent<BoxCollider>();
    line[1]->IgnoreCollisionsWith(box);
    const bool expected[] = {true, true, true, false};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(Ignores(line[i], box), expected[i]) << "piece " << i;

    line[1]->ResumeCollisionsWith(box);
    // The neighbours refreshed while the collider was still listed, so they keep ignoring it.
    const bool afterResume[] = {true, false, true, false};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(Ignores(line[i], box), afterResume[i]) << "piece " << i;
    EXPECT_TRUE(line[1]->ignoredColliders.empty());
}

TEST_F(CollisionIgnoreTest, SkippedPairsAreAppliedOnceTheColliderGetsAMesh) {
    Track* bare = MakePiece("Bare");  // no rail art: an empty mesh
    bare->UpdatePath();
    GameObject* cart = world.CreateGameObject("Cart1");
    auto* box = cart->AddComponent<BoxCollider>();
    auto* meshless = cart->AddComponent<MeshCollider>();
    auto* disabled = cart->AddComponent<SphereCollider>();
    disabled->SetEnabled(false);
    for (Collider* c : std::initializer_list<Collider*>{box, meshless, disabled}) bare->IgnoreCollisionsWith(c);
    EXPECT_FALSE(Ignores(bare, box));

    bare->railMesh = RailArt::RailProfile();
    bare->UpdatePath();
    EXPECT_TRUE(Ignores(bare, box));
    EXPECT_FALSE(Ignores(bare, meshless));   // a mesh collider without a mesh is skipped
    EXPECT_FALSE(Ignores(bare, disabled));   // so is a disabled collider
    EXPECT_EQ(bare->ignoredColliders.size(), 3u);
}

TEST_F(CollisionIgnoreTest, ADestroyedCartLeavesNoEntryBehind) {
    auto line = MakeLine({Straight(5), Straight(5)}, true);
    GameObject* cart = world.CreateGameObject("Cart1");
    auto* box = cart->AddComponent<BoxCollider>();
    line[0]->IgnoreCollisionsWith(box);
    world.Destroy(cart);
    world.Frame(kStep);
    ASSERT_EQ(line[0]->ignoredColliders.size(), 1u);
    EXPECT_EQ(line[0]->ignoredColliders[0].get(), nullptr);
    line[0]->RefreshIgnoredColliders();  // must not touch the freed collider
    GameObject* other = world.CreateGameObject("Cart2");
    auto* box2 = other->AddComponent<BoxCollider>();
    line[0]->IgnoreCollisionsWith(box2);
    line[0]->ResumeCollisionsWith(box2);
    EXPECT_TRUE(line[0]->ignoredColliders.empty());
}

TEST_F(CollisionIgnoreTest, ACartRidingALineNeverTouchesTheRails) {
    auto line = MakeLine({Straight(4), Straight(4), Straight(4), Straight(4)}, true);
    for (Track* t : line) SetDrive(t, 6, 500);
    TrackCart* cart = MakeCart(line[0], AtZ(1), 10);
    auto* box = cart->GetComponent<BoxCollider>();
    std::vector<Track*> ridden;
    for (int i = 0; i < 150 && cart->CurrentTrack() != line[3]; ++i) {
        Steps(1);
        Track* now = cart->CurrentTrack();
        ASSERT_NE(now, nullptr);
        if (ridden.empty() || ridden.back() != now) ridden.push_back(now);
        for (Track* t : {now, now->PrevTrack(), now->NextTrack()})
            if (t) {
                EXPECT_TRUE(Ignores(t, box)) << t->name() << " while on " << now->name();
            }
    }
    EXPECT_EQ(ridden, (std::vector<Track*>{line[0], line[1], line[2], line[3]}));
    EXPECT_TRUE(contacts->collisions.empty()) << contacts->collisions.front();
    // Each piece lists the cart's collider only while the cart is on it.
    EXPECT_TRUE(line[0]->ignoredColliders.empty());
    EXPECT_EQ(line[3]->ignoredColliders.size(), 1u);
}

TEST_F(CartTest, StartingOnAPieceLeavesAndEntersItAndSettingItAgainDoesTheSame) {
    Track* piece = MakePiece("Piece");
    std::vector<std::string> events;
    piece->onCartEnter.AddListener([&](TrackCart* c) { events.push_back("enter:" + c->name()); });
    piece->onCartLeave.AddListener([&](TrackCart* c) { events.push_back("leave:" + c->name()); });
    TrackCart* cart = MakeCart(piece, AtZ(1));
    Steps(1);
    EXPECT_EQ(events, (std::vector<std::string>{"leave:Cart1", "enter:Cart1"}));
    // One joint on the cart holds it on fixed track: to the world.
    ASSERT_TRUE(cart->trackJoint);
    EXPECT_EQ(cart->trackJoint->gameObject(), cart->gameObject());
    EXPECT_EQ(cart->trackJoint->connectedBody(), nullptr);

    events.clear();
    cart->SetCurrentTrack(piece);
    EXPECT_EQ(events, (std::vector<std::string>{"leave:Cart1", "enter:Cart1"}));
    EXPECT_EQ(piece->ignoredColliders.size(), 1u);
    EXPECT_EQ(cart->CurrentTrack(), piece);
}

TEST_F(CartTest, AProbeBeforeThePieceRollsToThePreviousOneInTheSameStepAndOnlyOnce) {
    // A short middle piece: the probe lands before its start too, and is clamped there.
    auto line = MakeLine({Straight(5), Straight(0.05f), Straight(5)});
    TrackCart* cart = MakeCart(line[2], SimpleTransform(line[2]->transform()->position() + Vector3(0, 0, 0.05f),
                                                         Quat::identity),
                               1, false);
    Steps(1);  // Start and the track joint
    ASSERT_EQ(cart->CurrentTrack(), line[2]);
    Body(cart)->SetVelocity({0, 0, -10});  // 0.2 ahead: before piece 2 and before piece 1
    Steps(1);
    EXPECT_EQ(cart->CurrentTrack(), line[1]);
    ASSERT_TRUE(cart->LastTangent());
    EXPECT_TRUE(Vec3::Approximately(cart->LastTangent()->position, line[1]->transform()->position(), 1e-4f));
    Steps(1);
    EXPECT_EQ(cart->CurrentTrack(), line[0]);
}

TEST_F(CartTest, FallOffTrackLeavesTheRailsClearingDistanceBeyondTheEndAndFalls) {
    Track* piece = MakePiece("Piece");
    TrackCart* cart = MakeCart(piece, AtZ(4));
    Steps(1);
    Body(cart)->SetVelocity({0, 0, 2});
    float leftAt = -1;
    for (int i = 0; i < 100 && leftAt < 0; ++i) {
        Steps(1);
        const Vector3 p = Body(cart)->position();
        if (!cart->CurrentTrack()) leftAt = p.z;
        else EXPECT_LT(std::fabs(p.y), 0.01f) << "still held on the rails at z " << p.z;
    }
    // The check uses the position before the step's motion (2 m/s: 0.04 per step).
    EXPECT_GE(leftAt, 5.5f);
    EXPECT_LT(leftAt, 5.5f + 0.09f);
    EXPECT_FALSE(cart->trackJoint);
    EXPECT_TRUE(cart->GetComponents<ConfigurableJoint>().empty());
    Steps(25);
    EXPECT_LT(Body(cart)->position().y, -0.5f);
    EXPECT_EQ(cart->CurrentTrack(), nullptr);
}

TEST_F(CartTest, ACartOnAPieceThatRidesABodyMovesWithItAndTheBodyCarriesItsWeight) {
    // A platform without gravity, nine times the cart's mass, with the piece on it.
    GameObject* platformObject = world.CreateGameObject("Platform");
    Rigidbody* platform = platformObject->AddComponent<Rigidbody>();
    platform->mass = 9;
    platform->useGravity = false;
    Track* piece = MakePiece("Piece");
    piece->transform()->SetParent(platformObject->transform(), false);
    TrackCart* cart = MakeCart(piece, AtZ(2));
    Steps(1);
    ASSERT_TRUE(cart->trackJoint);
    EXPECT_EQ(cart->trackJoint->connectedBody(), platform);
    platform->SetVelocity({2, 0, 0});

    Steps(50);  // one second
    // Held on the rails where the platform has taken them: across the piece and level with it.
    const Vector3 local = platformObject->transform()->InverseTransformPoint(Body(cart)->position());
    EXPECT_NEAR(local.x, 0, 0.02f);
    EXPECT_NEAR(local.y, 0, 0.02f);
    EXPECT_NEAR(Body(cart)->velocity().x, platform->velocity().x, 0.05f);
    // One kilogram's weight on ten, through the joint: both sink at g / 10.
    EXPECT_NEAR(platform->velocity().y, -0.981f, 0.05f);
    EXPECT_NEAR(Body(cart)->velocity().y, -0.981f, 0.05f);
}

TEST_F(CartTest, DisablingACartTakesAwayEveryJointItHeldAndItFalls) {
    Track* piece = MakePiece("Piece");
    SetBrakes(piece, 0, 100);
    TrackCart* cart = MakeCart(piece, AtZ(2));
    Steps(3);
    ASSERT_TRUE(cart->trackJoint);
    ASSERT_TRUE(cart->brakeJoint);  // standing with brakes to 0: held
    cart->SetEnabled(false);
    EXPECT_FALSE(cart->trackJoint);
    EXPECT_FALSE(cart->brakeJoint);
    Steps(25);
    EXPECT_TRUE(cart->GetComponents<Joint>().empty());
    EXPECT_LT(Body(cart)->position().y, -0.5f);
}

TEST_F(CartTest, ContinueStraightSlidesOnAlongTheEndTangentWithoutLeaving) {
    Track* piece = MakePiece("Bend", {2, 0, 5}, Quat::Euler(0, 30, 0));
    piece->outOfTrack = EndOfLineBehavior::ContinueStraight;
    const SimpleTransform end = piece->TrackAbsoluteEnd();
    TrackCart* cart = MakeCart(piece, end * SimpleTransform({0, 0, -0.2f}, Quat::identity));
    Steps(1);
    Body(cart)->SetVelocity(end.forward() * 3.0f);
    Steps(100);  // 2 s: 6 m past the end
    ASSERT_EQ(cart->CurrentTrack(), piece);
    const Vector3 offset = Body(cart)->position() - end.position;
    const float along = Vec3::Dot(offset, end.forward());
    EXPECT_GT(along, 5.0f);
    EXPECT_LT(Vec3::Magnitude(offset - end.forward() * along), 0.02f);
}

TEST_F(CartTest, EndStopStopsACartClearingDistanceShortOfTheEnd) {
    // The second cart sits backwards: it faces the start and rolls backwards into the end.
    const bool reversed[] = {false, true};
    std::vector<TrackCart*> carts;
    for (size_t i = 0; i < std::size(reversed); ++i) {
        const float x = 10.0f * float(i);
        Track* piece = MakePiece("Siding" + std::to_string(i));
        piece->transform()->SetPosition({x, 0, 0});
        piece->outOfTrack = EndOfLineBehavior::EndStop;
        carts.push_back(MakeCart(piece, SimpleTransform({x, 0, 3}, Quat::Euler(0, reversed[i] ? 180 : 0, 0)), 1, false));
        carts.back()->cartReversed = reversed[i];
    }
    Steps(1);
    for (TrackCart* cart : carts) Body(cart)->SetVelocity({0, 0, 2});
    std::vector<float> furthest(carts.size(), 0.0f);
    for (int step = 0; step < 60; ++step) {
        Steps(1);
        for (size_t i = 0; i < carts.size(); ++i) furthest[i] = std::max(furthest[i], Body(carts[i])->position().z);
    }
    for (size_t i = 0; i < carts.size(); ++i) {
        SCOPED_TRACE(reversed[i] ? "reversed" : "forward");
        EXPECT_LT(furthest[i], 4.5f + 0.005f);
        EXPECT_GT(Body(carts[i])->position().z, 4.45f);
        EXPECT_LT(std::fabs(Body(carts[i])->velocity().z), 0.01f);
    }
}

TEST_F(CartTest, EndStopExistsOnlyWhileTheCartMovesTowardsTheEndNearIt) {
    Track* piece = MakePiece("Siding");
    piece->outOfTrack = EndOfLineBehavior::EndStop;
    TrackCart* cart = MakeCart(piece, AtZ(3), 1, false);
    struct Case {
        float z, speed;
        bool stop;
    } cases[] = {
        {3.8f, 0.5f, false},   // 1.2 from the end: too far
        {4.2f, 0.5f, true},    // near, towards the end
        {4.2f, -0.5f, false},  // near, away from it
        {4.2f, 0.5f, true},    // towards it again: built again
        {0.4f, -0.5f, true},   // near the open start, towards it
        {0.4f, 0.5f, false},   // near the start, away from it
    };
    for (const Case& c : cases) {
        cart->transform()->SetPosition({0, 0, c.z});
        Body(cart)->SetVelocity({0, 0, c.speed});
        Steps(1);  // the teleport takes effect in this step
        Body(cart)->SetVelocity({0, 0, c.speed});
        Steps(1);
        EXPECT_EQ(static_cast<bool>(cart->endJoint), c.stop) << "speed " << c.speed << " at z " << c.z;
    }
    // A standing cart (forward speed exactly 0) has no stop either.
    cart->transform()->SetPosition({0, 0, 4.2f});
    Body(cart)->SetVelocity({0, 0, 0.5f});
    Steps(2);
    ASSERT_TRUE(cart->endJoint);
    cart->UpdateEndStop(*cart->LastTangent(), 0.0f);
    EXPECT_FALSE(cart->endJoint);
}

TEST_F(CartTest, BrakesStopASlowCartWithinAStepAndHoldItWithTheBrakeJoint) {
    Track* piece = MakePiece("Piece", {0, 0, 20});
    SetBrakes(piece, 0, 10);
    TrackCart* cart = MakeCart(piece, AtZ(5), 1, false);
    Steps(1);
    Body(cart)->SetVelocity({0, 0, 0.1f});  // prorated: 0.1 x 1 / 0.02 = 5, within the limit of 10
    Steps(1);
    EXPECT_LT(std::fabs(Body(cart)->velocity().z), 1e-3f);
    ASSERT_TRUE(cart->brakeJoint);
    EXPECT_FLOAT_EQ(cart->brakeJoint->breakForce, 10.0f);
    const Vector3 held = Body(cart)->position();
    Steps(50);
    EXPECT_TRUE(Vec3::Approximately(Body(cart)->position(), held, 1e-3f));
    EXPECT_TRUE(cart->brakeJoint);
}

TEST_F(CartTest, APushAboveMaxForceBreaksTheBrakeJointAndTheBrakesRestForTwoSteps) {
    Track* piece = MakePiece("Piece", {0, 0, 20});
    SetBrakes(piece, 0, 10);
    TrackCart* cart = MakeCart(piece, AtZ(5), 1, false);
    Steps(3);
    ASSERT_TRUE(cart->brakeJoint);
    Body(cart)->AddForce({0, 0, 100});
    Steps(1);
    EXPECT_FALSE(cart->brakeJoint);
    EXPECT_EQ(cart->brakesCooldown, 2);

    // From 1 m/s: two steps without braking, then the full 10 N (0.2 m/s per step).
    Body(cart)->SetVelocity({0, 0, 1});
    const float expected[] = {1.0f, 1.0f, 0.8f, 0.6f};
    for (float speed : expected) {
        Steps(1);
        EXPECT_NEAR(Body(cart)->velocity().z, speed, 2e-3f) << "cool-down " << cart->brakesCooldown;
        EXPECT_FALSE(cart->brakeJoint);
    }
}

TEST_F(CartTest, DriveActsOnlyInTheDirectionsItIsSetFor) {
    struct Case {
        ActDirection direction;
        float before, after;  // speed along the piece, one step apart; 10 N on 1 kg is 0.2 m/s per step
    } cases[] = {
        {ActDirection::Forward, 1, 1.2f},  {ActDirection::Forward, -1, -1},     {ActDirection::Forward, 0, 0.2f},
        {ActDirection::Backward, 1, 1},    {ActDirection::Backward, -1, -1.2f}, {ActDirection::Backward, 0, -0.2f},
        {ActDirection::Both, 1, 1.2f},     {ActDirection::Both, -1, -1.2f},     {ActDirection::Both, 0, 0.2f},
    };
    std::vector<TrackCart*> carts;
    for (size_t i = 0; i < std::size(cases); ++i) {
        Track* piece = MakePiece("Piece" + std::to_string(i), {0, 0, 20});
        piece->transform()->SetPosition({10.0f * float(i), 0, 0});
        SetDrive(piece, 5, 10, cases[i].direction);
        carts.push_back(MakeCart(piece, SimpleTransform({10.0f * float(i), 0, 5}, Quat::identity), 1, false));
    }
    Steps(1);
    for (size_t i = 0; i < carts.size(); ++i) Body(carts[i])->SetVelocity({0, 0, cases[i].before});
    Steps(1);
    for (size_t i = 0; i < carts.size(); ++i)
        EXPECT_NEAR(Body(carts[i])->velocity().z, cases[i].after, 2e-3f)
            << "direction " << int(cases[i].direction) << " from " << cases[i].before;
}

TEST_F(CartTest, AStartToStartJoinFlipsCartReversedAndTheDriveKeepsPushingTheCartForward) {
    // Both pieces start at the origin; the second runs towards -z.
    Track* a = MakePiece("A", {0, 0, 10});
    Track* b = MakePiece("B", {0, 0, 10});
    b->transform()->SetRotation(Quat::Euler(0, 180, 0));
    a->SetPrevTrack(b);
    b->SetPrevTrack(a);
    for (Track* t : {a, b}) SetDrive(t, 4, 2);
    // Sitting backwards on A, facing -z, and rolling that way.
    TrackCart* cart = MakeCart(a, SimpleTransform({0, 0, 3}, Quat::Euler(0, 180, 0)), 1, false);
    cart->cartReversed = true;
    Steps(1);
    Body(cart)->SetVelocity({0, 0, -2});
    float lastOwnSpeed = OwnForwardSpeed(cart);
    for (int i = 0; i < 150 && Body(cart)->position().z > -4; ++i) {
        Steps(1);
        const float own = OwnForwardSpeed(cart);
        EXPECT_GT(own, lastOwnSpeed - 1e-4f) << "at z " << Body(cart)->position().z;
        lastOwnSpeed = own;
    }
    EXPECT_EQ(cart->CurrentTrack(), b);
    EXPECT_FALSE(cart->cartReversed);
    EXPECT_LT(Body(cart)->position().z, -4);
    EXPECT_GT(lastOwnSpeed, 2.5f);
    // The rail frame faces the way the cart does, so the cart was not turned round.
    EXPECT_LT(Quat::Angle(cart->LastTangent()->rotation, Quat::Euler(0, 180, 0)), 0.5f);
}

TEST_F(CartTest, ACartDrivesALineWithACurveUpToTheTargetAndBrakesToAHold) {
    auto line = MakeLine({Straight(10), SimpleTransform({4, 0, 9}, Quat::Euler(0, 45, 0)), Straight(10)}, true);
    for (Track* t : line) {
        SetDrive(t, 5, 2000);
        SetBrakes(t, 5, 3000);
    }
    TrackCart* cart = MakeCart(line[0], AtZ(1), 100);
    float worstOffRail = 0, curveSpeedLow = 1e9f, curveSpeedHigh = 0;
    for (int i = 0; i < 300 && cart->CurrentTrack() != line[2]; ++i) {
        Steps(1);
        ASSERT_NE(cart->CurrentTrack(), nullptr);
        const Vector3 p = Body(cart)->position();
        const float off = Vec3::Distance(p, cart->CurrentTrack()->NearestPointAbsolute(p).position);
        worstOffRail = std::max(worstOffRail, off);
        if (cart->CurrentTrack() == line[1]) {
            const float speed = Vec3::Magnitude(Body(cart)->velocity());
            curveSpeedLow = std::min(curveSpeedLow, speed);
            curveSpeedHigh = std::max(curveSpeedHigh, speed);
        }
    }
    ASSERT_EQ(cart->CurrentTrack(), line[2]);
    EXPECT_LT(worstOffRail, 0.05f);
    EXPECT_GT(curveSpeedLow, 4.8f);
    EXPECT_LT(curveSpeedHigh, 5.2f);
    EXPECT_TRUE(contacts->collisions.empty());

    // The throttle at 0: the brakes take the cart down and hold it.
    for (Track* t : line) {
        t->acceleration->targetSpeed = 0;
        t->brakes->targetSpeed = 0;
    }
    int stepsToHold = 0;
    while (!cart->brakeJoint && stepsToHold < 200) {
        Steps(1);
        ++stepsToHold;
    }
    ASSERT_TRUE(cart->brakeJoint);
    EXPECT_EQ(stepsToHold, 9);  // 3000 N on 100 kg: eight steps of 0.6 m/s from 5 m/s, then a prorated one
    const Vector3 held = Body(cart)->position();
    Steps(50);
    EXPECT_LT(Vec3::Distance(Body(cart)->position(), held), 0.01f);
    EXPECT_EQ(cart->CurrentTrack(), line[2]);
}

// A heavy cart braked to a stop on a downhill ramp: its weight must not count against the brakes.
TEST_F(CartTest, BrakesHoldAHeavyCartStandingOnADownhillRamp) {
    const Quaternion down = Quat::LookRotation(Vec3::Normalized({0, -8, 80}), Vec3::up);
    Track* ramp = MakePiece("Ramp", {0, 0, Vec3::Magnitude({0, -8, 80})});
    ramp->transform()->SetRotation(down);
    ramp->UpdatePath();
    SetBrakes(ramp, 0, 24000);
    TrackCart* cart = MakeCart(ramp, SimpleTransform(down * Vector3{0, 0, 20}, down), 4000, true);
    Steps(60);
    ASSERT_TRUE(cart->brakeJoint);
    const Vector3 held = Body(cart)->position();
    Steps(1000);  // 20 s
    EXPECT_LT(Vec3::Distance(Body(cart)->position(), held), 0.01f);
    EXPECT_TRUE(cart->brakeJoint);
    EXPECT_EQ(cart->brakesCooldown, 0);

    // A push above the brakes' force along the rails still breaks the hold.
    Body(cart)->AddForce(down * Vec3::forward * 60000.0f);
    Steps(1);
    EXPECT_FALSE(cart->brakeJoint);
    EXPECT_EQ(cart->brakesCooldown, 2);
}

// The drive acts both ways, so a rebound from the stop must not send the cart back down the line.
TEST_F(CartTest, ACartDrivenIntoAnEndStopComesToRestThereAndStays) {
    const float arrivals[] = {2.0f, 8.0f, 20.0f};
    std::vector<TrackCart*> carts;
    for (float arrival : arrivals) {
        const float x = 10.0f * float(carts.size());
        Track* piece = MakePiece("Siding" + std::to_string(carts.size()), {0, 0, 60});
        piece->transform()->SetPosition({x, 0, 0});
        piece->outOfTrack = EndOfLineBehavior::EndStop;
        SetDrive(piece, arrival, 4000);
        SetBrakes(piece, arrival, 24000);
        carts.push_back(MakeCart(piece, SimpleTransform({x, 0, 50}, Quat::identity), 4000, true));
    }
    Steps(1);
    for (size_t i = 0; i < carts.size(); ++i) Body(carts[i])->SetVelocity({0, 0, arrivals[i]});
    Steps(500);  // 10 s: at the stop long before
    std::vector<float> rest;
    for (TrackCart* cart : carts) rest.push_back(Body(cart)->position().z);
    Steps(500);
    for (size_t i = 0; i < carts.size(); ++i) {
        SCOPED_TRACE(arrivals[i]);
        EXPECT_GT(rest[i], 58.9f);
        EXPECT_LT(rest[i], 59.6f);
        EXPECT_NEAR(Body(carts[i])->position().z, rest[i], 0.05f);
        EXPECT_LT(std::fabs(Body(carts[i])->velocity().z), 0.1f);
    }
}
