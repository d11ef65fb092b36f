/*
 * Builds small hierarchies in a World and checks how local and world poses follow each other when
 * a transform, its parent or its place in the tree changes. The last test covers the version
 * counter, by which a reader can tell that a pose has changed without comparing poses.
 */
#include "engine/transform.h"
#include "engine/world.h"

#include "ExpectMath.h"

#include <gtest/gtest.h>

#include <functional>

using namespace engine;

TEST(Transform, ChildPoseFollowsParent) {
    World world;
    Transform* p = world.CreateGameObject("p")->transform();
    Transform* c = world.CreateGameObject("c", p)->transform();
    p->SetPosition({10, 0, 0});
    p->SetRotation(Quat::Euler(0, 90, 0));
    p->SetLocalScale({2, 2, 2});
    c->SetLocalPosition({0, 0, 1});
    // The child's local (0,0,1) is scaled to (0,0,2), turned by the yaw of 90 to (2,0,0) and added
    // to the parent's x of 10, giving 12.
    ExpectVec(c->position(), {12, 0, 0});
    ExpectVec(c->forward(), Vec3::right);
    ExpectVec(c->lossyScale(), {2, 2, 2});
    ExpectVec(p->InverseTransformPoint(c->position()), {0, 0, 1});
    // A direction is turned but keeps its length, while a vector also takes the scale of 2.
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
    // With false the local values stay as they are; with the default, as above, they are rewritten
    // so that the world pose stays.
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
    // Both position and facing turn about the origin: (1,0,0) goes to (0,0,-1), and forward goes
    // to right.
    t->RotateAround(Vec3::zero, Vec3::up, 90);
    ExpectVec(t->position(), {0, 0, -1});
    ExpectVec(t->forward(), Vec3::right);
    t->Translate({0, 0, 2});  // along its own forward
    ExpectVec(t->position(), {2, 0, -1});
    t->Translate({0, 0, 2}, Space::World);
    ExpectVec(t->position(), {2, 0, 1});
}

// A move of a transform already moved since anyone read its version stops
// there; every reader must still see each change after its last read, at
// any depth and whichever transforms it reads.
TEST(Transform, VersionsShowEveryMoveSinceTheLastReadAtAnyDepth) {
    World world;
    Transform* p = world.CreateGameObject("p")->transform();
    Transform* c = world.CreateGameObject("c", p)->transform();
    Transform* g = world.CreateGameObject("g", c)->transform();
    Transform* q = world.CreateGameObject("q")->transform();
    g->SetLocalPosition({0, 0, 1});

    // The steps capture this pointer and seen by reference, so one table serves both readers and a
    // step can read the version halfway through.
    Transform* reader = nullptr;
    std::uint64_t seen = 0;
    struct Step {
        const char* what;
        std::function<void()> change;  // empty: nothing moves
        Vector3 grandchildAt;
    };
    const std::vector<Step> steps = {
        {"parent moved", [&] { p->SetPosition({1, 0, 0}); }, {1, 0, 1}},
        {"nothing", {}, {1, 0, 1}},
        {"parent moved twice", [&] { p->SetPosition({2, 0, 0}); p->SetPosition({3, 0, 0}); }, {3, 0, 1}},
        {"child moved, then the parent", [&] { c->SetLocalPosition({0, 1, 0}); p->SetPosition({4, 0, 0}); }, {4, 1, 1}},
        {"child moved, read, then the parent",
         [&] {
             c->SetLocalPosition({0, 2, 0});
             // This read takes in the child's move, so the version must change once more for the
             // parent's move alone.
             seen = reader->version();
             p->SetPosition({5, 0, 0});
         },
         {5, 2, 1}},
        {"child moved under another parent", [&] { q->SetPosition({0, 0, 5}); c->SetParent(q, false); }, {0, 2, 6}},
        {"new parent moved", [&] { q->SetPosition({0, 0, 7}); }, {0, 2, 8}},
    };
    // Readers of one transform each; the others stay unread between steps.
    for (Transform* r : {g, c}) {
        SCOPED_TRACE(r->gameObject()->name);
        reader = r;
        // The steps end with the child under q, so each pass first restores the starting tree. The
        // version is read after that, or the first step would count the reset as its own change.
        c->SetParent(p, false);
        c->SetLocalPosition({0, 0, 0});
        p->SetPosition({0, 0, 0});
        seen = reader->version();
        for (const Step& s : steps) {
            SCOPED_TRACE(s.what);
            if (s.change) s.change();
            const std::uint64_t now = reader->version();
            // The check works both ways: a step that moves something must change the version, and
            // the empty step must leave it alone.
            EXPECT_EQ(now != seen, static_cast<bool>(s.change));
            seen = now;
            ExpectVec(g->position(), s.grandchildAt);
        }
    }
}
