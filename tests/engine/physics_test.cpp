#include "engine/mesh.h"
#include "engine/physics.h"
#include "engine/transform.h"
#include "engine/world.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cstdint>
#include <functional>
#include <vector>

using namespace engine;

namespace {

constexpr float kStep = 0.02f;

// Writes what the physics messages bring, as "enter:Name", "exit:Name", ...
class Listener : public Behaviour {
public:
    std::vector<std::string> events;
    std::vector<Collision> collisions;
    int breaks = 0;
    float lastBreakForce = 0;
    std::function<void(Collider*)> onEnter;
    void OnTriggerEnter(Collider* other) override {
        events.push_back("enter:" + other->name());
        if (onEnter) onEnter(other);
    }
    void OnTriggerExit(Collider* other) override { events.push_back("exit:" + other->name()); }
    void OnCollisionEnter(const Collision& c) override {
        events.push_back("collide:" + c.gameObject->name);
        collisions.push_back(c);
    }
    void OnJointBreak(float force) override {
        ++breaks;
        lastBreakForce = force;
    }
};

// Runs a function in every FixedUpdate, before the physics step.
class EachStep : public Behaviour {
public:
    std::function<void()> fn;
    void FixedUpdate() override {
        if (fn) fn();
    }
};

class PhysicsTest : public ::testing::Test {
public:
    void Frames(int n) {
        for (int i = 0; i < n; ++i) world.Frame(kStep);
    }
    GameObject* Make(const std::string& name, const Vector3& position) {
        GameObject* g = world.CreateGameObject(name);
        g->transform()->SetPosition(position);
        return g;
    }
    Rigidbody* Body(GameObject* g, bool gravity = true) {
        auto* rb = g->AddComponent<Rigidbody>();
        rb->useGravity = gravity;
        return rb;
    }
    BoxCollider* Box(GameObject* g, const Vector3& size) {
        auto* c = g->AddComponent<BoxCollider>();
        c->size = size;
        return c;
    }
    void OnEachStep(std::function<void()> fn) { Make("driver", Vec3::zero)->AddComponent<EachStep>()->fn = std::move(fn); }

    World world;
};

}  // namespace

TEST_F(PhysicsTest, BoxFallsAndRestsOnMeshFloorAndFollowsTheMeshWhenItChanges) {
    MeshPtr plane = MakePlaneMesh(20, 20);
    Make("Floor", Vec3::zero)->AddComponent<MeshCollider>()->SetSharedMesh(plane);
    GameObject* box = Make("Box", {4, 3, -2});
    Rigidbody* rb = Body(box);
    Box(box, Vec3::one);

    Frames(150);
    EXPECT_NEAR(box->transform()->position().y, 0.5f, 0.03f);
    EXPECT_LT(Vec3::Magnitude(rb->velocity()), 0.05f);
    // A flat landing pushes straight up on all four corners: the box rests
    // where it fell, without turning or tipping.
    EXPECT_GT(Vec3::Dot(box->transform()->up(), Vec3::up), 0.9995f);
    const Vector3 rest = box->transform()->position();
    EXPECT_LT(Vec3::Distance(Vector3(rest.x, 0, rest.z), Vector3(4, 0, -2)), 0.01f);
    EXPECT_LT(Quat::Angle(box->transform()->rotation(), Quat::identity), 0.5f);
    EXPECT_TRUE(rb->IsSleeping() || Vec3::Magnitude(rb->angularVelocity()) < 0.05f);

    // Lowering the floor's vertices replaces the shape; the box wakes and follows.
    std::vector<Vector3> lowered = plane->vertices();
    for (auto& v : lowered) v.y -= 1.0f;
    plane->SetVertices(lowered);
    Frames(100);
    EXPECT_NEAR(box->transform()->position().y, -0.5f, 0.03f);
}

TEST_F(PhysicsTest, BoxDroppedAcrossTheSharedEdgeOfTwoFloorTrianglesRestsWhereItFell) {
    // The plane's two triangles meet along the diagonal x = z; each box lands
    // on both of them at once.
    Make("Floor", Vec3::zero)->AddComponent<MeshCollider>()->SetSharedMesh(MakePlaneMesh(20, 20));
    const Vector3 drops[] = {{0, 3, 0}, {3, 2, 3.2f}, {-5, 4, -5.3f}};
    std::vector<GameObject*> boxes;
    for (const Vector3& p : drops) {
        GameObject* box = Make("Box", p);
        Body(box);
        Box(box, Vec3::one);
        boxes.push_back(box);
    }
    Frames(150);
    for (size_t i = 0; i < boxes.size(); ++i) {
        SCOPED_TRACE(i);
        const Vector3 rest = boxes[i]->transform()->position();
        EXPECT_NEAR(rest.y, 0.5f, 0.03f);
        EXPECT_LT(Vec3::Distance(Vector3(rest.x, 0, rest.z), Vector3(drops[i].x, 0, drops[i].z)), 0.01f);
        EXPECT_LT(Quat::Angle(boxes[i]->transform()->rotation(), Quat::identity), 0.5f);
    }
}

TEST_F(PhysicsTest, EachFreezeFlagHoldsItsAxis) {
    using RC = RigidbodyConstraints;
    struct Case {
        RC constraints;
        bool linear[3];
        bool angular[3];
    };
    const Case cases[] = {
        {RC::FreezePositionX, {true, false, false}, {false, false, false}},
        {RC::FreezePositionY, {false, true, false}, {false, false, false}},
        {RC::FreezePositionZ, {false, false, true}, {false, false, false}},
        {RC::FreezeRotationX, {false, false, false}, {true, false, false}},
        {RC::FreezeRotationY, {false, false, false}, {false, true, false}},
        {RC::FreezeRotationZ, {false, false, false}, {false, false, true}},
        {RC::FreezePositionX | RC::FreezeRotationZ, {true, false, false}, {false, false, true}},
        {RC::FreezeAll, {true, true, true}, {true, true, true}},
    };
    float x = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.constraints));
        GameObject* g = Make("Ball", {x, 0, 0});
        x += 100;
        Rigidbody* rb = Body(g, false);
        g->AddComponent<SphereCollider>();
        rb->constraints = c.constraints;
        Frames(1);
        const Vector3 start = rb->position();
        rb->SetVelocity({1, 2, 3});
        rb->SetAngularVelocity({1, 2, 3});
        rb->AddForce({5, 5, 5}, ForceMode::Impulse);
        Frames(20);
        const Vector3 moved = rb->position() - start;
        const Vector3 w = rb->angularVelocity();
        for (int axis = 0; axis < 3; ++axis) {
            if (c.linear[axis])
                EXPECT_NEAR(moved[axis], 0.0f, 1e-5f) << "axis " << axis;
            else
                EXPECT_GT(std::fabs(moved[axis]), 0.1f) << "axis " << axis;
            if (c.angular[axis])
                EXPECT_NEAR(w[axis], 0.0f, 1e-5f) << "axis " << axis;
            else
                EXPECT_GT(std::fabs(w[axis]), 0.1f) << "axis " << axis;
        }
    }
}

