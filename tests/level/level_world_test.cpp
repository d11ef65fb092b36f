/*
 * Loads levels built from their description files and measures the finished world: scenery against
 * the tram line, masts, platforms, shelters and camera views. The expected line is computed apart
 * from the scene, by parsing the same file again and sampling its geometry, and the objects are
 * then found in the world by name, tag or component. Three tests repeat this for levels 1 to 15,
 * calling SetUp again before each load. Where a loop could pass by finding nothing, a count or a
 * non-empty check beside it makes an empty level fail.
 */
#include "LevelFixture.h"

#include "engine/mesh.h"
#include "engine/transform.h"
#include "level/AiTramAnimation.h"
#include "level/LevelBuilder.h"
#include "level/LevelDescription.h"
#include "level/LevelGeometry.h"
#include "level/LevelScenery.h"
#include "level/UiController.h"
#include "menu/SceneVocabulary.h"

#include <algorithm>
#include <fstream>

using namespace Halvorn::Track;
using namespace Halvorn::Track::testing;

namespace {

// Height is dropped on both sides, so a point up on a raised stretch compares with one on the
// ground: (0, 5, 0) and (3, 0, 4) are 5 apart.
float GroundDistance(const engine::Vector3& a, const engine::Vector3& b) {
    return engine::Vec3::Distance({a.x, 0, a.z}, {b.x, 0, b.z});
}

// Every line of the level every half metre, straight from its geometry.
std::vector<engine::Vector3> LineSamples(int n) {
    std::ifstream in(LevelPath(n));
    const LevelDescription d = ParseLevelDescription(engine::Json::parse(in));
    const LevelGeometry g(d);
    std::vector<engine::Vector3> points;
    // The start of a line is always sampled, its end only when the length is a multiple of 0.5: a
    // 10.2 m line is last sampled at 10.0. Within a straight stretch the closest sample is at most
    // 0.25 m along from the true closest point, which turns a real 4 m into about 4.01.
    for (size_t l = 0; l < d.lines.size(); ++l)
        for (double at = 0; at <= g.LineLength(static_cast<int>(l)); at += 0.5)
            points.push_back(g.FrameAt(static_cast<int>(l), at, "line").position);
    return points;
}

// Is p within `margin` of the ground rectangle of the object's own mesh (its local bounds)?
bool OnFootprint(engine::GameObject& g, const engine::Vector3& p, float margin) {
    auto* filter = g.GetComponent<engine::MeshFilter>();
    // An object without a mesh has no footprint, so this answers false: callers expecting a clear
    // spot pass, callers expecting something to stand on it fail.
    if (!filter || !filter->mesh) return false;
    // Working in the object's own space makes the test hold for rotated objects, and subtracting
    // the bounds centre allows for a mesh that is not centred on its origin. The height is
    // ignored, and `margin` counts in local units. With a half width of 2 and a margin of 0.5, x
    // is inside up to, but not including, 2.5.
    const engine::Vector3 local = g.transform()->InverseTransformPoint(p) - filter->mesh->boundsCenter();
    const engine::Vector3 half = filter->mesh->boundsSize() * 0.5f;
    return std::abs(local.x) < half.x + margin && std::abs(local.z) < half.z + margin;
}

}  // namespace

class LevelWorld : public LevelFixture {
protected:
    void LoadLevel(int n) {
        std::string error;
        // The text in `error` ends up in the failure message, so a level that does not build says
        // why.
        auto scene = LevelBuilder::BuildFile(LevelPath(n), &error);
        ASSERT_TRUE(scene) << error;
        ASSERT_TRUE(LoadScene("Built", std::move(*scene)));
        Run(0.05);
    }
    // Searching through the mesh filters means that each object returned has one, which is why the
    // tests below use the component without checking for null.
    std::vector<engine::GameObject*> Named(const std::string& name) {
        std::vector<engine::GameObject*> found;
        for (auto* filter : world.FindObjectsOfType<engine::MeshFilter>())
            if (filter->gameObject()->name == name) found.push_back(filter->gameObject());
        return found;
    }
};

