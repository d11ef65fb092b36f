/*
 * Builds a small scenery tree, merges it with BatchStaticMeshes and compares the triangle corners
 * in world space before and after. The comparison ignores order and how the meshes are divided, so
 * it shows whether geometry was moved, lost or doubled by the merge. Renderers that were merged
 * must be switched off while their objects stay in the world.
 */
#include "engine/meshbuilder.h"
#include "engine/proceduralart.h"
#include "engine/staticbatch.h"
#include "engine/transform.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <tuple>

using namespace engine;

namespace {

GameObject* Box(World& world, const std::string& name, const Vector3& position, const Color& color, Transform* parent) {
    MeshBuilder b;
    // Three different side lengths and a turn of 30 degrees make a swapped axis or a dropped
    // rotation show up in the corners.
    b.AddBox(Vec3::zero, {1, 2, 3});
    GameObject* g = world.CreateGameObject(name, parent);
    g->transform()->SetPositionAndRotation(position, Quat::Euler(0, 30, 0));
    g->AddComponent<MeshFilter>()->mesh = b.Build(name);
    g->AddComponent<MeshRenderer>()->SetMaterial(MakeMaterial(color));
    return g;
}

// Every triangle's corners in world space, in any order.
std::multiset<std::tuple<int, int, int>> WorldCorners(const std::vector<MeshRenderer*>& renderers) {
    // A multiset keeps repeats, so a triangle merged twice or lost changes the result. One box
    // gives 12 * 3 = 36 entries.
    std::multiset<std::tuple<int, int, int>> out;
    for (MeshRenderer* r : renderers) {
        const Mesh& mesh = *r->GetComponent<MeshFilter>()->mesh;
        for (int i : mesh.triangles()) {
            Vector3 p = r->transform()->TransformPoint(mesh.vertices()[static_cast<size_t>(i)]);
            // Rounding to thousandths turns 1.2344 into 1234, so small float differences from
            // baking the transforms do not matter.
            out.insert({static_cast<int>(std::lround(p.x * 1000)), static_cast<int>(std::lround(p.y * 1000)),
                        static_cast<int>(std::lround(p.z * 1000))});
        }
    }
    return out;
}

}  // namespace

TEST(StaticBatch, MergesByCellAndColourKeepingEveryTriangleWhereItWas) {
    World world;
    GameObject* root = world.CreateGameObject("Scenery");
    const Color red{0.8f, 0.1f, 0.1f, 1}, blue{0.1f, 0.1f, 0.8f, 1}, glass{0.5f, 0.5f, 0.9f, 0.5f};
    GameObject* a = Box(world, "a", {10, 0, 10}, red, root->transform());
    Box(world, "a roof", {0, 3, 0}, blue, a->transform());
    Box(world, "b", {40, 0, 20}, red, root->transform());        // same cell, same colour as a
    Box(world, "c", {250, 0, 10}, red, root->transform());       // another cell
    GameObject* pane = Box(world, "pane", {12, 0, 12}, glass, root->transform());  // blended: left alone
    GameObject* hidden = Box(world, "hidden", {14, 0, 14}, red, root->transform());
    hidden->SetActive(false);
    // Taken before the merge switches renderers off. The inactive box is not in this set, so its
    // corners are gathered separately.
    const auto before = WorldCorners(root->GetComponentsInChildren<MeshRenderer>());
    const auto hiddenCorners = WorldCorners({hidden->GetComponent<MeshRenderer>()});

    // With cells of 100, x = 10 and x = 40 fall in cell 0 and x = 250 falls in cell 2.
    GameObject* batches = BatchStaticMeshes(world, *root, 100.0f);
    ASSERT_NE(batches, nullptr);
    // Red in the first cell, blue in the first cell, red in the third.
    EXPECT_EQ(batches->transform()->childCount(), 3);
    // The originals stay for everything but drawing.
    for (const char* name : {"a", "a roof", "b", "c"}) EXPECT_NE(world.Find(name), nullptr) << name;
    // Passing true includes the inactive box, whose renderer must keep its enabled flag.
    for (MeshRenderer* r : root->GetComponentsInChildren<MeshRenderer>(true)) {
        bool keeps = r->gameObject() == pane || r->gameObject() == hidden;
        EXPECT_EQ(r->enabled(), keeps) << r->name();
    }
    auto after = WorldCorners(batches->GetComponentsInChildren<MeshRenderer>());
    auto drawnBefore = before;
    // Erasing through find removes one entry per corner. Erasing by value would remove all equal
    // corners, including those of other boxes. Each find succeeds because the pane was part of the
    // earlier set.
    for (const auto& c : WorldCorners({pane->GetComponent<MeshRenderer>()})) drawnBefore.erase(drawnBefore.find(c));
    EXPECT_EQ(after, drawnBefore);
    for (const auto& c : hiddenCorners) EXPECT_EQ(after.count(c), 0u);

    // Nothing left to merge the second time.
    EXPECT_EQ(BatchStaticMeshes(world, *root, 100.0f), nullptr);
}