// A body pushed every step and frozen in the middle of one keeps none of
// that step's push: it stands where it was frozen.
TEST_F(PhysicsTest, ABodyFrozenWhilePushedStaysWhereItWasFrozen) {
    using RC = RigidbodyConstraints;
    for (RC freeze : {RC::FreezeAll, RC::FreezePosition}) {
        SCOPED_TRACE(static_cast<int>(freeze));
        GameObject* g = Make("Pushed", {0, 0, 0});
        Rigidbody* rb = Body(g, false);
        rb->mass = 4000;
        g->AddComponent<SphereCollider>();
        int steps = 0;
        g->AddComponent<EachStep>()->fn = [&] {
            rb->AddForce({0, 0, 4000});
            rb->AddTorque({0, 4000, 0});
            if (++steps == 10) rb->constraints = freeze;
        };
        Frames(10);
        ASSERT_EQ(rb->constraints, freeze);
        const Vector3 frozenAt = rb->position();
        Frames(100);
        EXPECT_LT(Vec3::Distance(rb->position(), frozenAt), 1e-6f);
        EXPECT_EQ(rb->velocity(), Vec3::zero);
        if (freeze == RC::FreezeAll) {
            EXPECT_EQ(rb->angularVelocity(), Vec3::zero);
        }
        world.Destroy(g);
        Frames(1);
    }
}

TEST_F(PhysicsTest, ConfigurableJointFreeOnlyAlongZSlidesAlongZAndNothingElse) {
    GameObject* g = Make("Cart", {1, 2, 3});
    g->transform()->SetRotation(Quat::Euler(0, 30, 0));
    Rigidbody* rb = Body(g);
    Box(g, {1, 1, 2});
    auto* joint = g->AddComponent<ConfigurableJoint>();
    joint->xMotion = joint->yMotion = ConfigurableJointMotion::Locked;
    joint->angularXMotion = joint->angularYMotion = joint->angularZMotion = ConfigurableJointMotion::Locked;
    joint->zMotion = ConfigurableJointMotion::Free;
    OnEachStep([&] {
        rb->AddForce({30, 20, 10});
        rb->AddTorque({5, 5, 5});
    });

    Frames(50);
    const Vector3 along = Quat::Euler(0, 30, 0) * Vec3::forward;
    const Vector3 offset = rb->position() - Vector3(1, 2, 3);
    const float slid = Vec3::Dot(offset, along);
    EXPECT_GT(slid, 1.0f);
    EXPECT_LT(Vec3::Magnitude(offset - along * slid), 0.01f);
    EXPECT_LT(Quat::Angle(rb->rotation(), Quat::Euler(0, 30, 0)), 0.5f);
}

// A rod of one row: the anchor keeps its distance from the pivot and swings,
// and the body turns freely about its anchor.
TEST_F(PhysicsTest, ABodyOnADistanceJointSwingsAndTurnsAtItsLength) {
    const Vector3 pivot{0, 10, 0};
    GameObject* g = Make("Bob", {3, 6.5f, 0});
    Rigidbody* rb = Body(g);
    Box(g, {0.4f, 1, 0.4f});
    auto* joint = g->AddComponent<DistanceJoint>();
    joint->anchor = {0, 0.5f, 0};
    joint->autoConfigureConnectedAnchor = false;
    joint->connectedAnchor = pivot;
    rb->SetAngularVelocity({0, 2, 0});
    const float length = Vec3::Distance(Vector3(3, 7, 0), pivot);
    float worst = 0, lowestX = 10, turned = 0;
    for (int i = 0; i < 150; ++i) {
        Frames(1);
        worst = std::max(worst, std::fabs(Vec3::Distance(g->transform()->TransformPoint(joint->anchor), pivot) - length));
        lowestX = std::min(lowestX, rb->position().x);
        turned = std::max(turned, Quat::Angle(rb->rotation(), Quat::identity));
    }
    EXPECT_LT(worst, 0.01f) << "the length held";
    EXPECT_LT(lowestX, -1.0f) << "it swung through to the other side";
    EXPECT_GT(turned, 60.0f) << "free to turn: its spin went on";
}

TEST_F(PhysicsTest, ADistanceJointKeepsTheBuiltLengthOrItsDistance) {
    struct Case {
        float distance, expected;
    };
    float x = 0;
    for (Case c : {Case{0, 2}, Case{3, 3}, Case{1.5f, 1.5f}}) {
        SCOPED_TRACE(c.distance);
        const Vector3 pivot{x, 10, 0};
        GameObject* g = Make("Hanging", {x, 8, 0});
        x += 10;
        Rigidbody* rb = Body(g);
        rb->drag = 2;
        Box(g, Vec3::one);
        auto* joint = g->AddComponent<DistanceJoint>();
        joint->autoConfigureConnectedAnchor = false;
        joint->connectedAnchor = pivot;
        joint->distance = c.distance;
        Frames(150);
        EXPECT_NEAR(Vec3::Distance(rb->position(), pivot), c.expected, 0.01f);
        EXPECT_NEAR(rb->position().x, pivot.x, 0.01f);
    }
}

TEST_F(PhysicsTest, ADistanceJointToABodyDragsItAlongAndPullsItAtTheAnchor) {
    GameObject* a = Make("Lead", {0, 0, 0});
    Rigidbody* lead = Body(a, false);
    Box(a, Vec3::one);
    GameObject* b = Make("Towed", {0, 0, -4});
    Rigidbody* towed = Body(b, false);
    Box(b, Vec3::one);
    auto* joint = b->AddComponent<DistanceJoint>();
    joint->SetConnectedBody(lead);
    joint->anchor = {0, 0, 0.5f};
    joint->autoConfigureConnectedAnchor = false;
    joint->connectedAnchor = {0, 0, -0.5f};
    OnEachStep([lead] { lead->AddForce({0, 0, 10}); });
    Frames(100);
    EXPECT_GT(towed->position().z, 2.0f) << "dragged along";
    EXPECT_NEAR(lead->position().z - towed->position().z, 4.0f, 0.01f);
    EXPECT_NEAR(towed->velocity().z, lead->velocity().z, 0.05f);
    EXPECT_NEAR(joint->currentForce().z, 5.0f, 0.3f) << "half the push: the towed body's share";
    EXPECT_LT(Quat::Angle(towed->rotation(), Quat::identity), 0.5f) << "pulled along the line: no turn";
}