TEST_F(LevelWorld, NoBuildingOrTreeStandsOnALineAnAiStreetOrAPlatform) {
    for (int n = 1; n <= 15; ++n) {
        SetUp();
        LoadLevel(n);
        const std::vector<engine::Vector3> line = LineSamples(n);
        // Each AI tram's street: from where it waits to where its marker stops it.
        std::vector<std::pair<engine::Vector3, engine::Vector3>> streets;
        // One marker serves all the AI trams of a level; where there is none, no street is
        // collected and the street check has nothing to do.
        engine::GameObject* target = Find(SceneVocabulary::AiTramTarget);
        for (auto* ai : world.FindObjectsOfType<AiTramAnimation>(true))
            if (target) streets.push_back({ai->transform()->position(), target->transform()->position()});
        const std::vector<engine::GameObject*> platforms = Named("Platform");
        // The opening's camera flight, from the platform view to the driving view.
        const engine::Vector3 from = world.FindWithTag(SceneVocabulary::Tags::ParkCameraPos)->transform()->position(),
                              to = world.FindWithTag(SceneVocabulary::Tags::MainCameraPos)->transform()->position();
        // Counts the items checked, since the loops below would also pass in a level that had lost
        // its scenery.
        int standing = 0;
        for (const char* kind : {"Building", "Tree"})
            for (engine::GameObject* item : Named(kind)) {
                ++standing;
                // The footprint is used as a circle, so subtracting its radius gives the gap from
                // its edge: a centre 10 m from the line with a radius of 5 leaves 5 m, more than
                // the 4 required.
                const LevelScenery::Footprint f = LevelScenery::FootprintOf(*item->transform());
                float nearest = 1e9f;
                for (const engine::Vector3& q : line) nearest = std::min(nearest, GroundDistance(f.centre, q));
                EXPECT_GT(nearest - f.radius, 4.0f) << "Level" << n << " " << kind << " on the line";
                // The street is taken as straight and tried at about a hundred points, so their
                // spacing grows with its length: 2 m apart on a street of 200 m.
                for (auto& [a, b] : streets)
                    for (float t = 0; t <= 1.0f; t += 0.01f)
                        EXPECT_GT(GroundDistance(f.centre, a + (b - a) * t) - f.radius, 4.0f) << "Level" << n << " " << kind << " on the AI street";
                // Measured on the ground as well, so a low item under a high camera path still
                // counts as in the way; the required gap is 2 m here instead of 4.
                for (float t = 0; t <= 1.0f; t += 0.01f)
                    EXPECT_GT(GroundDistance(f.centre, from + (to - from) * t) - f.radius, 2.0f) << "Level" << n << " " << kind << " in the camera's way";
                // The radius serves as the margin and widens the platform's rectangle on each
                // side. That is a little stricter than a true circle at the corners, where an item
                // can be refused without touching.
                for (engine::GameObject* platform : platforms)
                    EXPECT_FALSE(OnFootprint(*platform, f.centre, f.radius)) << "Level" << n << " " << kind << " on a platform";
            }
        EXPECT_GT(standing, 30) << "Level" << n << ": the rest of the scenery stays";
    }
}

TEST_F(LevelWorld, NoMastStandsInATramsWay) {
    for (int n = 1; n <= 15; ++n) {
        SetUp();
        LoadLevel(n);
        const std::vector<engine::Vector3> line = LineSamples(n);
        int poles = 0;
        for (engine::GameObject* masts : Named("Masts"))
            for (const engine::Vector3& v : masts->GetComponent<engine::MeshFilter>()->mesh->vertices()) {
                // The poles, below the arms that reach over the line at the wire.
                if (v.y > line.front().y + 4.0f) continue;
                ++poles;
                float nearest = 1e9f;
                for (const engine::Vector3& q : line) nearest = std::min(nearest, GroundDistance(v, q));
                EXPECT_GT(nearest, 2.2f) << "Level" << n << ": a mast at " << v.x << ", " << v.z;
            }
        EXPECT_GT(poles, 0) << "Level" << n;
    }
}

