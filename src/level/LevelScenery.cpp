/*
 * Builds the surroundings of a level when it loads: ground, platforms with their furniture,
 * ballast, wire and masts along each line, and generated scenery. Awake runs the steps in order,
 * and the scenery comes after the platforms and lines because whatever stands in their way is then
 * removed. The tests for that work on ground distances alone, with each item reduced to a circle.
 * Merging for drawing comes last, once the pieces stand where they will stay. CheckLimits bounds
 * the fields that decide how much is made.
 */
#include "level/LevelScenery.h"

#include "level/TrackSideArt.h"

#include "engine/proceduralart.h"
#include "engine/render.h"
#include "engine/serialize.h"
#include "engine/staticbatch.h"
#include "engine/transform.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

namespace Halvorn::Track {

// Awake calls this only for a platform with a non-empty name, which is what keeps the index into
// platformNames in range.
void LevelScenery::AddStationFurniture(size_t i, float yaw, float length) {
    engine::World& w = world();
    const engine::Quaternion r = engine::Quat::Euler(0, yaw, 0);
    const engine::Vector3 p = platformPositions[i];
    // Offsets run along the platform from its middle. Without an entry, a 20 m platform has its
    // shelter at -6 and its sign at 6.
    const float shelter = i < shelterAt.size() ? shelterAt[i] : -length * 0.3f;
    const float sign = i < signAt.size() ? signAt[i] : length * 0.3f;
    TrackSideArt::CreateShelter(w, transform(), p + r * engine::Vector3(0, 0, shelter), yaw, 3.0f);
    // The sign stands by the edge, its face to the track.
    TrackSideArt::CreateNameSign(w, transform(), p + r * engine::Vector3(0.2f, 0, sign), yaw + 90, platformNames[i]);
}

namespace {

// Distance on the ground from p to the segment a-b.
float GroundDistance(const engine::Vector3& p, const engine::Vector3& a, const engine::Vector3& b) {
    // Heights are dropped first, so a raised line keeps the ground beneath it clear as well.
    const engine::Vector3 q{p.x, 0, p.z}, u{a.x, 0, a.z}, v{b.x, 0, b.z};
    const engine::Vector3 d = v - u;
    const float along = engine::Vec3::Dot(d, d);
    // The clamp holds the nearest point between the ends: for a segment from x = 0 to 10 and a
    // point at x = 12 on the same axis, 1.2 becomes 1 and the distance is 2. A segment of no
    // length gives the distance to its one point, which lets callers pass a single spot twice.
    const float t = along > 1e-8f ? std::clamp(engine::Vec3::Dot(q - u, d) / along, 0.0f, 1.0f) : 0.0f;
    return engine::Vec3::Distance(q, u + d * t);
}

}  // namespace

LevelScenery::Footprint LevelScenery::FootprintOf(engine::Transform& item) {
    struct Part {
        engine::Vector3 centre;
        float reach;
    };
    // Collects the meshes of the item and of everything below it with an explicit stack. Visiting
    // order does not matter, since only the largest reach counts.
    std::vector<Part> parts;
    std::vector<engine::Transform*> open{&item};
    while (!open.empty()) {
        engine::Transform* t = open.back();
        open.pop_back();
        for (engine::Transform* c : t->children()) open.push_back(c);
        auto* filter = t->gameObject()->GetComponent<engine::MeshFilter>();
        if (!filter || !filter->mesh) continue;
        const engine::Vector3 size = filter->mesh->boundsSize() * t->lossyScale();
        // Half the diagonal of the ground plan covers the box whichever way it is turned.
        parts.push_back({t->TransformPoint(filter->mesh->boundsCenter()), 0.5f * std::hypot(size.x, size.z)});
    }
    // The circle is centred on the item's origin, not on its meshes. A 6 by 8 m mesh reaches 5 m,
    // and if its centre lies 2 m from the origin the radius is 7. An item without meshes keeps
    // radius 0.
    Footprint f{item.position(), 0};
    for (const Part& p : parts)
        f.radius = std::max(f.radius, engine::Vec3::Distance({p.centre.x, 0, p.centre.z}, {f.centre.x, 0, f.centre.z}) + p.reach);
    return f;
}

float LevelScenery::DistanceToLines(const engine::Vector3& p) const {
    // Without any line segment this stays at the largest float, so nothing counts as near a line.
    float nearest = std::numeric_limits<float>::max();
    for (size_t l = 0; l < lineStarts.size(); ++l) {
        // Each line ends where the next one starts, and the last at the end of the points. The
        // stretch between two lines is not a segment and does not count. The bounds are clamped so
        // that odd starts cannot index outside the points.
        const size_t begin = static_cast<size_t>(std::max(0, lineStarts[l]));
        const size_t end = std::min(linePoints.size(), l + 1 < lineStarts.size() ? static_cast<size_t>(std::max(0, lineStarts[l + 1])) : linePoints.size());
        for (size_t i = begin; i + 1 < end; ++i) nearest = std::min(nearest, GroundDistance(p, linePoints[i], linePoints[i + 1]));
    }
    return nearest;
}

bool LevelScenery::InTheWay(const Footprint& f) const {
    // Clearance is measured from the item's edge: with 4 m of clearance, an item of radius 3 must
    // have its centre at least 7 m away.
    const float reach = wayClearance + f.radius;
    if (DistanceToLines(f.centre) < reach) return true;
    // Points are read in pairs, the two ends of each way; an odd one left over is ignored.
    for (size_t i = 0; i + 1 < clearWays.size(); i += 2)
        if (GroundDistance(f.centre, clearWays[i], clearWays[i + 1]) < reach) return true;
    for (const engine::Vector3& stop : bufferStops)
        if (GroundDistance(f.centre, stop, stop) < reach) return true;
    for (const engine::Vector3& spot : keepClear)
        if (GroundDistance(f.centre, spot, spot) < keepClearRadius + f.radius) return true;
    // A platform is a strip 3 m wide; it and a metre round it stay free.
    for (size_t i = 0; i < platformPositions.size(); ++i) {
        const float yaw = i < platformYaws.size() ? platformYaws[i] : 0.0f;
        const float half = 0.5f * (i < platformLengths.size() ? platformLengths[i] : 20.0f);
        const engine::Vector3 along = engine::Quat::Euler(0, yaw, 0) * engine::Vector3(0, 0, half);
        // Half the platform's width, then the free metre, then the item's own radius: an item of
        // radius 4 must keep 6.5 m from the platform's centre line.
        if (GroundDistance(f.centre, platformPositions[i] - along, platformPositions[i] + along) < 1.5f + 1.0f + f.radius)
            return true;
    }
    return false;
}

void LevelScenery::ClearTheWay(engine::Transform& scenery) {
    // Gathers the items first and destroys them afterwards, so the child list does not change
    // while it is being walked. Only direct children are judged, each with its whole subtree, so a
    // building goes or stays as one.
    std::vector<engine::GameObject*> doomed;
    for (engine::Transform* child : scenery.children())
        if (InTheWay(FootprintOf(*child))) doomed.push_back(child->gameObject());
    for (engine::GameObject* g : doomed) world().DestroyImmediate(g);
}

void LevelScenery::AddLineFurniture() {
    engine::World& w = world();
    for (size_t l = 0; l < lineStarts.size(); ++l) {
        const size_t begin = static_cast<size_t>(lineStarts[l]);
        const size_t end = l + 1 < lineStarts.size() ? static_cast<size_t>(lineStarts[l + 1]) : linePoints.size();
        // Skips a line whose range is empty, reversed or runs past the points. A negative start
        // turns into a huge unsigned value and is caught here too. With ten points, starts 0 and 6
        // give lines of six and four points.
        if (begin >= end || end > linePoints.size()) continue;
        const TrackSideArt::Polyline line(linePoints.begin() + static_cast<long>(begin), linePoints.begin() + static_cast<long>(end));
        // One point has no direction to lay ballast or wire along.
        if (line.size() < 2) continue;
        // Each kind of furniture becomes one object per line, with a single mesh and colour.
        auto add = [&](const char* name, engine::MeshPtr mesh, const engine::Color& colour) {
            engine::GameObject* g = w.CreateGameObject(name, transform());
            g->AddComponent<engine::MeshFilter>()->mesh = std::move(mesh);
            g->AddComponent<engine::MeshRenderer>()->SetMaterial(engine::MakeMaterial(colour));
        };
        add("Ballast", TrackSideArt::MakeBallast(line, kGroundHeight), {0.47f, 0.44f, 0.40f, 1});
        add("Wire", TrackSideArt::MakeWire(line), {0.08f, 0.08f, 0.09f, 1});
        // Where a junction's branches part, a mast of one would stand on the other.
        auto clearOfTrams = [this](const engine::Vector3& foot) { return DistanceToLines(foot) > 2.5f; };
        // The test measures against every line, the mast's own included, so the 2.5 m apply to
        // that one as well.
        add("Masts", TrackSideArt::MakeMasts(line, mastSide, kGroundHeight, clearOfTrams), {0.38f, 0.40f, 0.42f, 1});
    }
    for (size_t i = 0; i < bufferStops.size(); ++i)
        TrackSideArt::CreateBufferStop(w, transform(), bufferStops[i], i < bufferStopYaws.size() ? bufferStopYaws[i] : 0.0f);
}

void LevelScenery::Awake() {
    engine::World& w = world();
    // The ground is centred under the average of the path points, or under the world origin when
    // there is no path. Its height is fixed and does not follow the line.
    engine::Vector3 centre(0);
    for (auto& p : path) centre += p;
    if (!path.empty()) centre /= static_cast<float>(path.size());
    centre.y = kGroundHeight;
    // What Awake makes is parented to this object, and it is this object's tree that the merging
    // at the end is given.
    engine::CreateGround(w, centre, groundSize)->transform()->SetParent(transform());
    for (size_t i = 0; i < platformPositions.size(); ++i) {
        // Yaw and length lists may be shorter than the positions; the fallbacks match those in
        // InTheWay, so the strip kept free is the platform that gets built.
        float yaw = i < platformYaws.size() ? platformYaws[i] : 0.0f;
        float length = i < platformLengths.size() ? platformLengths[i] : 20.0f;
        // A platform by a raised line stands on the ground too.
        const float height = std::max(0.35f, platformPositions[i].y - kGroundHeight + 0.1f);
        // A platform 2 m above the ground is made 2.1 m high, while one close to it keeps the
        // minimum of 0.35 m.
        engine::GameObject* platform =
            engine::CreatePlatform(w, platformPositions[i], engine::Quat::Euler(0, yaw, 0), length, 3.0f, height);
        platform->transform()->SetParent(transform());
        if (i < platformNames.size() && !platformNames[i].empty()) AddStationFurniture(i, yaw, length);
    }
    AddLineFurniture();
    // Scenery is laid out along the path, which takes at least two points.
    if (path.size() >= 2) {
        engine::GameObject* scenery = engine::CreateScenery(w, path, static_cast<std::uint64_t>(seed));
        scenery->transform()->SetParent(transform());
        // Clearing before the items are lowered gives the same result as after, because the tests
        // ignore height; it only spares moving items that are about to go.
        ClearTheWay(*scenery->transform());
        // The ground is flat: buildings and trees beside a raised stretch stand on it, not at the line's height.
        for (engine::Transform* item : scenery->transform()->children()) {
            const engine::Vector3 p = item->position();
            item->SetPosition({p.x, kGroundHeight, p.z});
        }
    }
    // Buildings, trees, platforms and the line's furniture never move: where
    // they are drawn, they are drawn as a few merged meshes. A run without a
    // renderer skips that.
    if (w.FindService<engine::Renderer>())
        if (engine::GameObject* batches = engine::BatchStaticMeshes(w, *gameObject()))
            batches->transform()->SetParent(transform());
}

namespace {

// The scenery is generated on load: these keep a file from asking for more
// than a level's worth of it.
std::string CheckLimits(const LevelScenery& s) {
    // The first limit broken is reported and the rest are not looked at.
    if (s.path.size() > LevelScenery::kMaxPathPoints)
        return "field 'path': at most " + std::to_string(LevelScenery::kMaxPathPoints) + " points";
    // Written as a negated range so that NaN, for which every comparison is false, is rejected
    // too. The platform lengths and the way clearance use the same form.
    if (!(s.groundSize >= 1.0f && s.groundSize <= LevelScenery::kMaxGroundSize))
        return "field 'groundSize': must be between 1 and 100000";
    if (s.platformPositions.size() > LevelScenery::kMaxPlatforms)
        return "field 'platformPositions': at most " + std::to_string(LevelScenery::kMaxPlatforms) + " platforms";
    for (float length : s.platformLengths)
        if (!(length >= 0.5f && length <= LevelScenery::kMaxPlatformLength))
            return "field 'platformLengths': each must be between 0.5 and 2000";
    if (s.linePoints.size() > LevelScenery::kMaxPathPoints)
        return "field 'linePoints': at most " + std::to_string(LevelScenery::kMaxPathPoints) + " points";
    if (!(s.wayClearance >= 0.0f && s.wayClearance <= 100.0f)) return "field 'wayClearance': must be between 0 and 100";
    for (const std::string& name : s.platformNames)
        if (name.size() > LevelScenery::kMaxSignLength)
            return "field 'platformNames': each at most " + std::to_string(LevelScenery::kMaxSignLength) + " letters";
    // Ways come as pairs of points, hence twice the number allowed for the single spots.
    if (s.bufferStops.size() > LevelScenery::kMaxPlatforms || s.keepClear.size() > LevelScenery::kMaxPlatforms ||
        s.clearWays.size() > 2 * LevelScenery::kMaxPlatforms)
        return "fields 'bufferStops', 'keepClear', 'clearWays': at most " + std::to_string(LevelScenery::kMaxPlatforms) + " each";
    // An empty message means the limits are kept.
    return {};
}

// The strings are the keys used in scene data, so renaming one breaks existing files even if the
// member keeps its name.
const auto registration = engine::RegisterComponent<LevelScenery>("LevelScenery")
                              .Field("path", &LevelScenery::path)
                              .Field("seed", &LevelScenery::seed)
                              .Field("groundSize", &LevelScenery::groundSize)
                              .Field("platformPositions", &LevelScenery::platformPositions)
                              .Field("platformYaws", &LevelScenery::platformYaws)
                              .Field("platformLengths", &LevelScenery::platformLengths)
                              .Field("platformNames", &LevelScenery::platformNames)
                              .Field("linePoints", &LevelScenery::linePoints)
                              .Field("lineStarts", &LevelScenery::lineStarts)
                              .Field("mastSide", &LevelScenery::mastSide)
                              .Field("bufferStops", &LevelScenery::bufferStops)
                              .Field("bufferStopYaws", &LevelScenery::bufferStopYaws)
                              .Field("keepClear", &LevelScenery::keepClear)
                              .Field("keepClearRadius", &LevelScenery::keepClearRadius)
                              .Field("shelterAt", &LevelScenery::shelterAt)
                              .Field("signAt", &LevelScenery::signAt)
                              .Field("clearWays", &LevelScenery::clearWays)
                              .Field("wayClearance", &LevelScenery::wayClearance)
                              .Check(CheckLimits);
}

}  // namespace Halvorn::Track
