#include "engine/transform.h"
#include "engine/world.h"

#include "ExpectMath.h"

#include <gtest/gtest.h>

using namespace engine;

TEST(Transform, ChildPoseFollowsParent) {
    World world;
    Transform* p = world.CreateGameObject("p")->transform();
    Transform* c = world.CreateGameObject("c", p)->transform();
    p->SetPosition({10, 0, 0});
    p->SetRotation(Quat::Euler(0, 90, 0));
    p->SetLocalScale({2, 2, 2});
    c->SetLocalPosition({0, 0, 1});
    ExpectVec(c->position(), {12, 0, 0});
    ExpectVec(c->forward(), Vec3::right);
    ExpectVec(c->lossyScale(), {2, 2, 2});
    ExpectVec(p->InverseTransformPoint(c->position()), {0, 0, 1});
    ExpectVec(p->TransformDirection(Vec3::forward), Vec3::right);
    ExpectVec(p->TransformVector(Vec3::forward), {2, 0, 0});
}

TEST(Transform, ReparentingKeepsTheWorldPose) {
    World world;
    Transform* a = world.CreateGameObject("a")->transform();
    Transform* b = world.CreateGameObject("b")->transform();
    a->SetPosition({1, 2, 3});
    a->SetRotation(Quat::Euler(0, 30, 0));
    b->SetPosition({-5, 0, 4});
    b->SetRotation(Quat::Euler(10, 0, 0));
    std::uint64_t before = a->version();
    a->SetParent(b);
    ExpectVec(a->position(), {1, 2, 3});
    EXPECT_TRUE(Quat::Approximately(a->rotation(), Quat::Euler(0, 30, 0)));
    b->SetPosition({0, 0, 0});
    EXPECT_NE(a->version(), before) << "moving a parent changes the child's pose version";
    a->SetParent(nullptr, false);
    EXPECT_EQ(b->childCount(), 0);
    a->SetParent(b, false);  // local values kept: the world pose moves
    EXPECT_EQ(b->GetChild(0), a);
    EXPECT_EQ(b->Find("a"), a);
}

TEST(Transform, LookAtRotateAroundTranslate) {
    World world;
    Transform* t = world.CreateGameObject("t")->transform();
    t->LookAt({5, 0, 0});
    ExpectVec(t->forward(), Vec3::right);
    t->SetPosition({1, 0, 0});
    t->SetRotation(Quat::identity);
    t->RotateAround(Vec3::zero, Vec3::up, 90);
    ExpectVec(t->position(), {0, 0, -1});
    ExpectVec(t->forward(), Vec3::right);
    t->Translate({0, 0, 2});  // along its own forward
    ExpectVec(t->position(), {2, 0, -1});
    t->Translate({0, 0, 2}, Space::World);
    ExpectVec(t->position(), {2, 0, 1});
}
