#pragma once
// Simple generated scenery so that a level reads as a place: ground, station
// platforms, buildings with rows of windows, trees, and a helper that lines a
// path with them. Each function creates a GameObject with a MeshFilter and a
// MeshRenderer (children for the parts of another colour) and returns it.

#include "engine/mesh.h"
#include "engine/random.h"
#include "engine/world.h"

#include <vector>

namespace engine {

namespace Palette {
inline constexpr Color grass{0.36f, 0.52f, 0.27f, 1};
inline constexpr Color concrete{0.62f, 0.61f, 0.58f, 1};
inline constexpr Color platformEdge{0.93f, 0.78f, 0.18f, 1};
inline constexpr Color roof{0.33f, 0.30f, 0.29f, 1};
inline constexpr Color window{0.25f, 0.36f, 0.48f, 1};
inline constexpr Color bark{0.40f, 0.28f, 0.18f, 1};
inline constexpr Color leaves{0.22f, 0.45f, 0.20f, 1};
inline constexpr Color broadLeaves{0.36f, 0.56f, 0.24f, 1};
inline constexpr Color tiles{0.60f, 0.26f, 0.18f, 1};
}  // namespace Palette

MaterialPtr MakeMaterial(const Color& color, std::string name = {});

// A flat square of `size` metres centred on `center`, its top at center.y.
GameObject* CreateGround(World& world, const Vector3& center, float size, const Color& color = Palette::grass);
// A raised slab along its local +z with a painted edge on its -x side (the
// side a track on its left runs by); `position` is the middle of its top.
GameObject* CreatePlatform(World& world, const Vector3& position, const Quaternion& rotation, float length,
                           float width = 3.0f, float height = 0.35f);
// A block standing on `position` with a roof and rows of windows on all sides.
GameObject* CreateBuilding(World& world, const Vector3& position, const Quaternion& rotation, const Vector3& size,
                           const Color& wall);
// A trunk and a crown of cones standing on `position`.
GameObject* CreateTree(World& world, const Vector3& position, float height = 6.0f);
// A trunk and a rounded crown (two cones base to base) of a broadleaf tree.
GameObject* CreateBroadleafTree(World& world, const Vector3& position, float height = 7.0f);
// A low building with a pitched roof along its local z.
GameObject* CreateHouse(World& world, const Vector3& position, const Quaternion& rotation, const Vector3& size,
                        const Color& wall);

struct SceneryOptions {
    float clearance = 8.0f;     // keep this far from the path on each side
    float depth = 30.0f;        // fill this far beyond the clearance
    float spacing = 14.0f;      // roughly one building or tree per spacing along the path
    float buildingShare = 0.5f; // the rest are trees
};
// Lines both sides of a path (points in order, in world space) with buildings
// and trees under a parent object named "Scenery". The same seed places the
// same scenery. At most kMaxSceneryItems are placed, however long the path.
inline constexpr std::size_t kMaxSceneryItems = 4000;
GameObject* CreateScenery(World& world, const std::vector<Vector3>& path, std::uint64_t seed,
                          const SceneryOptions& options = {});

}  // namespace engine