TEST_F(LevelWorld, WhereTheLineRunsRaisedTheSceneryAndThePlatformStillStandOnTheGround) {
    LoadLevel(5);  // its station is on a stretch two metres up
    const float ground = Find("Ground")->transform()->position().y;
    int standing = 0;
    for (const char* kind : {"Building", "Tree"})
        for (engine::GameObject* item : Named(kind)) {
            ++standing;
            // The origin of each item is what must lie at ground height, so this relies on meshes
            // that start at their origin.
            EXPECT_NEAR(item->transform()->position().y, ground, 1e-4f) << kind;
        }
    EXPECT_GT(standing, 30);
    const engine::GameObject* raised = nullptr;
    for (engine::GameObject* platform : Named("Platform")) {
        const engine::Vector3 top = platform->transform()->position();
        auto* filter = platform->GetComponent<engine::MeshFilter>();
        // The lowest point of the mesh for an upright, unscaled platform. With the origin at 2.5,
        // a bounds centre of -1.5 and a height of 3, the bottom is at -0.5, below a ground at 0.
        const float bottom = top.y + filter->mesh->boundsCenter().y - filter->mesh->boundsSize().y / 2;
        // Remembers a platform more than 2 m above the ground; with several, the last one found is
        // used.
        if (top.y > ground + 2) raised = platform;
        EXPECT_LE(bottom, ground) << "a platform at " << top.y << " floats";
    }
    ASSERT_TRUE(raised) << "the station's platform is up on the hill";
    // The bed and the masts beside the raised station come down to the ground too.
    const engine::Vector3 station = raised->transform()->position();
    for (const char* name : {"Ballast", "Masts"}) {
        // Starts far too high on purpose: if no vertex lies within 20 m of the station, the value
        // stays there and the check below fails.
        float lowest = 1e9f;
        for (const engine::Vector3& v : Named(name).front()->GetComponent<engine::MeshFilter>()->mesh->vertices())
            if (GroundDistance(v, station) < 20) lowest = std::min(lowest, v.y);
        EXPECT_LE(lowest, ground) << name;
    }
}

TEST_F(LevelWorld, ShelterAndSignStandClearOfTheWaitingAndTheAlightingPassengers) {
    for (int n = 1; n <= 15; ++n) {
        SetUp();
        LoadLevel(n);
        // The boarders wait where the lead cart's doors will stop; the riders
        // who get off walk to the "...Away" points across the platform.
        std::vector<std::pair<std::string, engine::Vector3>> spots;
        for (auto* t : world.FindObjectsOfType<engine::Transform>(true)) {
            const std::string& name = t->gameObject()->name;
            // The length check comes first because `name.size() - 4` would wrap round for a
            // shorter name and make compare throw.
            if (t->gameObject()->tag == SceneVocabulary::Tags::StationPickCharacters ||
                (name.size() > 4 && name.compare(name.size() - 4, 4, "Away") == 0))
                spots.push_back({name, t->position()});
        }
        ASSERT_FALSE(spots.empty()) << "Level" << n;
        const std::vector<engine::GameObject*> shelters = Named("Shelter"), signs = Named("SignBoard");
        ASSERT_FALSE(shelters.empty()) << "Level" << n;
        ASSERT_EQ(shelters.size(), signs.size()) << "Level" << n;
        for (const auto& [who, spot] : spots) {
            for (engine::GameObject* shelter : shelters) EXPECT_FALSE(OnFootprint(*shelter, spot, 0.5f)) << "Level" << n << " shelter, " << who;
            // The board hangs over the platform: a passenger by the doors has it neither in the way nor overhead.
            for (engine::GameObject* sign : signs) EXPECT_FALSE(OnFootprint(*sign, spot, 1.0f)) << "Level" << n << " sign, " << who;
        }
        // Both stand on their platform.
        const std::vector<engine::GameObject*> platforms = Named("Platform");
        for (engine::GameObject* thing : shelters)
            EXPECT_TRUE(std::any_of(platforms.begin(), platforms.end(), [&](engine::GameObject* p) {
                // Two points 6.4 m apart along the shelter must lie on the same platform, with no
                // margin, so a shelter that sticks out at one end or bridges two platforms fails.
                return OnFootprint(*p, thing->transform()->TransformPoint({0.4f, 0, 3.2f}), 0) &&
                       OnFootprint(*p, thing->transform()->TransformPoint({0.4f, 0, -3.2f}), 0);
            })) << "Level" << n << " shelter off its platform";
    }
}

