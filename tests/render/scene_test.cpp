/*
 * Each test builds a small world through the fixture's helpers, draws it with Draw, and then
 * judges the result by counting pixels in a rectangle, reading single pixels with At, or comparing
 * the renderer's counters. Rows are counted from the top of the picture, so row 0 is the top edge.
 * Pixel checks use halves and loose thresholds rather than exact outlines. Where a test draws
 * several times, it changes the same world between draws, so a later frame also proves that the
 * change reached the renderer.
 */
#include "render/RenderFixture.h"

#include "engine/light.h"
#include "engine/log.h"
#include "engine/serialize.h"
#include "engine/meshbuilder.h"
#include "engine/render.h"

using namespace engine;
using rendertest::Pixel;

namespace {

class SceneRender : public rendertest::RenderFixture {};

struct Placement {
    const char* name;
    Vector3 position;
    // Expected share of red in each half: left, right, top, bottom.
    bool left, right, top, bottom;
};

// The camera sits at the default place and looks along +z. A box 1.5 wide at x = 2.5 spans 1.75 to
// 3.25, so it never crosses x = 0 and the left half stays free of red. In height it spans -0.75 to
// 0.75, so the top and bottom halves both see it.
TEST_F(SceneRender, BoxAppearsWhereTheWorldPutsIt) {
    const Placement cases[] = {
        {"right of centre", {2.5f, 0, 8}, false, true, true, true},
        {"left of centre", {-2.5f, 0, 8}, true, false, true, true},
        {"above", {0, 2.0f, 8}, true, true, true, false},
        {"below", {0, -2.0f, 8}, true, true, false, true},
        {"behind the camera", {0, 0, -8}, false, false, false, false},
    };
    AddCamera();
    GameObject* box = AddMesh("Box", MakeBoxMesh({1.5f, 1.5f, 1.5f}), {0.9f, 0.1f, 0.1f, 1}, {});
    // One box is moved through the cases, so each frame must use the current transform and not the
    // one from the first draw.
    for (const Placement& c : cases) {
        SCOPED_TRACE(c.name);
        box->transform()->SetPosition(c.position);
        Image frame = Draw();
        // The halves below are worked out from kWidth and kHeight. A frame of another size would
        // make the counts meaningless, so the test stops here.
        ASSERT_EQ(frame.width, kWidth);
        ASSERT_EQ(frame.height, kHeight);
        const int w = kWidth, h = kHeight, margin = 4;  // keep away from the centre lines
        EXPECT_EQ(Count(frame, 0, 0, w / 2 - margin, h, Reddish) > 0, c.left);
        EXPECT_EQ(Count(frame, w / 2 + margin, 0, w, h, Reddish) > 0, c.right);
        EXPECT_EQ(Count(frame, 0, 0, w, h / 2 - margin, Reddish) > 0, c.top);
        EXPECT_EQ(Count(frame, 0, h / 2 + margin, w, h, Reddish) > 0, c.bottom);
    }
}

TEST_F(SceneRender, FrameIsNotBlankAndSkyRunsFromHorizonToZenith) {
    Camera* camera = AddCamera();
    camera->clearFlags = CameraClearFlags::Skybox;
    camera->transform()->SetEulerAngles({-20, 0, 0});  // looking up a little: the horizon is low on screen
    AddMesh("Box", MakeBoxMesh({1, 1, 1}), {0.9f, 0.1f, 0.1f, 1}, {0, 0, 6});
    Image frame = Draw();
    Pixel top = At(frame, kWidth / 2, 0);
    // Column 2 is near the left edge, away from the box, which is centred across the picture.
    Pixel low = At(frame, 2, kHeight - 1);
    const RenderSettings& s = renderer->settings;
    // The top of the picture is nearer the zenith colour than the bottom is.
    auto distance = [](Pixel p, const Color& c) {
        // Colours run from 0 to 1 and pixels from 0 to 255, hence the factor. The result is the
        // sum of the three channel differences.
        return std::abs(p.r - c.r * 255) + std::abs(p.g - c.g * 255) + std::abs(p.b - c.b * 255);
    };
    // Both pixels are measured against skyTop alone, so the test needs only the direction of the
    // gradient and not its formula.
    EXPECT_LT(distance(top, s.skyTop), distance(low, s.skyTop));
    EXPECT_GT(Count(frame, 0, 0, kWidth, kHeight, rendertest::RenderFixture::Reddish), 50);
}

TEST_F(SceneRender, ClockwiseTrianglesFaceTheViewerAndAnticlockwiseOnesAreCulled) {
    AddCamera();
    // Seen from the camera (+x right, +y up on screen): a, b, c run clockwise.
    Vector3 a{-1, -1, 5}, b{0, 1, 5}, c{1, -1, 5};
    struct Case {
        const char* name;
        // Both cases use the same three corners. Swapping the last two indices reverses the
        // winding and changes nothing else.
        std::vector<int> triangle;
        bool visible;
    } cases[] = {{"clockwise", {0, 1, 2}, true}, {"anticlockwise", {0, 2, 1}, false}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        auto mesh = std::make_shared<Mesh>();
        mesh->SetVertices({a, b, c});
        mesh->SetTriangles(k.triangle);
        // The vertices already carry z = 5, so the object itself stays at the origin.
        GameObject* g = AddMesh("Triangle", mesh, {0.9f, 0.1f, 0.1f, 1}, {});
        Image frame = Draw();
        EXPECT_EQ(Count(frame, 0, 0, kWidth, kHeight, Reddish) > 100, k.visible);
        // Without this the clockwise triangle would still be drawn in the second case, and its red
        // would be counted for the culled one.
        world->DestroyImmediate(g);
    }
}

TEST_F(SceneRender, FaceTowardsTheLightIsBrighterThanFaceAway) {
    AddCamera();
    // Fog would mix its own colour into both readings and blur the difference between lit and
    // dark.
    renderer->settings.fog = false;
    GameObject* light = world->CreateGameObject("Sun");
    light->AddComponent<Light>();
    AddMesh("Box", MakeBoxMesh({2, 2, 2}), {0.8f, 0.8f, 0.8f, 1}, {0, 0, 6});
    // The camera sees the box's -z face: lit when the light travels along +z.
    light->transform()->SetForward(Vec3::forward);
    Pixel lit = At(Draw(), kWidth / 2, kHeight / 2);
    light->transform()->SetForward(Vec3::back);
    Pixel dark = At(Draw(), kWidth / 2, kHeight / 2);
    EXPECT_GT(lit.g, dark.g + 80);
    // Ambient alone still shows the face.
    EXPECT_GT(dark.g, 40);
}

TEST_F(SceneRender, EditedMeshIsUploadedAgain) {
    AddCamera();
    auto mesh = MakeBoxMesh({1.5f, 1.5f, 1.5f});
    AddMesh("Box", mesh, {0.9f, 0.1f, 0.1f, 1}, {0, 0, 8});
    // Starts from a fresh box on each call, so shifts do not add up: -2.5 is measured from the
    // centre and not from the earlier +2.5.
    auto shifted = [&](float dx) {
        std::vector<Vector3> v = MakeBoxMesh({1.5f, 1.5f, 1.5f})->vertices();
        for (auto& p : v) p.x += dx;
        return v;
    };
    mesh->SetVertices(shifted(2.5f));
    Image right = Draw();
    // A copy taken after the first draw. Later checks compare against it, so they do not depend on
    // how many uploads that draw needed.
    long uploads = renderer->stats().meshUploads;
    // The shifted box spans x from 1.75 to 3.25, well clear of the middle, so the halves can meet
    // at kWidth / 2 without a margin.
    EXPECT_GT(Count(right, kWidth / 2, 0, kWidth, kHeight, Reddish), 0);
    EXPECT_EQ(Count(right, 0, 0, kWidth / 2, kHeight, Reddish), 0);

    // Same size, new positions: the buffers are rewritten in place.
    mesh->SetVertices(shifted(-2.5f));
    Image left = Draw();
    EXPECT_EQ(renderer->stats().meshUploads, uploads + 1);
    EXPECT_GT(Count(left, 0, 0, kWidth / 2, kHeight, Reddish), 0);
    EXPECT_EQ(Count(left, kWidth / 2, 0, kWidth, kHeight, Reddish), 0);

    // An unchanged mesh is not sent again.
    Draw();
    EXPECT_EQ(renderer->stats().meshUploads, uploads + 1);

    // Growing past the old buffers: two boxes, both halves.
    MeshBuilder both;
    both.AddBox({-2.5f, 0, 0}, {1.5f, 1.5f, 1.5f});
    both.AddBox({2.5f, 0, 0}, {1.5f, 1.5f, 1.5f});
    MeshPtr grown = both.Build("Two");
    // The vertices grow first and the indices come last, so at no step does an index point past
    // the vertices.
    mesh->SetVertices(grown->vertices());
    mesh->SetNormals(grown->normals());
    mesh->SetUV(grown->uv());
    mesh->SetTriangles(grown->triangles());
    Image two = Draw();
    EXPECT_GT(Count(two, 0, 0, kWidth / 2, kHeight, Reddish), 0);
    EXPECT_GT(Count(two, kWidth / 2, 0, kWidth, kHeight, Reddish), 0);
    // Two boxes of 6 faces with 2 triangles each: 2 * 12 = 24.
    EXPECT_EQ(renderer->stats().triangles, 24);
}

TEST_F(SceneRender, TransparentDrawsOverOpaqueWhateverTheCreationOrder) {
    AddCamera();
    // The glass is created first, so only the sorting puts it after the box behind it.
    AddMesh("Glass", MakeBoxMesh({3, 3, 0.1f}), {0.1f, 0.1f, 0.9f, 0.5f}, {0, 0, 5});
    AddMesh("Box", MakeBoxMesh({1.5f, 1.5f, 1.5f}), {0.9f, 0.1f, 0.1f, 1}, {0, 0, 8});
    Pixel p = At(Draw(), kWidth / 2, kHeight / 2);
    // Red must come through the glass and blue must come from it. Drawn in the wrong order, the
    // box would be hidden by the glass or paint over it, and one of the two colours would be
    // missing.
    EXPECT_GT(p.r, 40);
    EXPECT_GT(p.b, 40);
}

TEST_F(SceneRender, FogTurnsFarObjectsToTheFogColour) {
    AddCamera();
    RenderSettings& s = renderer->settings;
    s.fog = true;
    s.fogStart = 10;
    s.fogEnd = 30;
    s.fogColor = {0, 1, 0, 1};
    GameObject* box = AddMesh("Box", MakeBoxMesh({4, 4, 4}), {0.9f, 0.1f, 0.1f, 1}, {0, 0, 6});
    // The front face is at z = 6 - 2 = 4, nearer than fogStart, so the box keeps its own red.
    Pixel nearBox = At(Draw(), kWidth / 2, kHeight / 2);
    // The front face is now at z = 58, past fogEnd at 30, so the fog replaces the box colour
    // completely and the exact values 0 and 255 can be expected.
    box->transform()->SetPosition({0, 0, 60});
    Pixel farBox = At(Draw(), kWidth / 2, kHeight / 2);
    EXPECT_TRUE(rendertest::RenderFixture::Reddish(nearBox));
    EXPECT_EQ(farBox.r, 0);
    EXPECT_EQ(farBox.g, 255);
}

TEST_F(SceneRender, StatsCountDrawsAndCullObjectsOutsideTheView) {
    AddCamera();
    AddMesh("In view", MakeBoxMesh({1, 1, 1}), {0.9f, 0.1f, 0.1f, 1}, {0, 0, 6});
    AddMesh("Behind", MakeBoxMesh({1, 1, 1}), {0.9f, 0.1f, 0.1f, 1}, {0, 0, -6});
    AddMesh("Far beyond the far plane", MakeBoxMesh({1, 1, 1}), {0.9f, 0.1f, 0.1f, 1}, {0, 0, 2000});
    // It stands inside the view, so being inactive is the only reason for it not to be drawn.
    GameObject* hidden = AddMesh("Inactive", MakeBoxMesh({1, 1, 1}), {0.9f, 0.1f, 0.1f, 1}, {0, 1, 6});
    hidden->SetActive(false);
    Draw();
    const RenderStats& stats = renderer->stats();
    EXPECT_EQ(stats.triangles, 12);
    EXPECT_EQ(stats.drawCalls, 1);
    // Only the boxes behind the camera and past the far plane count as culled. The inactive one is
    // in neither count.
    EXPECT_EQ(stats.culled, 2);
}

TEST_F(SceneRender, ScreenshotWritesThePixelsOfTheFrame) {
    AddCamera();
    AddMesh("Box", MakeBoxMesh({1.5f, 1.5f, 1.5f}), {0.9f, 0.1f, 0.1f, 1}, {2.5f, 0, 8});
    Image frame = Draw();
    std::string path = ::testing::TempDir() + "render_screenshot.png";
    std::string error;
    ASSERT_TRUE(runner.Screenshot(path, &error)) << error;
    auto bytes = ReadTextFile(path, &error);
    ASSERT_TRUE(bytes) << error;
    // The span only views the bytes that were read, so they have to stay alive while the image is
    // decoded.
    auto decoded = DecodeImage(std::span(reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size()), &error);
    ASSERT_TRUE(decoded) << error;
    // PNG is lossless, so size and pixels must match exactly.
    EXPECT_EQ(*decoded, frame);
    EXPECT_FALSE(runner.Screenshot("/nonexistent-dir/shot.png", &error));
    EXPECT_FALSE(error.empty());
}

TEST_F(SceneRender, NoCameraGivesABlackFrameNotACrash) {
    AddMesh("Box", MakeBoxMesh({1, 1, 1}), {0.9f, 0.1f, 0.1f, 1}, {0, 0, 6});
    Image frame = Draw();
    // The box would be in front of a default camera, so a single non-zero channel would mean that
    // something was drawn.
    EXPECT_EQ(Count(frame, 0, 0, kWidth, kHeight, [](Pixel p) { return p.r + p.g + p.b > 0; }), 0);
}

TEST_F(SceneRender, MeshWithIndexPastItsVerticesIsSkipped) {
    AddCamera();
    auto broken = std::make_shared<Mesh>();
    broken->SetVertices({{-1, -1, 5}, {0, 1, 5}, {1, -1, 5}});
    // With 3 vertices the valid indices are 0 to 2, so 7 is out of range.
    broken->SetTriangles({0, 1, 7});
    AddMesh("Broken", broken, {0.9f, 0.1f, 0.1f, 1}, {});
    // Capturing starts before Draw because the mesh is checked, and the message logged, while
    // drawing.
    ScopedLogCapture log;
    Draw();
    EXPECT_TRUE(log->Contains("past its 3 vertices"));
    EXPECT_EQ(renderer->stats().triangles, 0);
}

}  // namespace