TEST_F(PhysicsTest, ADistanceJointBreaksAboveItsBreakForceOnce) {
    struct Case {
        float breakForce;
        bool breaks;
    };
    float x = 0;
    for (Case c : {Case{20, false}, Case{5, true}}) {
        SCOPED_TRACE(c.breakForce);
        GameObject* g = Make("Hanging", {x, 8, 0});
        Rigidbody* rb = Body(g);
        Box(g, Vec3::one);
        auto* listener = g->AddComponent<Listener>();
        auto* joint = g->AddComponent<DistanceJoint>();
        joint->autoConfigureConnectedAnchor = false;
        joint->connectedAnchor = {x, 10, 0};
        joint->breakForce = c.breakForce;
        x += 10;
        Frames(50);
        EXPECT_EQ(listener->breaks, c.breaks ? 1 : 0);
        EXPECT_EQ(g->GetComponent<DistanceJoint>() == nullptr, c.breaks);
        if (c.breaks)
            EXPECT_LT(rb->position().y, 5.0f) << "fell";
        else
            EXPECT_NEAR(rb->position().y, 8.0f, 0.01f);
    }
}

TEST_F(PhysicsTest, LimitedAxisStopsAtItsLimit) {
    for (float push : {20.0f, -20.0f}) {
        SCOPED_TRACE(push);
        GameObject* g = Make("Cart", {push * 10, 0, 0});
        Rigidbody* rb = Body(g, false);
        Box(g, Vec3::one);
        auto* joint = g->AddComponent<ConfigurableJoint>();
        joint->xMotion = joint->yMotion = ConfigurableJointMotion::Locked;
        joint->angularXMotion = joint->angularYMotion = joint->angularZMotion = ConfigurableJointMotion::Locked;
        joint->zMotion = ConfigurableJointMotion::Limited;
        joint->linearLimit.limit = 0.5f;
        auto* driver = g->AddComponent<EachStep>();
        driver->fn = [rb, push] { rb->AddForce({0, 0, push}); };
        Frames(100);
        EXPECT_NEAR(rb->position().z, push > 0 ? 0.5f : -0.5f, 0.02f);
        EXPECT_LT(std::fabs(rb->velocity().z), 0.05f);
        driver->SetEnabled(false);
    }
}

TEST_F(PhysicsTest, FixedJointHoldsBelowItsBreakForceAndBreaksAboveOnce) {
    struct Case {
        float pull;
        bool breaks;
    };
    float y = 0;
    for (Case c : {Case{5, false}, Case{50, true}}) {
        SCOPED_TRACE(c.pull);
        GameObject* g = Make("Held", {0, y, 0});
        y += 10;
        Rigidbody* rb = Body(g, false);
        Box(g, Vec3::one);
        auto* listener = g->AddComponent<Listener>();
        auto* joint = g->AddComponent<FixedJoint>();
        joint->breakForce = 10;
        auto* driver = g->AddComponent<EachStep>();
        driver->fn = [rb, c] { rb->AddForce({c.pull, 0, 0}); };
        Frames(5);
        if (!c.breaks) {
            EXPECT_NEAR(Vec3::Magnitude(joint->currentForce()), c.pull, 0.5f);
        }
        Frames(45);
        EXPECT_EQ(listener->breaks, c.breaks ? 1 : 0);
        EXPECT_EQ(g->GetComponent<FixedJoint>() == nullptr, c.breaks);
        if (c.breaks) {
            EXPECT_FLOAT_EQ(listener->lastBreakForce, 10.0f);
        }
        const float moved = rb->position().x;
        if (c.breaks)
            EXPECT_GT(moved, 1.0f);
        else
            EXPECT_LT(std::fabs(moved), 0.01f);
        driver->SetEnabled(false);
    }
}

TEST_F(PhysicsTest, TriggerEnterAndExitOncePerPassPerColliderWithNames) {
    GameObject* station = Make("Station", {0, 0, 5});
    Box(station, {2, 2, 2})->isTrigger = true;
    auto* stationLog = station->AddComponent<Listener>();

    GameObject* cart = Make("Cart", {0, 0, 0});
    Rigidbody* rb = Body(cart, false);
    cart->AddComponent<SphereCollider>()->radius = 0.4f;
    GameObject* nose = world.CreateGameObject("Nose", cart->transform());
    nose->transform()->SetLocalPosition({0, 0, 1});
    nose->AddComponent<SphereCollider>()->radius = 0.2f;
    auto* cartLog = cart->AddComponent<Listener>();

    Frames(1);
    rb->SetVelocity({0, 0, 5});
    Frames(100);  // to z = 10, through the volume
    rb->SetVelocity({0, 0, -5});
    Frames(100);  // and back

    const std::vector<std::string> pass = {"enter:Nose", "enter:Cart", "exit:Nose", "exit:Cart"};
    const std::vector<std::string> back = {"enter:Cart", "enter:Nose", "exit:Cart", "exit:Nose"};
    std::vector<std::string> expected = pass;
    expected.insert(expected.end(), back.begin(), back.end());
    EXPECT_EQ(stationLog->events, expected);
    // The cart's object hears of the volume once for each of its colliders.
    const std::vector<std::string> twice = {"enter:Station", "enter:Station", "exit:Station", "exit:Station"};
    expected = twice;
    expected.insert(expected.end(), twice.begin(), twice.end());
    EXPECT_EQ(cartLog->events, expected);
}

