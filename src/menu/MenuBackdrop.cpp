#include "menu/MenuBackdrop.h"

#include "menu/UiDoc.h"

namespace Halvorn::Track::MenuBackdrop {

using engine::Json;
using engine::Vector3;

namespace {

Json V(const Vector3& v) { return Json::array({v.x, v.y, v.z}); }

// The stop beyond the garage's tram, on the right of the line, as the levels
// place a platform: its painted edge three metres from the rails.
constexpr Vector3 kPlatform{3.0f, 0.35f, 30.0f};
constexpr float kPlatformLength = 30.0f;
constexpr int kSeed = 11;

Json Points(float step) {
    Json points = Json::array();
    for (float z = LineStart; z <= LineEnd + 0.01f; z += step) points.push_back(V({0, 0, z}));
    return points;
}

Json Scenery() {
    const View menu = MenuView(), garage = GarageView();
    Json fields{{"path", Points(10)},
                {"seed", kSeed},
                {"groundSize", GroundSize},
                {"platformPositions", Json::array({V(kPlatform)})},
                {"platformYaws", Json::array({0})},
                {"platformLengths", Json::array({kPlatformLength})},
                {"platformNames", Json::array({"TRAMLINE"})},
                {"linePoints", Points(4)},
                {"lineStarts", Json::array({0})},
                {"mastSide", -1},
                {"keepClear", Json::array({V(menu.position), V(garage.position)})},
                // Nothing may stand between the garage camera and the tram.
                {"clearWays", Json::array({V(garage.position), V(garage.target)})}};
    return Json{{"name", "Scenery"}, {"components", Json::array({UiDoc::Component("LevelScenery", fields)})}};
}

// One straight piece with the levels' rail profile and ties. It carries no
// drive: nothing runs on it.
Json Rails() {
    Json track = UiDoc::Component(
        "Track", Json{{"endTransform", Json{{"position", V({0, 0, LineEnd - LineStart})}, {"rotation", Json::array({0, 0, 0, 1})}}},
                      {"railMesh", "RailProfile"},
                      {"tieMesh", "Tie"}});
    Json renderer = UiDoc::Component(
        "MeshRenderer", Json{{"materials", Json::array({Json{{"color", UiDoc::Colour({0.42f, 0.4f, 0.38f, 1})}}})}});
    return Json{{"name", "Rails"},
                {"position", V({0, 0, LineStart})},
                {"components", Json::array({track, UiDoc::Component("MeshFilter"), renderer})}};
}

}  // namespace

engine::Quaternion View::Rotation() const { return engine::Quat::LookRotation(target - position); }

View MenuView() { return {{-5.0f, 1.7f, -6.0f}, {-7.0f, 1.7f, 30.0f}}; }

View GarageView() { return {{8.4f, 1.6f, 13.1f}, {0.0f, 1.6f, 0.5f}}; }

Json Build() { return Json{{"name", "Backdrop"}, {"children", Json::array({Scenery(), Rails()})}}; }

}  // namespace Halvorn::Track::MenuBackdrop
