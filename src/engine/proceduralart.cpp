/*
 * Builds simple world objects out of generated meshes and scatters them along a path. Every
 * visible part goes through one helper that makes an object with a mesh and a flat-coloured
 * material of its own; parts in a second colour become children of the main part. Shapes are
 * modelled around a local origin at ground or top level, then the main object is moved into place.
 * The scenery pass walks the path segment by segment, draws candidates from one seeded random
 * stream, drops those that come too near a path point or an earlier object, and hangs the rest
 * under one root.
 */
#include "engine/proceduralart.h"

#include "engine/meshbuilder.h"
#include "engine/transform.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

namespace engine {

namespace {

// Points on the ground plane by square cells, so that "is anything within r
// of p" looks at the few cells around p instead of everything placed.
class GroundGrid {
public:
    explicit GroundGrid(float cell) : cell_(cell) {}
    // An entry is filed only under the cell of its centre, whatever its radius, so the reach given
    // to Any must already include the largest radius stored.
    void Add(const Vector3& p, float radius) { cells_[Key(Cell(p.x), Cell(p.z))].emplace_back(p, radius); }
    // True when `near(q, r)` holds for any entry within `reach` of p on the ground.
    template <class F>
    bool Any(const Vector3& p, float reach, F near) const {
        // Visits the cells touched by the square of half-width `reach` around p. Cells are only a
        // coarse filter, so `near` must do the exact distance test. While reach is no larger than
        // the cell size, at most three cells per axis are visited.
        for (long long x = Cell(p.x - reach); x <= Cell(p.x + reach); ++x)
            for (long long z = Cell(p.z - reach); z <= Cell(p.z + reach); ++z) {
                auto it = cells_.find(Key(x, z));
                if (it == cells_.end()) continue;
                for (auto& [q, r] : it->second)
                    if (near(q, r)) return true;
            }
        return false;
    }

private:
    long long Cell(float v) const {
        // Clamped as a double before the cast, because converting a value outside the integer's
        // range is undefined. The bound also keeps Key within its limits.
        return static_cast<long long>(std::clamp(std::floor(double(v) / cell_), -1e9, 1e9));
    }
    // Gives each cell pair its own number: z lies within ±1e9, so its 2000000001 values fit inside
    // one x step of 4000000001. The largest product is about 4e18, below the 9.2e18 limit of long
    // long.
    static long long Key(long long x, long long z) { return x * 4000000001LL + z; }
    float cell_;
    std::unordered_map<long long, std::vector<std::pair<Vector3, float>>> cells_;
};

GameObject* CreateShape(World& world, std::string name, MeshPtr mesh, const Color& color, Transform* parent) {
    GameObject* g = world.CreateGameObject(std::move(name), parent);
    g->AddComponent<MeshFilter>()->mesh = std::move(mesh);
    // A new material per shape, so a later change such as CreateGround's queue number stays with
    // that one object.
    g->AddComponent<MeshRenderer>()->SetMaterial(MakeMaterial(color));
    return g;
}

// A tree's root object: the trunk, standing on `position`; the crown hangs under it.
GameObject* CreateTrunk(World& world, const Vector3& position, float radius, float length) {
    MeshBuilder trunk;
    trunk.AddCylinder(Vec3::zero, radius, length, 6);
    GameObject* g = CreateShape(world, "Tree", trunk.Build("Trunk"), Palette::bark, nullptr);
    g->transform()->SetPosition(position);
    return g;
}

}  // namespace

MaterialPtr MakeMaterial(const Color& color, std::string name) {
    auto m = std::make_shared<Material>();
    m->name = std::move(name);
    m->color = color;
    m->transparent = color.a < 1.0f;
    // See-through materials are queued after the ground's 2450; opaque ones keep the queue
    // Material starts with.
    if (m->transparent) m->renderQueue = 3000;
    return m;
}

GameObject* CreateGround(World& world, const Vector3& center, float size, const Color& color) {
    GameObject* g = CreateShape(world, "Ground", MakePlaneMesh(size, size), color, nullptr);
    g->transform()->SetPosition(center);
    // Drawn before everything standing on it would waste a software rasteriser's
    // time, so it goes late in the opaque queue.
    g->GetComponent<MeshRenderer>()->material()->renderQueue = 2450;
    return g;
}

GameObject* CreatePlatform(World& world, const Vector3& position, const Quaternion& rotation, float length,
                           float width, float height) {
    MeshBuilder slab;
    // Centred half its height below the origin, which puts the top surface at local y = 0, the
    // point `position` refers to.
    slab.AddBox({0, -height * 0.5f, 0}, {width, height, length});
    GameObject* g = CreateShape(world, "Platform", slab.Build("Platform"), Palette::concrete, nullptr);
    g->transform()->SetPositionAndRotation(position, rotation);
    MeshBuilder edge;
    // The strip starts 0.05 in from the -x side and lies 0.01 high on the slab; with width 3 it
    // covers x from -1.45 to -1.15.
    edge.AddBox({-width * 0.5f + 0.2f, 0.005f, 0}, {0.3f, 0.01f, length});
    CreateShape(world, "Platform Edge", edge.Build("Platform Edge"), Palette::platformEdge, g->transform());
    return g;
}

GameObject* CreateBuilding(World& world, const Vector3& position, const Quaternion& rotation, const Vector3& size,
                           const Color& wall) {
    MeshBuilder body;
    body.AddBox({0, size.y * 0.5f, 0}, size);
    GameObject* g = CreateShape(world, "Building", body.Build("Building"), wall, nullptr);
    g->transform()->SetPositionAndRotation(position, rotation);

    MeshBuilder roof;
    // The slab rests on the wall top and overhangs by 0.2 on each side. CreateHouse looks this
    // child up by the name "Roof", so the two must agree.
    roof.AddBox({0, size.y + 0.15f, 0}, {size.x + 0.4f, 0.3f, size.z + 0.4f});
    CreateShape(world, "Roof", roof.Build("Roof"), Palette::roof, g->transform());

    // Windows sit a hair proud of the walls so that depth tests keep them in front.
    MeshBuilder windows;
    const float floorHeight = 3.0f, windowWidth = 1.2f, windowHeight = 1.5f, bay = 3.0f, proud = 0.02f;
    // The 1.0 taken off leaves wall above the top row, and a low block still gets one row. Height
    // 16 gives 15 / 3 = 5 floors, the last window reaching from 13.2 to 14.7.
    int floors = std::max(1, static_cast<int>((size.y - 1.0f) / floorHeight));
    struct Side {
        Vector3 normal, along;
        float halfDepth, length;
    };
    const Side sides[4] = {{{0, 0, -1}, {1, 0, 0}, size.z * 0.5f, size.x},
                           {{0, 0, 1}, {1, 0, 0}, size.z * 0.5f, size.x},
                           {{-1, 0, 0}, {0, 0, 1}, size.x * 0.5f, size.z},
                           {{1, 0, 0}, {0, 0, 1}, size.x * 0.5f, size.z}};
    for (const Side& s : sides) {
        // Only whole bays get a window, so a side shorter than 3 has none.
        int bays = static_cast<int>(s.length / bay);
        for (int f = 0; f < floors; ++f) {
            float y = 1.2f + static_cast<float>(f) * floorHeight;
            for (int b = 0; b < bays; ++b) {
                // Centres the row on the wall: a side of 10 has 3 bays, with windows at -3, 0 and
                // 3.
                float along = (static_cast<float>(b) + 0.5f) * bay - static_cast<float>(bays) * bay * 0.5f;
                Vector3 c = s.normal * (s.halfDepth + proud) + s.along * along + Vector3(0, y, 0);
                Vector3 h = s.along * (windowWidth * 0.5f);
                // Opposite sides share the same `along`, so this corner order winds one way on one
                // wall and the other way on its opposite, seen from outside. Only the normal
                // passed tells them apart.
                windows.AddQuad(c - h, c - h + Vector3(0, windowHeight, 0), c + h + Vector3(0, windowHeight, 0),
                                c + h, s.normal);
            }
        }
    }
    // With both ground dimensions under one bay no quad was added, and no empty child is made.
    if (windows.vertexCount() > 0)
        CreateShape(world, "Windows", windows.Build("Windows"), Palette::window, g->transform());
    return g;
}

GameObject* CreateTree(World& world, const Vector3& position, float height) {
    GameObject* g = CreateTrunk(world, position, height * 0.05f, height * 0.4f);
    MeshBuilder crown;
    // The cones overlap each other and the trunk so that no gap shows. For height 6 the trunk ends
    // at 2.4, the lower cone spans 1.8 to 4.5 and the upper one 3.3 to 6.
    crown.AddCone({0, height * 0.3f, 0}, height * 0.3f, height * 0.45f, 8);
    crown.AddCone({0, height * 0.55f, 0}, height * 0.22f, height * 0.45f, 8);
    CreateShape(world, "Crown", crown.Build("Crown"), Palette::leaves, g->transform());
    return g;
}

GameObject* CreateBroadleafTree(World& world, const Vector3& position, float height) {
    GameObject* g = CreateTrunk(world, position, height * 0.06f, height * 0.45f);
    // An upward cone on a downward one: a round crown from two solids the builder has.
    MeshBuilder crown;
    // For height 7 the radius is 2.1 and the waist 4.34: the upper cone rises 2.66 to the full
    // height, and the lower one drops 2.24 to a tip at 2.1, inside the trunk that ends at 3.15.
    const float r = height * 0.3f, waist = height * 0.62f;
    crown.AddCone({0, waist, 0}, r, height - waist, 9);
    // The lower cone is built upright and turned half round about x. A rotation, unlike a negative
    // scale, keeps the triangles' winding.
    crown.Append(*[&] {
        MeshBuilder down;
        down.AddCone(Vec3::zero, r, waist - height * 0.3f, 9);
        return down.Build("Lower Crown");
    }(), TRS({0, waist, 0}, Quat::Euler(180, 0, 0), Vec3::one));
    CreateShape(world, "Crown", crown.Build("Crown"), Palette::broadLeaves, g->transform());
    return g;
}

GameObject* CreateHouse(World& world, const Vector3& position, const Quaternion& rotation, const Vector3& size,
                        const Color& wall) {
    GameObject* g = CreateBuilding(world, position, rotation, size, wall);
    // The flat roof slab gives way to a ridge along z.
    if (Transform* flat = g->transform()->Find("Roof")) world.DestroyImmediate(flat->gameObject());
    MeshBuilder roof;
    // The eaves overhang by 0.3, and the rise follows the width: a house 10 wide and 6 high has
    // its ridge at 9.5.
    const float hx = size.x * 0.5f + 0.3f, hz = size.z * 0.5f + 0.3f, eave = size.y, ridge = size.y + size.x * 0.35f;
    const Vector3 a{-hx, eave, -hz}, b{hx, eave, -hz}, c{hx, eave, hz}, d{-hx, eave, hz};
    const Vector3 r0{0, ridge, -hz}, r1{0, ridge, hz};
    roof.AddQuad(a, r0, r1, d, {-1, 1, 0});
    roof.AddQuad(b, c, r1, r0, {1, 1, 0});
    roof.AddTriangle(a, b, r0, {0, 0, -1});
    roof.AddTriangle(d, c, r1, {0, 0, 1});
    // Closes the underside, which shows from below where the eaves overhang.
    roof.AddQuad(a, b, c, d, {0, -1, 0});
    CreateShape(world, "Roof", roof.Build("Roof"), Palette::tiles, g->transform());
    return g;
}

GameObject* CreateScenery(World& world, const std::vector<Vector3>& path, std::uint64_t seed,
                          const SceneryOptions& options) {
    GameObject* root = world.CreateGameObject("Scenery");
    Random random(seed);
    const Color walls[] = {{0.80f, 0.72f, 0.60f, 1}, {0.70f, 0.45f, 0.38f, 1}, {0.85f, 0.84f, 0.78f, 1},
                           {0.55f, 0.60f, 0.66f, 1}, {0.78f, 0.62f, 0.42f, 1}};
    // Objects placed so far, to keep them from standing in each other or on the path.
    const float maxRadius = 0.5f * std::sqrt(12.0f * 12.0f + 10.0f * 10.0f);
    GroundGrid pathPoints(options.clearance + maxRadius), placed(2 * maxRadius);
    for (const Vector3& q : path) pathPoints.Add(q, 0);
    std::size_t placedCount = 0;
    auto nearPath = [&](const Vector3& p, float radius) {
        // Heights are dropped, so a path point above or below still keeps its clearance.
        return pathPoints.Any(p, options.clearance + radius, [&](const Vector3& q, float) {
            return Vec3::Distance({p.x, 0, p.z}, {q.x, 0, q.z}) < options.clearance + radius;
        });
    };
    auto overlaps = [&](const Vector3& p, float radius) {
        return placed.Any(p, radius + maxRadius, [&](const Vector3& q, float r) { return Vec3::Distance(p, q) < radius + r; });
    };
    // Written as i + 1 so that an empty path does not wrap the unsigned size; with fewer than two
    // points the root stays empty.
    for (std::size_t i = 0; i + 1 < path.size(); ++i) {
        Vector3 a = path[i], b = path[i + 1];
        Vector3 dir = Vec3::Normalized(Vector3(b.x - a.x, 0, b.z - a.z));
        // A repeated point or a purely vertical step has no ground direction, hence no sides to
        // place on.
        if (dir == Vec3::zero) continue;
        Vector3 side = Vec3::Cross(Vec3::up, dir);
        float length = Vec3::Distance(a, b);
        // Bounded as a double before the cast, so a tiny spacing cannot overflow the int. A
        // segment of 100 at spacing 14 gives 7 slots, each tried on both sides.
        int count = static_cast<int>(std::clamp(double(length) / options.spacing, 1.0, double(kMaxSceneryItems)));
        for (int k = 0; k < count && placedCount < kMaxSceneryItems; ++k) {
            for (float sign : {-1.0f, 1.0f}) {
                // A random spot within slot k, so objects stay spread along the segment without
                // even gaps. The order and number of draws in this loop decide all later scenery
                // for a seed; an added draw changes everything after it.
                float t = (static_cast<float>(k) + random.Range(0.0f, 1.0f)) / static_cast<float>(count);
                bool building = random.value() < options.buildingShare;
                Vector3 size = building ? Vector3(random.Range(6.0f, 12.0f), random.Range(5.0f, 16.0f),
                                                  random.Range(6.0f, 10.0f))
                                        : Vector3(0);
                // A circle around the footprint's corners holds the building whichever way it
                // faces; trees count as radius 2 whatever height they get later.
                float radius = building ? 0.5f * std::sqrt(size.x * size.x + size.z * size.z) : 2.0f;
                float offset = options.clearance + radius + random.Range(0.0f, options.depth);
                Vector3 p = a + (b - a) * t + side * (sign * offset);
                p.y = a.y + (b.y - a.y) * t;
                // The offset clears only the current segment; these tests catch path points where
                // the route bends back, and earlier objects. A rejected candidate is not retried,
                // so its place stays empty.
                if (nearPath(p, radius) || overlaps(p, radius)) continue;
                placed.Add(p, radius);
                ++placedCount;
                GameObject* g;
                // Low buildings are houses under pitched roofs; a third of the trees are broadleaf.
                const float kind = random.value();
                if (building) {
                    // Turns local z towards the path, so a house shows it a gable end and size.x
                    // runs along the path.
                    Quaternion facing = Quat::LookRotation(-side * sign);
                    // The 5 is the number of wall colours and has to change with that array.
                    const Color& wall = walls[random.Range(0, 5)];
                    g = size.y < 8.0f ? CreateHouse(world, p, facing, size, wall) : CreateBuilding(world, p, facing, size, wall);
                } else if (kind < 0.35f) {
                    g = CreateBroadleafTree(world, p, random.Range(5.5f, 9.0f));
                } else {
                    g = CreateTree(world, p, random.Range(4.5f, 8.0f));
                }
                // Attached last: the pieces are built without a parent, at world positions, and
                // the root is never moved here.
                g->transform()->SetParent(root->transform());
            }
        }
    }
    return root;
}

}  // namespace engine