// A rider crossing a turned tram's volume lengthwise: entered at the first
// touch, still inside all the while its middle is deep in, left at the last.
TEST_F(PhysicsTest, ACapsuleCrossingATriggerBoxEntersAtTheFirstTouchAndLeavesAtTheLast) {
    GameObject* tram = Make("Tram", {0, 0, 0});
    tram->transform()->SetRotation(Quat::Euler(0, 90, 0));  // its 10 m run along world x
    Box(tram, {3, 3, 10})->isTrigger = true;
    auto* tramLog = tram->AddComponent<Listener>();

    GameObject* rider = Make("Rider", {-8, 0, 0});
    Rigidbody* rb = Body(rider, false);
    auto* capsule = rider->AddComponent<CapsuleCollider>();
    capsule->radius = 0.5f;
    capsule->height = 1.8f;
    capsule->direction = 2;
    float enteredAt = 0, leftAt = 0;
    tramLog->onEnter = [&](Collider*) { enteredAt = rider->transform()->position().x; };

    Frames(1);
    rb->SetVelocity({5, 0, 0});
    Frames(90);  // middle at about x = 1
    EXPECT_EQ(tramLog->events, std::vector<std::string>{"enter:Rider"});
    // The side meets the face at x = -5.5; the message comes within two steps.
    EXPECT_GT(enteredAt, -5.5f);
    EXPECT_LT(enteredAt, -5.2f);
    for (int i = 0; i < 60 && tramLog->events.size() < 2; ++i) {
        Frames(1);
        leftAt = rider->transform()->position().x;
    }
    EXPECT_EQ(tramLog->events, (std::vector<std::string>{"enter:Rider", "exit:Rider"}));
    EXPECT_GT(leftAt, 5.5f);
    EXPECT_LT(leftAt, 5.8f);
}

// Within the bounds of a volume turned across them, but beside the volume
// itself: where it would be if it were not turned.
TEST_F(PhysicsTest, ACapsuleBesideATurnedTriggerBoxIsNotInIt) {
    GameObject* volume = Make("Volume", {0, 0, 0});
    volume->transform()->SetRotation(Quat::Euler(0, 45, 0));
    Box(volume, {1, 3, 10})->isTrigger = true;
    auto* log = volume->AddComponent<Listener>();
    GameObject* beside = Make("Beside", {0.4f, 0, 3});
    Body(beside, false);
    beside->AddComponent<CapsuleCollider>();

    Frames(5);
    EXPECT_TRUE(log->events.empty());
}

// Only the capsule's end reaches into the volume, its middle stays out.
TEST_F(PhysicsTest, ACapsuleWhoseEndAloneIsInATriggerBoxIsInIt) {
    GameObject* volume = Make("Volume", {0, 0, 0});
    Box(volume, {2, 2, 2})->isTrigger = true;
    auto* log = volume->AddComponent<Listener>();
    GameObject* pole = Make("Pole", {0, -1.6f, 0});
    Rigidbody* rb = Body(pole, false);
    auto* capsule = pole->AddComponent<CapsuleCollider>();
    capsule->radius = 0.3f;
    capsule->height = 2.0f;  // top at y = -0.6, inside

    Frames(2);
    EXPECT_EQ(log->events, std::vector<std::string>{"enter:Pole"});
    rb->SetVelocity({0, -5, 0});
    Frames(10);  // top at y = -1.6, out
    EXPECT_EQ(log->events, (std::vector<std::string>{"enter:Pole", "exit:Pole"}));
}

TEST_F(PhysicsTest, IgnoredPairPassesThroughAndCollidesAgainAfterUnignore) {
    GameObject* floor = Make("Floor", {0, -0.5f, 0});
    BoxCollider* floorCollider = Box(floor, {10, 1, 10});
    GameObject* ball = Make("Ball", {0, 2, 0});
    Rigidbody* rb = Body(ball);
    auto* ballCollider = ball->AddComponent<SphereCollider>();
    auto* log = ball->AddComponent<Listener>();

    Physics::IgnoreCollision(ballCollider, floorCollider);
    EXPECT_TRUE(Physics::GetIgnoreCollision(floorCollider, ballCollider));
    Frames(60);
    EXPECT_LT(ball->transform()->position().y, -1.5f);
    EXPECT_TRUE(log->events.empty());

    Physics::IgnoreCollision(ballCollider, floorCollider, false);
    EXPECT_FALSE(Physics::GetIgnoreCollision(ballCollider, floorCollider));
    ball->transform()->SetPosition({0, 2, 0});
    rb->SetVelocity(Vec3::zero);
    Frames(100);
    EXPECT_NEAR(ball->transform()->position().y, 0.5f, 0.03f);
    ASSERT_EQ(log->events, std::vector<std::string>{"collide:Floor"});
    const Collision& hit = log->collisions.front();
    EXPECT_EQ(hit.collider, floorCollider);
    ASSERT_FALSE(hit.contacts.empty());
    EXPECT_GT(hit.contacts.front().normal.y, 0.9f);
    EXPECT_NEAR(hit.contacts.front().point.y, 0.0f, 0.1f);  // within one step's penetration
}

TEST_F(PhysicsTest, ExplosionPushesAwayFadingWithDistanceAndLiftsWithTheUpwardsModifier) {
    struct Case {
        float radius, upwards;
        Vector3 expected;  // velocity after an impulse of 10 on a 1 kg ball
    };
    // The ball's nearest point to the blast is 2.5 m away.
    const Case cases[] = {
        {10, 0, Vector3(7.5f, 0, 0)},
        {10, 2, Vec3::Normalized(Vector3(2.5f, 2, 0)) * 7.5f},
        {0, 0, Vector3(10, 0, 0)},   // no radius: no fading
        {2, 0, Vector3(0, 0, 0)},    // out of reach
    };
    float z = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.upwards + c.radius * 10);
        GameObject* g = Make("Ball", {3, 0, z});
        Rigidbody* rb = Body(g, false);
        g->AddComponent<SphereCollider>();
        Frames(1);
        rb->AddExplosionForce(10, {0, 0, z}, c.radius, c.upwards, ForceMode::Impulse);
        EXPECT_TRUE(Vec3::Approximately(rb->velocity(), c.expected, 0.05f))
            << rb->velocity().x << " " << rb->velocity().y << " " << rb->velocity().z;
        z += 50;
    }
}

TEST_F(PhysicsTest, CharacterControllerStopsAtAWallAndSlidesAlongIt) {
    Box(Make("Ground", {0, -0.5f, 0}), {20, 1, 20});
    Box(Make("Wall", {3, 1, 0}), {1, 4, 20});
    GameObject* walker = Make("Walker", {0, 1.05f, 0});
    auto* cc = walker->AddComponent<CharacterController>();

    CollisionFlags last = CollisionFlags::None;
    for (int i = 0; i < 60; ++i) {
        last = cc->Move({0.1f, -0.05f, 0.05f});
        world.Frame(kStep);
    }
    const Vector3 p = walker->transform()->position();
    EXPECT_NEAR(p.x, 2.5f - 0.5f, 0.03f);  // the wall's face minus the radius
    EXPECT_NEAR(p.z, 3.0f, 0.05f);         // slid on along the wall
    EXPECT_NEAR(p.y, 1.0f, 0.03f);         // standing on the ground
    EXPECT_TRUE(HasFlag(last, CollisionFlags::Sides));
    EXPECT_TRUE(cc->isGrounded());
}

