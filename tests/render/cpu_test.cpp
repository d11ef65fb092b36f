// Parts of drawing that need no OpenGL: camera projection, draw order, generated meshes.

#include "engine/backend/CanvasPainter.h"
#include "engine/camera.h"
#include "engine/meshbuilder.h"
#include "engine/proceduralart.h"
#include "engine/render.h"
#include "engine/scene.h"
#include "engine/screen.h"
#include "engine/serialize.h"
#include "engine/transform.h"

#include <gtest/gtest.h>

using namespace engine;

namespace {

// The expected values follow from a 60 degree vertical field of view and an aspect of 1: viewport
// x = 0.5 + 0.5 * x / (z * tan 30). For the point (3, 0, 10) that is 0.5 + 0.5 * 3 / 5.774, about
// 0.76. Depth is measured along the view direction, so a point behind the camera has a negative z.
TEST(Camera, ProjectsLeftHandedWithRightAndUpOnScreen) {
    World world;
    GameObject* g = world.CreateGameObject("Camera");
    g->tag = "MainCamera";
    Camera* camera = g->AddComponent<Camera>();
    ASSERT_EQ(Camera::main(), camera);
    struct Case {
        const char* name;
        Vector3 eulerAngles, point;
        Vector3 expected;  // viewport x, y and the distance ahead
    } cases[] = {
        {"straight ahead", {0, 0, 0}, {0, 0, 10}, {0.5f, 0.5f, 10}},
        {"to the right", {0, 0, 0}, {3, 0, 10}, {0.5f + 0.5f * 3 / (10 * std::tan(Scalar::Deg2Rad * 30)), 0.5f, 10}},
        {"above", {0, 0, 0}, {0, 2, 10}, {0.5f, 0.5f + 0.5f * 2 / (10 * std::tan(Scalar::Deg2Rad * 30)), 10}},
        {"turned right, +x is ahead", {0, 90, 0}, {10, 0, 0}, {0.5f, 0.5f, 10}},
        {"turned right, +z is to the left", {0, 90, 0}, {1, 0, 10}, {-1, 0.5f, 1}},
        {"behind", {0, 0, 0}, {0, 0, -5}, {0.5f, 0.5f, -5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g->transform()->SetEulerAngles(c.eulerAngles);
        Vector3 v = camera->WorldToViewportPoint(c.point, 1.0f);
        EXPECT_NEAR(v.z, c.expected.z, 1e-4f);
        // A negative expected x is only a marker for "off the left edge". With the camera turned
        // right, the point (1, 0, 10) lies 10 to the left and 1 ahead, which really gives about
        // -8.2, so only the sign is checked.
        if (c.expected.x >= 0) EXPECT_NEAR(v.x, c.expected.x, 1e-4f);
        else EXPECT_LT(v.x, 0.0f);  // off the left edge
        EXPECT_NEAR(v.y, c.expected.y, 1e-4f);
    }
}

TEST(Camera, MainIsTheActiveTaggedOneAndSceneFilesSetItsFields) {
    World world;
    // The scene comes from a callback that returns parsed JSON, so no file is needed. The untagged
    // camera stands first in the list, which shows that the tag decides and not the order. The
    // colour has three numbers, and its alpha is expected to become 1.
    world.scenes().RegisterSource("Cameras", [](std::string*) -> std::optional<Json> {
        return Json::parse(R"({"objects": [
            {"id": 1, "name": "Other", "components": [{"type": "Camera", "fields": {"fieldOfView": 30}}]},
            {"id": 2, "name": "Main", "tag": "MainCamera", "components": [{"type": "Camera", "fields": {
                "fieldOfView": 45, "nearClipPlane": 0.1, "farClipPlane": 500,
                "clearFlags": 2, "backgroundColor": [1, 0, 0]}}]}]})");
    });
    ASSERT_TRUE(world.scenes().LoadSceneNow("Cameras"));
    Camera* main = Camera::main();
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(main->gameObject()->name, "Main");
    EXPECT_FLOAT_EQ(main->fieldOfView, 45);
    EXPECT_FLOAT_EQ(main->nearClipPlane, 0.1f);
    EXPECT_FLOAT_EQ(main->farClipPlane, 500);
    EXPECT_EQ(main->clearFlags, CameraClearFlags::SolidColor);
    EXPECT_EQ(main->backgroundColor, (Color{1, 0, 0, 1}));
    // The other camera is still active but has no tag, so there is no fallback to it and main()
    // gives null.
    main->gameObject()->SetActive(false);
    EXPECT_EQ(Camera::main(), nullptr);
}

// Opaque pieces come first and blended ones after them, each group sorted by queue and then by
// depth. The transparent flag outranks the queue: the flagged piece in queue 2000 is drawn after
// the ground in 2450, yet before the glass in 3000. Blended surfaces need the far ones drawn first
// to mix correctly, while near-first order spares hidden opaque pixels.
TEST(DrawOrder, QueueFirstOpaqueNearToFarThenBlendedFarToNear) {
    World world;
    auto add = [&](const char* name, float z, int queue, bool transparent) {
        GameObject* g = world.CreateGameObject(name);
        g->transform()->SetPosition({0, 0, z});
        g->AddComponent<MeshFilter>()->mesh = MakeBoxMesh({1, 1, 1});
        auto m = std::make_shared<Material>();
        m->name = name;
        m->renderQueue = queue;
        m->transparent = transparent;
        g->AddComponent<MeshRenderer>()->SetMaterial(m);
        return g;
    };
    // The pieces are added out of order on purpose, so a list that merely kept creation order
    // would fail.
    add("glass near", 2, 3000, true);
    add("glass far", 9, 3000, true);
    add("overlay glass", 1, 3100, true);
    add("wall far", 8, 2000, false);
    add("wall near", 3, 2000, false);
    add("ground", 1, 2450, false);
    add("background", 50, 1000, false);
    add("flagged transparent in the opaque queue", 4, 2000, true);
    // This object and the next must not appear in the list: one has a mesh but no renderer, the
    // other has its renderer disabled.
    world.CreateGameObject("no renderer")->AddComponent<MeshFilter>()->mesh = MakeBoxMesh({1, 1, 1});
    add("disabled", 5, 2000, false)->GetComponent<MeshRenderer>()->SetEnabled(false);

    std::vector<std::string> order;
    // With the identity matrix, and x and y at zero, z alone decides which piece is nearer.
    for (const DrawItem& item : CollectDrawItems(world, Matrix4(1.0f))) order.push_back(item.material->name);
    EXPECT_EQ(order, (std::vector<std::string>{"background", "wall near", "wall far", "ground",
                                               "flagged transparent in the opaque queue", "glass far", "glass near",
                                               "overlay glass"}));
}

// Every triangle of a convex solid must face away from its inside.
void ExpectFacesOutward(const Mesh& mesh, const Vector3& inside) {
    // The inside point has to lie within the solid, and the solid has to be convex; otherwise a
    // correct face could seem to point inward. An empty mesh fails at once, as the loop would have
    // nothing to check.
    const auto& v = mesh.vertices();
    const auto& t = mesh.triangles();
    ASSERT_FALSE(t.empty());
    for (size_t i = 0; i < t.size(); i += 3) {
        Vector3 a = v[t[i]], b = v[t[i + 1]], c = v[t[i + 2]];
        // The order of the corners sets the direction of this cross product, so its sign against
        // the line from the inside point to the face tells whether the winding is outward.
        Vector3 n = Vec3::Cross(b - a, c - a);
        Vector3 centroid = (a + b + c) / 3.0f;
        ASSERT_GT(Vec3::Dot(n, centroid - inside), 0) << mesh.name << " triangle " << i / 3;
        // The stored normal, used for lighting, must lie on the same side as the winding. Only the
        // first corner of the triangle is compared.
        EXPECT_GT(Vec3::Dot(mesh.normals()[t[i]], n), 0) << mesh.name << " normal " << i / 3;
    }
}

TEST(MeshBuilder, SolidsFaceOutwardAndAppendKeepsWindingUnderMirroring) {
    MeshBuilder box, cylinder, cone;
    box.AddBox({1, 2, 3}, {2, 4, 6});
    cylinder.AddCylinder({0, 0, 0}, 1, 3, 7);
    cone.AddCone({0, 0, 0}, 1, 2, 5);
    ExpectFacesOutward(*box.Build("box"), {1, 2, 3});
    ExpectFacesOutward(*cylinder.Build("cylinder"), {0, 1.5f, 0});
    ExpectFacesOutward(*cone.Build("cone"), {0, 0.5f, 0});
    ExpectFacesOutward(*MakeBoxMesh({1, 2, 3}), {0, 0, 0});

    MeshBuilder mirrored;
    // Mirroring x turns the winding of a triangle around, so Append has to reverse the corner
    // order or all faces would point inward. The box centre moves from x = 1 to 5 - 1 = 4, which
    // gives the inside point below. Reordering corners needs no new vertices, so the vertex count
    // stays the same.
    mirrored.Append(*box.Build("box"), TRS({5, 0, 0}, Quat::identity, {-1, 1, 1}));
    ExpectFacesOutward(*mirrored.Build("mirrored box"), {4, 2, 3});
    EXPECT_EQ(mirrored.vertexCount(), box.vertexCount());
}

TEST(Scenery, SameSeedSamePlacesAndNothingStandsOnThePath) {
    std::vector<Vector3> path = {{0, 0, 0}, {0, 0, 100}, {60, 0, 160}};
    SceneryOptions options;
    // A new World for each call means that two runs have only their arguments in common, so equal
    // results must come from the seed.
    auto positions = [&](std::uint64_t seed) {
        World world;
        GameObject* root = CreateScenery(world, path, seed, options);
        std::vector<Vector3> out;
        for (Transform* child : root->transform()->children()) {
            EXPECT_NE(child->GetComponent<MeshRenderer>(), nullptr);
            out.push_back(child->position());
        }
        return out;
    };
    std::vector<Vector3> a = positions(7), b = positions(7), c = positions(8);
    // The minimum count keeps the comparisons below from passing on empty or nearly empty lists.
    ASSERT_GE(a.size(), 8u);
    EXPECT_EQ(a, b);
    EXPECT_NE(a, c);
    for (const Vector3& p : a)
        for (const Vector3& q : path) EXPECT_GT(Vec3::Distance(p, q), options.clearance);
}

TEST(Scenery, PiecesAreMadeOfColouredMeshes) {
    World world;
    GameObject* building = CreateBuilding(world, {0, 0, 0}, Quat::identity, {9, 10, 7}, {0.8f, 0.7f, 0.6f, 1});
    GameObject* tree = CreateTree(world, {20, 0, 0});
    GameObject* platform = CreatePlatform(world, {0, 0.35f, 30}, Quat::identity, 40);
    GameObject* ground = CreateGround(world, {0, 0, 0}, 500);
    GameObject* house = CreateHouse(world, {40, 0, 0}, Quat::identity, {8, 6, 7}, {0.8f, 0.7f, 0.6f, 1});
    GameObject* broadleaf = CreateBroadleafTree(world, {60, 0, 0});
    for (GameObject* g : {building, tree, platform, ground, house, broadleaf}) {
        SCOPED_TRACE(g->name);
        auto renderers = g->GetComponentsInChildren<MeshRenderer>();
        ASSERT_FALSE(renderers.empty());
        for (MeshRenderer* r : renderers) {
            ASSERT_NE(r->material(), nullptr);
            MeshFilter* f = r->GetComponent<MeshFilter>();
            ASSERT_TRUE(f && f->mesh);
            // Triangles use one index for both lists, so each vertex needs its own normal.
            EXPECT_EQ(f->mesh->normals().size(), f->mesh->vertices().size());
        }
    }
    // A building of three floors on four sides has windows, standing on its base.
    Transform* windows = building->transform()->Find("Windows");
    ASSERT_NE(windows, nullptr);
    MeshPtr w = windows->GetComponent<MeshFilter>()->mesh;
    // triangles() is a flat list of indices, three to a triangle. One rectangle on each floor and
    // side would take 3 floors * 4 sides * 2 triangles * 3 = 72 indices, so more than 72 means
    // more than one rectangle per wall and floor.
    EXPECT_GT(w->triangles().size(), 3u * 2 * 3 * 4);
    // The building is 10 high, so a centre at y = 5 puts its base at 0.
    EXPECT_NEAR(building->GetComponent<MeshFilter>()->mesh->boundsCenter().y, 5.0f, 1e-4f);
    // A house has one roof, pitched: its ridge stands above the walls.
    Transform* roof = house->transform()->Find("Roof");
    ASSERT_NE(roof, nullptr);
    MeshPtr r = roof->GetComponent<MeshFilter>()->mesh;
    // The top of the mesh is its centre plus half its height. The expected ridge is the wall
    // height 6 plus 0.35 of the width 8, so 6 + 2.8 = 8.8.
    EXPECT_NEAR(r->boundsCenter().y + r->boundsSize().y / 2, 6.0f + 8 * 0.35f, 1e-3f);
    EXPECT_EQ(house->transform()->childCount(), 2) << "roof and windows";
}

TEST(Screen, FullScreenWithoutAWindowOnlyKeepsTheFlagAndListenersCanLeave) {
    Screen screen;
    screen.SetFullScreen(true);
    EXPECT_TRUE(screen.fullScreen());
    int calls = 0;
    // The id is declared before the lambda, which captures it by reference: the handler runs after
    // the assignment and so sees the real id.
    int id = 0;
    id = screen.SubscribePause([&](bool) {
        ++calls;
        // The handler removes itself while the notification is still running, so the screen must
        // cope with its listeners changing during a report. The second report then finds nobody,
        // and the count stays 1.
        screen.UnsubscribePause(id);
    });
    screen.ReportPaused(true);
    screen.ReportPaused(false);
    EXPECT_EQ(calls, 1);
}

}  // namespace