TEST_F(LevelWorld, TheDrivingViewRidesBehindTheLastCartAndTheDriverViewAheadOfTheCab) {
    LoadLevel(15);
    engine::GameObject* camera = world.FindWithTag(SceneVocabulary::Tags::MainCamera);
    engine::GameObject* driving = world.FindWithTag(SceneVocabulary::Tags::MainCameraPos);
    ASSERT_TRUE(camera && driving);
    // Level 15 runs a train of five carts, so the last cart and the cab's cart are different
    // objects and the parent checks can tell them apart.
    engine::GameObject* last = Find("Cart5");
    ASSERT_EQ(driving->transform()->parent(), last->transform()) << "a long train's view would swing off the line in a bend";
    EXPECT_EQ(camera->transform()->parent(), Find("Cart1")->transform()) << "the opening starts on the platform view";
    // Long enough for the opening flight to finish and hand the camera over from the first cart to
    // the last.
    Run(10);
    ASSERT_EQ(camera->transform()->parent(), last->transform()) << "after the opening flight";
    EXPECT_LT(engine::Vec3::Distance(camera->transform()->position(), driving->transform()->position()), 0.05f);
    // 12 m behind the last cart's back, over the line.
    const engine::Vector3 local = last->transform()->InverseTransformPoint(camera->transform()->position());
    EXPECT_NEAR(local.x, 0, 0.05f);
    EXPECT_NEAR(local.z, -17, 0.05f);
    // The driver's view is outside every part of the cab's shell, which is closed.
    const engine::Vector3 driver = world.FindWithTag(SceneVocabulary::Tags::DriverCam)->transform()->position();
    int parts = 0;
    for (auto* filter : Find("Cart1")->GetComponentsInChildren<engine::MeshFilter>()) {
        if (!filter->mesh) continue;
        ++parts;
        const engine::Vector3 local = filter->transform()->InverseTransformPoint(driver) - filter->mesh->boundsCenter();
        const engine::Vector3 half = filter->mesh->boundsSize() * 0.5f;
        // A point is inside a box only when it is within the half size on all three axes, so being
        // clear on one is enough. Each part is tested in its own space, whatever its rotation.
        EXPECT_FALSE(std::abs(local.x) < half.x && std::abs(local.y) < half.y && std::abs(local.z) < half.z)
            << "the driver's view is inside " << filter->gameObject()->name;
    }
    EXPECT_GT(parts, 5);
    auto* hud = world.FindObjectOfType<UiController>(true);
    ASSERT_TRUE(hud);
    // No frame runs between the calls and the checks, so ChangeCam must move the camera to its new
    // parent itself. The second call has to lead back to the view behind the train.
    hud->ChangeCam();
    EXPECT_EQ(camera->transform()->parent(), Find("Cart1")->transform()) << "the driver view rides with the cab";
    hud->ChangeCam();
    EXPECT_EQ(camera->transform()->parent(), last->transform());
}