TEST_F(PhysicsTest, CharacterControllerWalksThroughWhatItIgnoresAndStopsAtTheRest) {
    constexpr int kWalker = 24, kGhost = 25;
    struct Restore {
        ~Restore() { Physics::IgnoreLayerCollision(kWalker, kGhost, false); }
    } restore;
    Physics::IgnoreLayerCollision(kWalker, kGhost);
    // Walls across each lane at x = 3 and x = 5 (faces at 2.5 and 4.5), each
    // a static collider or a child of one kinematic body; the walker starts at 0.
    enum class Walls { PairIgnored, LayerIgnored, BodyFirstIgnored, BodyBothIgnored };
    struct Case {
        Walls walls;
        float stopsAt;  // the walker's x
    };
    const Case cases[] = {
        {Walls::PairIgnored, 4.0f},       // the first wall only is ignored
        {Walls::LayerIgnored, 6.0f},      // both walls on the ignored layer
        {Walls::BodyFirstIgnored, 4.0f},  // one compound, its first child ignored
        {Walls::BodyBothIgnored, 6.0f},
    };
    Box(Make("Ground", {0, -0.5f, 0}), {40, 1, 200});
    float z = 0;
    std::vector<CharacterController*> walkers;
    for (const Case& c : cases) {
        GameObject* walker = Make("Walker", {0, 1.05f, z});
        walker->layer = kWalker;
        auto* cc = walker->AddComponent<CharacterController>();
        walkers.push_back(cc);
        GameObject* holder = nullptr;
        if (c.walls == Walls::BodyFirstIgnored || c.walls == Walls::BodyBothIgnored) {
            holder = Make("Holder", {0, 1, z});
            Body(holder, false)->isKinematic = true;
        }
        for (float x : {3.0f, 5.0f}) {
            GameObject* wall = holder ? world.CreateGameObject("Wall", holder->transform()) : Make("Wall", {x, 1, z});
            if (holder) wall->transform()->SetLocalPosition({x, 0, 0});
            BoxCollider* box = Box(wall, {1, 4, 4});
            const bool first = x == 3.0f;
            if (c.walls == Walls::LayerIgnored) wall->layer = kGhost;
            if ((c.walls == Walls::PairIgnored || c.walls == Walls::BodyFirstIgnored) && first)
                Physics::IgnoreCollision(cc, box);
            if (c.walls == Walls::BodyBothIgnored) Physics::IgnoreCollision(cc, box);
        }
        z += 10;
    }
    for (int i = 0; i < 60; ++i) {
        for (CharacterController* cc : walkers) cc->Move({0.1f, -0.05f, 0});
        world.Frame(kStep);
    }
    for (size_t i = 0; i < walkers.size(); ++i) {
        SCOPED_TRACE(static_cast<int>(cases[i].walls));
        EXPECT_NEAR(walkers[i]->transform()->position().x, cases[i].stopsAt, 0.03f);
        EXPECT_TRUE(walkers[i]->isGrounded());
    }
}

TEST_F(PhysicsTest, RaycastFindsTheNearestHitAndAllHitsInOrder) {
    BoxCollider* nearBox = Box(Make("Near", {0, 0, 5}), Vec3::one);
    BoxCollider* farBox = Box(Make("Far", {0, 0, 10}), Vec3::one);
    Box(Make("Aside", {5, 0, 7}), Vec3::one);

    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast({0, 0, 0}, Vec3::forward, hit));
    EXPECT_EQ(hit.collider, nearBox);
    EXPECT_NEAR(hit.distance, 4.5f, 1e-3f);
    EXPECT_TRUE(Vec3::Approximately(hit.normal, Vec3::back, 1e-3f));
    EXPECT_FALSE(Physics::Raycast({0, 0, 0}, Vec3::forward, 4.0f));

    auto all = Physics::RaycastAll({0, 0, 0}, Vec3::forward);
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0].collider, nearBox);
    EXPECT_EQ(all[1].collider, farBox);
    EXPECT_NEAR(all[1].distance, 9.5f, 1e-3f);
}

namespace {

// Held on a rail: free only along the placed frame's forward, the rail side as frame A.
ConfigurableJoint* RailJoint(GameObject* g, Rigidbody* rail) {
    auto* j = g->AddComponent<ConfigurableJoint>();
    j->xMotion = j->yMotion = ConfigurableJointMotion::Locked;
    j->angularXMotion = j->angularYMotion = j->angularZMotion = ConfigurableJointMotion::Locked;
    j->zMotion = ConfigurableJointMotion::Free;
    j->swapBodies = true;
    j->SetConnectedBody(rail);
    return j;
}

// How far the body is off the frame's forward line, and how far it is turned from the frame.
struct OffRail {
    float distance, degrees;
};
OffRail Off(const Rigidbody& body, const Vector3& at, const Quaternion& rotation) {
    const Vector3 offset = body.position() - at;
    const Vector3 along = rotation * Vec3::forward;
    return {Vec3::Magnitude(offset - along * Vec3::Dot(offset, along)), Quat::Angle(body.rotation(), rotation)};
}

}  // namespace

TEST_F(PhysicsTest, ABodyFollowsAConnectedFrameMovedEachStepAndSlidesOnlyAlongIt) {
    GameObject* cartObject = Make("Cart", Vec3::zero);
    Rigidbody* cart = Body(cartObject);
    Box(cartObject, {1, 1, 2});
    ConfigurableJoint* joint = RailJoint(cartObject, nullptr);

    // Along a gentle curve: 0.5 m/s sideways while turning 10 degrees per second,
    // and pushed along the rail so that it slides on its free axis.
    int step = 0;
    Vector3 at;
    Quaternion rotation = Quat::identity;
    float worst = 0, worstAngle = 0, worstJolt = 0;
    OnEachStep([&] {
        const Vector3 lastAt = at;
        const Quaternion lastRotation = rotation;
        ++step;
        at = {0.01f * step, 0, 0};
        rotation = Quat::Euler(0, 0.2f * step, 0);
        if (step > 1) {
            const OffRail off = Off(*cart, lastAt, lastRotation);
            worst = std::max(worst, off.distance);
            worstAngle = std::max(worstAngle, off.degrees);
            // Across the rail the body moves as the rail's point under it does; a jolt is anything more.
            const Vector3 along = lastRotation * Vec3::forward;
            const float s = Vec3::Dot(cart->position() - lastAt, along);
            const Vector3 railPoint = (at + rotation * Vec3::forward * s - lastAt - along * s) / kStep;
            const Vector3 excess = cart->velocity() - railPoint;
            worstJolt = std::max(worstJolt, Vec3::Magnitude(excess - along * Vec3::Dot(excess, along)));
        }
        joint->SetConnectedFrame(at, rotation);
        cart->AddForce(rotation * Vector3(0, 0, 2));
    });
    Frames(100);

    EXPECT_LT(worst, 0.02f);  // the rail's pull within a step of motion, gravity included
    EXPECT_LT(worstAngle, 0.5f);
    EXPECT_LT(worstJolt, 0.25f);  // the rail's own sideways motion is 0.5 m/s and more
    EXPECT_FALSE(joint->autoConfigureConnectedAnchor);
    const Vector3 along = rotation * Vec3::forward;
    EXPECT_GT(Vec3::Dot(cart->position() - at, along), 1.0f);  // 2 N on 1 kg for 2 s: about 4 m
}