namespace {

// Half the cross product of two edges is the area of a triangle. The absolute value makes the
// winding irrelevant, and overlapping triangles would count twice, so a fill that covers a spot
// twice shows up as too large. An empty list gives 0.
float Area(const std::vector<Vector2>& t) {
    float a = 0;
    for (size_t i = 0; i + 2 < t.size(); i += 3) {
        Vector2 u = t[i + 1] - t[i], v = t[i + 2] - t[i];
        a += std::abs(u.x * v.y - u.y * v.x) * 0.5f;
    }
    return a;
}

// Sum of the angles at each triangle's first corner, the radial fills' centre.
float SweptDegrees(const std::vector<Vector2>& t) {
    // This relies on the fill putting the centre first in each triangle; with another corner first
    // the angles would add up to something else.
    float a = 0;
    for (size_t i = 0; i + 2 < t.size(); i += 3)
        a += Vec3::Angle(Vector3(t[i + 1] - t[i], 0), Vector3(t[i + 2] - t[i], 0));
    return a;
}

TEST(ImageFill, LinearFillsCoverTheAmountAndRadialOnesSweepIt) {
    using FM = ui::Image::FillMethod;
    // The number is the full sweep in degrees, and 0 marks the linear methods, which are measured
    // by area instead.
    const std::pair<FM, float> methods[] = {
        {FM::Horizontal, 0}, {FM::Vertical, 0}, {FM::Radial90, 90}, {FM::Radial180, 180}, {FM::Radial360, 360}};
    for (auto [method, range] : methods)
        for (int origin = 0; origin < 4; ++origin)
            for (bool clockwise : {true, false})
                for (float amount : {0.0f, 0.1f, 0.25f, 0.5f, 0.6f, 0.9f, 1.0f}) {
                    ui::Image image;
                    image.type = ui::Image::Type::Filled;
                    image.fillMethod = method;
                    image.fillOrigin = origin;
                    image.fillClockwise = clockwise;
                    image.fillAmount = amount;
                    auto t = backend::FillTriangles(image);
                    SCOPED_TRACE(testing::Message() << "method " << static_cast<int>(method) << " origin " << origin
                                                    << " clockwise " << clockwise << " amount " << amount);
                    if (range == 0) {
                        EXPECT_NEAR(Area(t), amount, 1e-4f);
                    } else {
                        // Area would not do here, because equal angles cut unequal parts of a
                        // square. A quarter of Radial90 sweeps 0.25 * 90 = 22.5 degrees from a
                        // corner and covers 0.5 * tan 22.5, about 0.21 of the square, not 0.25.
                        EXPECT_NEAR(SweptDegrees(t), amount * range, 0.05f);
                    }
                    // Halves and wholes cover that share of the square whatever the method (by symmetry).
                    if (amount == 0.5f || amount == 1.0f) {
                        // At one half the cut runs along a line of symmetry, for Radial90 the 45
                        // degree diagonal, so area and amount agree again.
                        EXPECT_NEAR(Area(t), amount, 1e-4f);
                    }
                    // Points must stay within the unit square, with a small margin for rounding,
                    // or the fill would be drawn outside the image.
                    for (const Vector2& p : t) {
                        EXPECT_GE(std::min(p.x, p.y), -1e-5f);
                        EXPECT_LE(std::max(p.x, p.y), 1 + 1e-5f);
                    }
                }
    ui::Image simple;
    // The type is left at its default, so the amount is ignored and the area is the whole square,
    // 1 and not 0.3.
    simple.fillAmount = 0.3f;  // only Filled images are cut
    EXPECT_NEAR(Area(backend::FillTriangles(simple)), 1.0f, 1e-6f);
}

}  // namespace
