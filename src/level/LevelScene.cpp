/*
 * Works out the numbers that emitters of a level scene share, and writes the small JSON pieces
 * they have in common. Distances run along the main line and derive from the cart count, length
 * and gap, so start, stopping point and braking agree with each other.
 */
#include "level/LevelScene.h"

namespace Halvorn::Track {

using engine::Json;

double LevelScene::CartDistance(int c) const {
    // The start is the lead cart's front. By default the last cart's tail stands 2 m along the
    // line: two 12 m carts with a 1 m gap start at 27, with centres at 21 and 8.
    const double start = d.start ? *d.start : 2 + d.cartLength * d.carts + d.cartGap * (d.carts - 1);
    return start - d.cartLength / 2 - c * (d.cartLength + d.cartGap);
}

std::vector<int> LevelScene::RiderStops() const {
    std::vector<int> out;
    // Stops count from 1, so two alighting at the first station and one at the second give 1, 1,
    // 2, then three zeros for those who ride on.
    for (size_t i = 0; i < d.stations.size(); ++i) out.insert(out.end(), static_cast<size_t>(d.stations[i].alighting), static_cast<int>(i) + 1);
    out.insert(out.end(), 3, 0);
    return out;
}

int LevelScene::StationPiece(size_t i) const {
    if (i >= d.stations.size()) return -1;
    // Relies on the description having been checked: the station must name a piece that exists.
    auto [line, k] = *d.FindPiece(d.stations[i].piece);
    return g.PieceIndex(line, k);
}

// Lead cart braking while the others still drive on the piece before, then
// the whole train braking over the last 5 m:
// v^2 = 2 D1 (F - (N-1) Fd) / (N m) + 2 * 5 F / m.
double LevelScene::StationBrakeForce(double speed, double driveForce) const {
    const double n = d.carts, d1 = (d.carts - 1) * (d.cartLength + d.cartGap);
    // The formula above solved for F. With one cart D1 is 0 and only the 5 m remain: 10 m/s and a
    // mass of 1000 give 10000.
    return (speed * speed * n * d.cartMass + 2 * d1 * (n - 1) * driveForce) / (2 * d1 + 10 * n);
}

namespace SceneJson {

Json V(const engine::Vector3& v) { return Json::array({v.x, v.y, v.z}); }
Json Q(const engine::Quaternion& q) { return Json::array({q.x, q.y, q.z, q.w}); }
Json C(const engine::Color& c) { return Json::array({c.r, c.g, c.b, c.a}); }
Json Box(const engine::Vector3& size) { return Json{{"box", V(size)}}; }
Json Component(const char* type, Json fields) { return Json{{"type", type}, {"fields", std::move(fields)}}; }
Json Component(const char* type, long id, Json fields) {
    return Json{{"type", type}, {"id", id}, {"fields", std::move(fields)}};
}
Json Visual(const engine::Vector3& size, const engine::Color& c) {
    return Json::array({Component("MeshFilter", Json{{"mesh", Box(size)}}),
                        Component("MeshRenderer", Json{{"materials", Json::array({Json{{"color", C(c)}}})}})});
}
Json TriggerVolume(const std::string& name, const LevelGeometry::Frame& f, const engine::Vector3& size) {
    // Raised by half its height along the frame's own up, so the box rests on the line even where
    // that is banked or sloping.
    return Json{{"name", name}, {"position", V(f.position + f.rotation * engine::Vector3(0, size.y / 2, 0))},
                {"rotation", Q(f.rotation)},
                {"components", Json::array({Component("BoxCollider", Json{{"isTrigger", true}, {"size", V(size)}})})}};
}

}  // namespace SceneJson

}  // namespace Halvorn::Track