TEST_F(PhysicsTest, AFrameOnAMovingBodyCarriesTheHeldBodyAndTheBodyTakesTheReaction) {
    // A platform without gravity moving sideways; the held body's weight pulls it down too.
    GameObject* platformObject = Make("Platform", {0, 5, 0});
    Rigidbody* platform = Body(platformObject, false);
    platform->mass = 9;
    Box(platformObject, {4, 0.2f, 4});
    // Local to the platform: 1 up, turned 30 degrees, as the cart stands.
    const Quaternion local = Quat::Euler(0, 30, 0);
    GameObject* cartObject = Make("Cart", {0, 6, 0});
    cartObject->transform()->SetRotation(local);
    Rigidbody* cart = Body(cartObject);
    Box(cartObject, {1, 1, 2});
    ConfigurableJoint* joint = RailJoint(cartObject, platform);
    joint->SetConnectedFrame({0, 1, 0}, local);
    Frames(1);
    platform->SetVelocity({0, 0, 3});

    Frames(50);  // one second
    const Vector3 railAt = platformObject->transform()->TransformPoint({0, 1, 0});
    const OffRail off = Off(*cart, railAt, platform->rotation() * local);
    EXPECT_LT(off.distance, 0.02f);
    EXPECT_LT(off.degrees, 0.5f);
    // Carried sideways across its free axis at the platform's speed.
    const Vector3 across = platform->rotation() * local * Vec3::right;
    EXPECT_NEAR(Vec3::Dot(cart->velocity(), across), Vec3::Dot(platform->GetPointVelocity(railAt), across), 0.05f);
    // One kilogram's weight on ten: both fall at g / 10.
    EXPECT_NEAR(platform->velocity().y, -0.981f, 0.05f);
    EXPECT_NEAR(cart->velocity().y, -0.981f, 0.05f);
}

TEST_F(PhysicsTest, SwitchingTheConnectedBodyReadsThePlacedFrameInTheNewBodysSpace) {
    GameObject* liftObject = Make("Lift", {10, 0, 0});
    Rigidbody* lift = Body(liftObject, false);
    lift->isKinematic = true;
    GameObject* cartObject = Make("Cart", {0, 0, 0});
    Rigidbody* cart = Body(cartObject);
    Box(cartObject, {1, 1, 2});
    ConfigurableJoint* joint = RailJoint(cartObject, nullptr);
    joint->SetConnectedFrame({0, 0, 0}, Quat::identity);
    Frames(10);
    EXPECT_LT(Off(*cart, Vec3::zero, Quat::identity).distance, 0.01f);

    // The same numbers on the lift: the cart is pulled to the lift's origin.
    joint->SetConnectedBody(lift);
    ASSERT_TRUE(joint->connectedRotation());
    Frames(10);
    EXPECT_LT(Off(*cart, {10, 0, 0}, Quat::identity).distance, 0.05f);
    // And placed anew on the lift, it follows the lift's motion.
    joint->SetConnectedFrame({0, 2, 0}, Quat::identity);
    OnEachStep([&] { lift->MovePosition(lift->position() + Vector3(0, 0.02f, 0)); });
    Frames(50);
    EXPECT_LT(Off(*cart, lift->position() + Vector3(0, 2, 0), Quat::identity).distance, 0.05f);
    EXPECT_GT(cart->position().y, 2.9f);
}

TEST_F(PhysicsTest, PlacingTheFrameEveryStepHoldsAsStiffAsAFrameLeftAlone) {
    // Two chains of a light body hanging a heavy one below a rail frame; one frame is
    // placed again every step. Placing it must not rebuild the joint: a rebuilt joint
    // is solved afresh, and the heavy body then sags differently (about 0.5 mm here).
    auto chain = [&](float x, bool placeEveryStep) {
        GameObject* upper = Make("Upper", {x, 0, 0});
        Rigidbody* light = Body(upper);
        light->mass = 1;
        ConfigurableJoint* rail = RailJoint(upper, nullptr);
        rail->zMotion = ConfigurableJointMotion::Locked;
        rail->SetConnectedFrame({x, 0, 0}, Quat::identity);
        GameObject* lower = Make("Lower", {x, -1, 0});
        Rigidbody* heavy = Body(lower);
        heavy->mass = 200;
        auto* hang = lower->AddComponent<FixedJoint>();
        hang->SetConnectedBody(light);
        if (placeEveryStep) OnEachStep([rail, x] { rail->SetConnectedFrame({x, 0, 0}, Quat::identity); });
        return heavy;
    };
    Rigidbody* still = chain(0, false);
    Rigidbody* placed = chain(5, true);
    float worst = 0;
    for (int i = 0; i < 100; ++i) {
        Frames(1);
        worst = std::max(worst, std::fabs(placed->position().y - still->position().y));
    }
    EXPECT_LT(worst, 1e-4f);
}

TEST_F(PhysicsTest, DestroyingObjectsFromTriggerMessagesIsSafe) {
    GameObject* pit = Make("Pit", Vec3::zero);
    Box(pit, {4, 4, 4})->isTrigger = true;
    auto* log = pit->AddComponent<Listener>();
    log->onEnter = [this](Collider* other) { world.DestroyImmediate(other->gameObject()); };
    for (int i = 0; i < 3; ++i) {
        GameObject* g = Make("Rock" + std::to_string(i), {float(i) * 0.5f - 0.5f, 0, 0});
        Body(g, false);
        g->AddComponent<SphereCollider>()->radius = 0.2f;
    }
    Frames(3);
    EXPECT_EQ(log->events.size(), 3u);
    EXPECT_EQ(world.Find("Rock0"), nullptr);
    EXPECT_EQ(world.Find("Rock2"), nullptr);
}

