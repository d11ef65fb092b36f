#include "MenuFixture.h"

#include "menu/MenuBackdrop.h"
#include "menu/TramSelection.h"

#include "engine/camera.h"
#include "engine/input.h"
#include "engine/mesh.h"
#include "engine/screen.h"
#include "engine/transform.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

using namespace Halvorn::Track;
using namespace Halvorn::Track::testing;
using engine::Vector3;

namespace {

struct Size {
    int w, h;
};
constexpr Size kSizes[] = {{800, 600}, {1280, 720}, {1920, 1080}, {720, 1280}};

// Every mesh vertex under `root`, in world space.
std::vector<Vector3> WorldVertices(engine::GameObject& root) {
    std::vector<Vector3> out;
    std::function<void(engine::GameObject&)> visit = [&](engine::GameObject& g) {
        if (!g.activeSelf()) return;
        if (auto* filter = g.GetComponent<engine::MeshFilter>(); filter && filter->mesh)
            for (const Vector3& v : filter->mesh->vertices()) out.push_back(g.transform()->TransformPoint(v));
        for (engine::Transform* child : g.transform()->children()) visit(*child->gameObject());
    };
    visit(root);
    return out;
}

// Pitch of a camera's view in degrees: positive looking down.
float Pitch(const engine::Camera& camera) {
    const Vector3 f = camera.transform()->forward();
    return std::asin(-f.y) * 180.0f / engine::Scalar::PI;
}

class Backdrop : public MenuFixture {
protected:
    void OpenGarage() {
        LoadMenu();
        Settle();
        ASSERT_TRUE(Tap("playButton"));
        Settle();
        ASSERT_TRUE(TramSelection::_instance);
    }
    void Resize(const Size& s) {
        world.Get<engine::Screen>().SetSize(s.w, s.h);
        world.Get<engine::Input>().SetScreenSize(s.w, s.h);
        Run(kDt);
    }
    // The houses, trees and stop furniture the level scenery put into the backdrop.
    std::vector<engine::GameObject*> SceneryItems() {
        std::vector<engine::GameObject*> items;
        engine::GameObject* scenery = world.Find("Backdrop");
        EXPECT_TRUE(scenery);
        if (!scenery) return items;
        std::function<void(engine::GameObject&)> visit = [&](engine::GameObject& g) {
            if (g.name == "Building" || g.name == "House" || g.name == "Tree" || g.name == "Shelter" ||
                g.name == "NameSign")
                items.push_back(&g);
            for (engine::Transform* child : g.transform()->children()) visit(*child->gameObject());
        };
        visit(*scenery);
        return items;
    }
};

}  // namespace

// Each tram of the garage, shown in turn, lies wholly inside the garage
// camera's view at each window shape, with a margin, and fills a fair part of it.
TEST_F(Backdrop, TheGarageCameraSeesTheWholeTramAtEveryWindowSize) {
    OpenGarage();
    engine::Camera* camera = menu().SelectionCamera.get();
    ASSERT_TRUE(camera && camera->enabled());
    TramSelection& garage = *TramSelection::_instance;
    for (int t = 0; t < garage.tramCount(); ++t) {
        SCOPED_TRACE("tram " + std::to_string(t));
        if (t > 0) {
            ASSERT_TRUE(Tap("nextTramBtn"));
        }
        engine::GameObject* tram = garage.allTrams[static_cast<size_t>(t)].get();
        ASSERT_TRUE(tram && tram->activeInHierarchy());
        for (const Size& s : kSizes) {
            SCOPED_TRACE(std::to_string(s.w) + "x" + std::to_string(s.h));
            Resize(s);
            const float aspect = static_cast<float>(s.w) / static_cast<float>(s.h);
            float x0 = 1, x1 = 0, y0 = 1, y1 = 0;
            const std::vector<Vector3> vertices = WorldVertices(*tram);
            ASSERT_GT(vertices.size(), 100u);
            for (const Vector3& v : vertices) {
                const Vector3 p = camera->WorldToViewportPoint(v, aspect);
                ASSERT_GT(p.z, camera->nearClipPlane);
                x0 = std::min(x0, p.x), x1 = std::max(x1, p.x), y0 = std::min(y0, p.y), y1 = std::max(y1, p.y);
            }
            EXPECT_GE(x0, 0.03f);
            EXPECT_LE(x1, 0.97f);
            EXPECT_GE(y0, 0.03f);
            EXPECT_LE(y1, 0.97f);
            EXPECT_GT(std::max(x1 - x0, y1 - y0), 0.3f) << "the tram is lost in the distance";
        }
    }
}

// Both menu cameras look nearly level, so that houses and masts stand upright
// on screen, and their view stays narrow enough in a tall window not to bulge.
TEST_F(Backdrop, TheMenuCamerasLookLevelAndKeepTheirViewModest) {
    OpenGarage();
    for (engine::Camera* camera : {menu().menuCamera.get(), menu().SelectionCamera.get()}) {
        ASSERT_TRUE(camera);
        SCOPED_TRACE(camera->gameObject()->name);
        EXPECT_LE(std::abs(Pitch(*camera)), 3.0f);
        Resize({720, 1280});
        EXPECT_LE(camera->fieldOfView, 72.0f);
    }
}

// No house, tree or shelter of the backdrop stands on the rails, and none
// stands between the garage camera and the tram it shows.
TEST_F(Backdrop, NothingStandsOnTheRailsOrInFrontOfTheTram) {
    OpenGarage();
    const std::vector<engine::GameObject*> items = SceneryItems();
    ASSERT_GT(items.size(), 20u);
    const MenuBackdrop::View garage = MenuBackdrop::GarageView();
    for (engine::GameObject* item : items) {
        SCOPED_TRACE(item->name);
        const std::vector<Vector3> vertices = WorldVertices(*item);
        ASSERT_FALSE(vertices.empty());
        float nearest = 1e9f;
        for (const Vector3& v : vertices)
            if (v.z > MenuBackdrop::LineStart && v.z < MenuBackdrop::LineEnd) nearest = std::min(nearest, std::abs(v.x));
        EXPECT_GT(nearest, 1.5f) << "at " << item->transform()->position().x << ", " << item->transform()->position().z;
        // Its footprint against the sight line from the camera to the tram's middle, seen from above.
        const Vector3 a = garage.position, b = garage.target;
        for (const Vector3& v : vertices) {
            const Vector3 ab{b.x - a.x, 0, b.z - a.z}, av{v.x - a.x, 0, v.z - a.z};
            const float along = (ab.x * av.x + ab.z * av.z) / (ab.x * ab.x + ab.z * ab.z);
            if (along <= 0.05f || along >= 0.95f) continue;
            const float across = std::abs(ab.x * av.z - ab.z * av.x) / std::sqrt(ab.x * ab.x + ab.z * ab.z);
            EXPECT_GT(across, 0.5f) << "in the garage camera's sight at " << v.x << ", " << v.z;
            if (across <= 0.5f) break;
        }
    }
}