TEST_F(PhysicsTest, LayersThatIgnoreEachOtherNeitherCollideNorTrigger) {
    constexpr int kA = 20, kB = 21;
    struct Restore {
        ~Restore() { Physics::IgnoreLayerCollision(kA, kB, false); }
    } restore;
    Physics::IgnoreLayerCollision(kA, kB);
    EXPECT_TRUE(Physics::GetIgnoreLayerCollision(kB, kA));
    EXPECT_FALSE(Physics::GetIgnoreLayerCollision(kA, kA));
    EXPECT_FALSE(Physics::GetIgnoreLayerCollision(kA, 99));  // out of range: everything meets

    GameObject* floor = Make("Floor", Vec3::zero);
    floor->layer = kB;
    floor->AddComponent<MeshCollider>()->SetSharedMesh(MakePlaneMesh(20, 20));
    GameObject* volume = Make("Volume", {0, -3, 0});
    Box(volume, {4, 1, 4})->isTrigger = true;
    volume->layer = kB;
    GameObject* gate = Make("Gate", {0, -6, 0});
    Box(gate, {4, 1, 4})->isTrigger = true;

    // A falling ball on layer A carries a trigger (also on A) below it.
    GameObject* ball = Make("Ball", {0, 2, 0});
    ball->layer = kA;
    Body(ball);
    ball->AddComponent<SphereCollider>()->radius = 0.3f;
    GameObject* probe = world.CreateGameObject("Probe", ball->transform());
    probe->layer = kA;
    Box(probe, {0.2f, 0.2f, 0.2f})->isTrigger = true;
    auto* probeLog = probe->AddComponent<Listener>();
    auto* ballLog = ball->AddComponent<Listener>();

    Frames(75);  // 1.5 s: through the floor, the volume and the gate
    EXPECT_LT(ball->transform()->position().y, -7.0f);
    // Only the gate on the default layer is met, by the ball and by its probe.
    const std::vector<std::string> gateOnly = {"enter:Gate", "exit:Gate"};
    EXPECT_EQ(probeLog->events, gateOnly);
    EXPECT_EQ(ballLog->events, gateOnly);

    Physics::IgnoreLayerCollision(kA, kB, false);
    ball->transform()->SetPosition({0, 2, 0});
    ball->GetComponent<Rigidbody>()->SetVelocity(Vec3::zero);
    Frames(100);
    EXPECT_NEAR(ball->transform()->position().y, 0.3f, 0.03f);
}

// A body whose colliders all ignore the floor it overlaps is left alone by the
// narrowphase; the pair stays in the broadphase, and once any of its
// colliders may meet the floor again the contact comes at the next step.
TEST_F(PhysicsTest, ABodySunkInAFloorItIgnoresIsPushedOutOnceAColliderMayMeetItAgain) {
    constexpr int kBody = 22, kFloor = 23;
    struct Restore {
        ~Restore() { Physics::IgnoreLayerCollision(kBody, kFloor, false); }
    } restore;
    enum class Ignore { BothByPair, BothByLayer, OneByPair };
    struct Case {
        Ignore how;
        GameObject* cart = nullptr;
        Listener* log = nullptr;
        BoxCollider* step = nullptr;
        BoxCollider* floor = nullptr;
    };
    Case cases[] = {{Ignore::BothByPair}, {Ignore::BothByLayer}, {Ignore::OneByPair}};
    float x = 0;
    for (Case& c : cases) {
        GameObject* floor = Make("Floor", {x, -0.5f, 0});
        c.floor = Box(floor, {4, 1, 4});
        c.cart = Make("Cart", {x, 0.3f, 0});  // the bottom 0.2 m deep in the floor
        Body(c.cart, false);
        BoxCollider* hull = Box(c.cart, {1, 1, 1});
        GameObject* step = world.CreateGameObject("Step", c.cart->transform());
        step->transform()->SetLocalPosition({0, 0, 1});
        c.step = Box(step, {1, 1, 1});
        c.log = c.cart->AddComponent<Listener>();
        if (c.how == Ignore::BothByLayer) {
            c.cart->layer = step->layer = kBody;
            floor->layer = kFloor;
        } else {
            Physics::IgnoreCollision(hull, c.floor);
            if (c.how == Ignore::BothByPair) Physics::IgnoreCollision(c.step, c.floor);
        }
        x += 10;
    }
    Physics::IgnoreLayerCollision(kBody, kFloor);

    Frames(10);
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.how));
        if (c.how == Ignore::OneByPair) {
            EXPECT_EQ(c.log->events, std::vector<std::string>{"collide:Floor"});
            EXPECT_GT(c.cart->transform()->position().y, 0.4f);
            continue;
        }
        EXPECT_TRUE(c.log->events.empty());
        EXPECT_FLOAT_EQ(c.cart->transform()->position().y, 0.3f);
    }

    Physics::IgnoreLayerCollision(kBody, kFloor, false);
    Physics::IgnoreCollision(cases[0].step, cases[0].floor, false);
    Frames(1);
    for (const Case& c : cases) EXPECT_EQ(c.log->events, std::vector<std::string>{"collide:Floor"});
    Frames(20);
    for (const Case& c : cases) EXPECT_GT(c.cart->transform()->position().y, 0.4f);
}

TEST_F(PhysicsTest, ATriggerCarriedInsideItsBodyDoesNotMeetItButMeetsOthers) {
    GameObject* volume = Make("Volume", {0, 0, 6});
    Box(volume, {2, 2, 2})->isTrigger = true;
    GameObject* cart = Make("Cart", Vec3::zero);
    Rigidbody* rb = Body(cart, false);
    Box(cart, {2, 2, 4});
    GameObject* inner = world.CreateGameObject("Inner", cart->transform());
    Box(inner, {1, 1, 3})->isTrigger = true;
    auto* innerLog = inner->AddComponent<Listener>();
    auto* cartLog = cart->AddComponent<Listener>();

    Frames(5);
    EXPECT_TRUE(innerLog->events.empty());
    EXPECT_TRUE(cartLog->events.empty());
    rb->SetVelocity({0, 0, 5});
    Frames(50);  // the cart's box and then its inner trigger reach the volume
    EXPECT_EQ(innerLog->events, std::vector<std::string>{"enter:Volume"});
    EXPECT_EQ(cartLog->events, std::vector<std::string>{"enter:Volume"});
}

TEST_F(PhysicsTest, RaysAndSweepsFindMeshesNoContactHasTouched) {
    GameObject* floor = Make("Floor", Vec3::zero);
    auto* mesh = floor->AddComponent<MeshCollider>();
    mesh->SetSharedMesh(MakePlaneMesh(20, 20));
    Frames(2);

    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast({1, 5, 1}, Vec3::down, hit));
    EXPECT_EQ(hit.collider, mesh);
    EXPECT_NEAR(hit.distance, 5.0f, 1e-3f);

    GameObject* walker = Make("Walker", {0, 2, 0});
    auto* cc = walker->AddComponent<CharacterController>();
    for (int i = 0; i < 20; ++i) cc->Move({0, -0.2f, 0});
    EXPECT_TRUE(cc->isGrounded());
    EXPECT_NEAR(walker->transform()->position().y, 1.0f, 0.03f);
}

TEST_F(PhysicsTest, AStaticColliderMovedAfterRestingIsMetWhereItNowIs) {
    GameObject* shelf = Make("Shelf", {0, -0.5f, 0});
    Box(shelf, {4, 1, 4});
    Frames(10);
    shelf->transform()->SetPosition({10, -0.5f, 0});
    GameObject* ball = Make("Ball", {10, 2, 0});
    Body(ball);
    ball->AddComponent<SphereCollider>()->radius = 0.5f;
    Frames(100);
    EXPECT_NEAR(ball->transform()->position().y, 0.5f, 0.03f);
    RaycastHit hit;
    EXPECT_FALSE(Physics::Raycast({0, 5, 0}, Vec3::down, hit, 10));
}
namespace {

TEST_F(PhysicsTest, ABodyThatStopsBeingKinematicMovesAgain) {
    GameObject* g = Make("crate", {0, 10, 0});
    Rigidbody* rb = Body(g);
    g->AddComponent<BoxCollider>();
    rb->isKinematic = true;
    Frames(50);
    EXPECT_FLOAT_EQ(g->transform()->position().y, 10.0f);
    rb->isKinematic = false;
    Frames(25);  // 0.5 s of free fall: about 1.2 m
    EXPECT_NEAR(g->transform()->position().y, 10.0f - 0.5f * 9.81f * 0.25f, 0.1f);
    rb->isKinematic = true;
    Frames(5);
    const float held = g->transform()->position().y;
    Frames(10);
    EXPECT_FLOAT_EQ(g->transform()->position().y, held);
}

}  // namespace

TEST_F(PhysicsTest, AJointsOwnSolverIterationsDecideHowFarItSags) {
    // A light body held at a fixed point with a heavy one hanging from it: the
    // hanging joint settles only as far as its iterations take it, so its sag
    // tells how many it got. Each chain hangs alone, in the same place.
    struct Case {
        int worldIterations, railIterations, hangIterations;
    };
    auto sag = [&](const Case& c) {
        world.Get<PhysicsWorld>().solverIterations = c.worldIterations;
        GameObject* upper = Make("Upper", {0, 0, 0});
        Rigidbody* light = Body(upper);
        light->mass = 1;
        ConfigurableJoint* rail = RailJoint(upper, nullptr);
        rail->zMotion = ConfigurableJointMotion::Locked;
        rail->solverIterations = c.railIterations;
        GameObject* lower = Make("Lower", {0, -1, 0});
        Rigidbody* heavy = Body(lower);
        heavy->mass = 200;
        auto* hang = lower->AddComponent<FixedJoint>();
        hang->SetConnectedBody(light);
        hang->solverIterations = c.hangIterations;
        Frames(50);
        const float s = -1 - heavy->position().y;
        world.Destroy(upper);
        world.Destroy(lower);
        Frames(1);
        return s;
    };
    const float byWorld = sag({15, 0, 0});
    EXPECT_GT(byWorld, 0);
    // The same count given to the joints is the world's.
    EXPECT_EQ(sag({15, 15, 15}), byWorld);
    // The joints' own count, above the world's, is what the step runs.
    EXPECT_EQ(sag({2, 15, 15}), byWorld);
    // Fewer on the hanging joint alone sag further; the world's count still holds the rail.
    const float fewer = sag({15, 0, 2});
    EXPECT_GT(fewer, 2 * byWorld);
    EXPECT_EQ(sag({2, 15, 2}), fewer);
}

namespace {

// Where a box of `size` dropped corner first onto a flat floor is after each
// of 120 steps, in a world of its own: it tumbles onto several of its faces.
std::vector<Vector3> DropBox(const Vector3& size) {
    World world;
    world.CreateGameObject("Floor")->AddComponent<MeshCollider>()->SetSharedMesh(MakePlaneMesh(20, 20));
    GameObject* box = world.CreateGameObject("Box");
    box->transform()->SetPosition({1, 2.5f, -1});
    box->transform()->SetRotation(Quat::Euler(35, 20, 50));
    box->AddComponent<Rigidbody>();
    box->AddComponent<BoxCollider>()->size = size;
    std::vector<Vector3> path;
    for (int i = 0; i < 120; ++i) {
        world.Frame(kStep);
        path.push_back(box->transform()->position());
    }
    return path;
}

}  // namespace

TEST(PhysicsBoxFacesTest, ABoxOfASizeMetBeforeFallsAsTheFirstDidAndAnotherSizeRestsOnItsOwnFaces) {
    // Sizes no other test uses, so that the first drop works its faces out.
    const Vector3 flat(1.37f, 0.419f, 0.731f), tall(0.613f, 1.83f, 0.557f);
    const std::vector<Vector3> first = DropBox(flat);
    const std::vector<Vector3> other = DropBox(tall);
    const std::vector<Vector3> again = DropBox(flat);
    // Each comes to rest on a face of its own.
    auto restsOnAFace = [](float y, const Vector3& size) {
        return std::fabs(y - size.x / 2) < 0.03f || std::fabs(y - size.y / 2) < 0.03f || std::fabs(y - size.z / 2) < 0.03f;
    };
    EXPECT_TRUE(restsOnAFace(first.back().y, flat)) << first.back().y;
    EXPECT_TRUE(restsOnAFace(other.back().y, tall)) << other.back().y;
    using Bits = std::array<std::uint32_t, 3>;
    ASSERT_EQ(again.size(), first.size());
    for (size_t i = 0; i < first.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(std::bit_cast<Bits>(again[i]), std::bit_cast<Bits>(first[i]));
    }
}
