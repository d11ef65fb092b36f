#include "level/LevelEmitters.h"
#include "level/LevelLayers.h"
#include "level/LevelPassengers.h"
#include "level/LevelScene.h"
#include "menu/SceneVocabulary.h"
#include "tram/TramCatalog.h"
#include "tram/TramLook.h"

#include <algorithm>

namespace Halvorn::Track::LevelEmitters {

using engine::Json;
using engine::Vector3;
using namespace SceneJson;

namespace {

Json V2(float x, float y) { return Json::array({x, y}); }

// A coupling pulls and pushes between two pivots, one on each cart, a tenth
// of a cart's length from its middle (where it rides its rails). A cart's
// ends swing out of its rails in a bend, so a bar between the ends, or one
// that holds the carts' distance along one cart's axis, lengthens and
// shortens the train by up to a third of a metre per coupling while a cart
// enters or leaves a 15 m bend; the trailing carts then had to slow by up to
// 13 %. Between pivots this close to the rails the change is under 3 %.
//
// "joint" is a stub fixed to cart c at its pivot; its fixed joint is the
// coupling's only breakable part and carries the limits the cart physics
// changer sets. Its distance joint is the rod: it keeps the stub's centre
// at its distance from the cart ahead's pivot and leaves every turn free.
// As it pulls at the stub's own centre, the fixed joint feels the pull and
// no lever torque.
// Ten of the step's solver iterations hold every coupling within 2 mm of its
// built length (docs/engine-physics.md, Joints).
constexpr int kCouplingIterations = 10;

void EmitCoupling(LevelScene& s, int c, const LevelGeometry::Frame& cart) {
    const float len = static_cast<float>(s.d.cartLength), gap = static_cast<float>(s.d.cartGap);
    const float offset = len / 10;
    const Vector3 back = cart.position + cart.rotation * Vector3{0, 0, offset};
    // The trigger box sits between the carts' ends, where a changer's volume expects the coupling.
    const float barCentre = len / 2 - offset + gap / 2;
    const long stubId = s.NewId();
    auto cartBody = [&s](int k) { return LevelScene::Ref(LevelScene::ComponentId(s.cartIds[static_cast<size_t>(k)], 1)); };
    // The cart ahead's pivot, 1/10 of its length behind its middle, in its own space.
    Json rod{{"connectedBody", cartBody(c - 1)}, {"anchor", V({0, 0, 0})}, {"autoConfigureConnectedAnchor", false},
             {"connectedAnchor", V({0, 0, -offset})}, {"solverIterations", kCouplingIterations}};
    // The stub weighs what a stub and half a rod body did: its fixed joint's
    // force counts the weight, and the weakened couplings' limits count on it.
    Json stub = Json::array({
        Component("Rigidbody", LevelScene::ComponentId(stubId, 1), Json{{"mass", s.d.cartMass * 0.15}, {"angularDrag", 0}, {"drag", 0}}),
        Component("BoxCollider", Json{{"isTrigger", true}, {"center", V({0, 0, barCentre})}, {"size", V({0.3f, 0.3f, gap})}}),
        Component("FixedJoint", Json{{"connectedBody", cartBody(c)}, {"breakForce", 1e7}, {"breakTorque", 1e7},
                                      {"solverIterations", kCouplingIterations}}),
        Component("DistanceJoint", std::move(rod)),
        Component("CouplingReport")});
    s.objects.push_back(Json{{"id", stubId}, {"name", "joint"}, {"layer", LevelLayers::Coupling}, {"position", V(back)},
                             {"rotation", Q(cart.rotation)}, {"components", std::move(stub)}});
}

// The lead cart's rolling sound: a low rumble that is there from walking
// pace on and a clatter of the rail joints that comes in with speed, both at
// their own pitch at the line's speed.
void AddRollingSound(const LevelScene& s, Json& components) {
    auto curve = [](std::initializer_list<std::pair<float, float>> keys) {
        Json out = Json::array();
        for (auto [t, v] : keys) out.push_back(Json::array({t, v}));
        return out;
    };
    components.push_back(Component("AudioSource", Json{{"volume", 0.7}, {"playOnAwake", false}, {"loop", true}}));
    components.push_back(Component("TrackCartSound", Json{
        {"maxSpeed", std::max(4.0, 2 * s.d.driveSpeed)},
        {"clips", Json::array({Json{{"clip", "sounds/rail_rumble.wav"}, {"referenceSpeedPercent", 0.5}, {"speedScale", 0.5},
                                    {"volumeVsSpeed", curve({{0, 0}, {0.08f, 0.5f}, {0.5f, 0.9f}, {1, 1}})}},
                               Json{{"clip", "sounds/rail_clatter.wav"}, {"referenceSpeedPercent", 0.5}, {"speedScale", 1},
                                    {"volumeVsSpeed", curve({{0, 0}, {0.15f, 0}, {0.5f, 0.7f}, {1, 1}})}}})}}));
}

Json HandleClips() {
    return Json::array({Json{{"name", "Open"}, {"keys", Json::array({Json{{"path", "Lever"}, {"euler", V({0, 0, 40})}, {"duration", 0.5}}})}},
                        Json{{"name", "Close"}, {"keys", Json::array({Json{{"path", "Lever"}, {"euler", V({0, 0, 0})}, {"duration", 0.5}}})}}});
}
Json HandleTransitions() {
    return Json::array({Json{{"trigger", "Open"}, {"clip", "Open"}}, Json{{"trigger", "Close"}, {"clip", "Close"}}});
}

Json LookComponent(const LevelScene& s, const TramDescription& look, bool cab, const Json& wheelRefs) {
    return Component("TramLook", Json{{"shape", look.shape}, {"length", static_cast<float>(s.d.cartLength) - 0.4f},
                                      {"body", C(look.color)}, {"trim", C(look.trim)}, {"cab", cab},
                                      {"wheels", wheelRefs}});
}

// Two axles under each end of a car; TramLook turns the objects into wheels.
void AddWheels(LevelScene& s, Json& wheels, Json& refs) {
    const float len = static_cast<float>(s.d.cartLength);
    for (int w = 0; w < TramLook::kWheelCount; ++w) {
        const long id = s.NewId();
        refs.push_back(LevelScene::Ref(id));
        wheels.push_back(Json{{"id", id}, {"name", "Wheel" + std::to_string(w)},
                              {"position", V(TramLook::WheelPlace(w, len))}});
    }
}

// A trailer carries one look per garage tram and shows the driven tram's.
void AddTrailerLooks(LevelScene& s, Json& children, Json& components) {
    Json refs = Json::array();
    for (const TramDescription& look : s.d.trams) {
        const long id = s.NewId();
        refs.push_back(LevelScene::Ref(id));
        Json wheels = Json::array(), wheelRefs = Json::array();
        AddWheels(s, wheels, wheelRefs);
        Json trailer{{"id", id}, {"name", "Trailer"}, {"children", Json::array()},
                     {"components", Json::array({Component("WheelRot", Json{{"wheels", wheelRefs}})})}};
        trailer["children"].push_back(Json{{"name", "Body"}, {"position", V({0, 1.75f, 0})},
                                           {"components", Json::array({LookComponent(s, look, false, wheelRefs)})}});
        for (auto& w : wheels) trailer["children"].push_back(std::move(w));
        children.push_back(std::move(trailer));
    }
    components.push_back(Component("TrailerSelection", Json{{"looks", std::move(refs)}}));
}

// A soft dark patch on the ties under a car, riding with it.
Json BlobShadow(const LevelScene& s) {
    const Json material{{"color", C({0, 0, 0, 0.38f})}, {"transparent", true}, {"renderQueue", 3000}};
    return Json{{"name", "Shadow"}, {"position", V({0, 0.075f, 0})},
                {"components", Json::array({Component("MeshFilter", Json{{"mesh", Json{{"plane", V2(3.0f, static_cast<float>(s.d.cartLength) + 0.3f)}}}}),
                                            Component("MeshRenderer", Json{{"materials", Json::array({material})}})})}};
}

void AddLeadCartChildren(LevelScene& s, Json& children) {
    const float len = static_cast<float>(s.d.cartLength);
    const float side = s.StationSide();
    for (size_t i = 0; i < s.tramIds.size(); ++i) {
        long doorA = s.NewId(), doorB = s.NewId();
        Json doors = Json::array();
        const TramDescription& look = s.d.trams[i];
        Json wheels = Json::array(), wheelRefs = Json::array();
        AddWheels(s, wheels, wheelRefs);
        Json body{{"name", "Body"}, {"tag", SceneVocabulary::Tags::TramModel}, {"position", V({0, 1.75f, 0})},
                  {"components", Json::array({LookComponent(s, look, true, wheelRefs)})}};
        body["components"].push_back(Component("TramModel", Json{{"doors", Json::array({LevelScene::Ref(doorA), LevelScene::Ref(doorB)})}}));
        LevelPassengers::MakeBoardingVolume(body, {2.4f, 2.9f, len - 0.4f});
        // Doors slide along local x; each hangs in a slot on the platform side whose
        // x runs along the body, so a door slides along its own side by its width
        // (placing them on the body's x made one slide through the body).
        Json slot{{"name", "DoorSlot"}, {"position", V({side * 1.22f, -0.2f, 0})}, {"euler", V({0, -90, 0})},
                  {"children", Json::array()}};
        for (int k = 0; k < 2; ++k) {
            const float along = (k == 0 ? 1.0f : -1.0f) * len * 0.2f;
            Json door{{"id", k == 0 ? doorA : doorB}, {"name", "Door" + std::to_string(k)},
                      {"position", V({along, 0, 0})},
                      {"components", Visual({1.3f, 2.3f, 0.08f}, TramLook::DoorColour(static_cast<TramShape>(look.shape), look.color, look.trim))},
                      {"children", Json::array({Json{{"name", "DoorPane"}, {"position", V({0, 0.35f, 0})},
                                                     {"components", Visual({1.0f, 1.2f, 0.1f}, {0.10f, 0.14f, 0.19f, 1})}}})}};
            door["components"].push_back(Component("DoorScript", Json{{"xPos", along + (k == 0 ? 1.35f : -1.35f)}}));
            slot["children"].push_back(std::move(door));
        }
        body["children"] = Json::array({std::move(slot)});
        Json handle{{"name", "Handle"}, {"position", V({0.5f, 1.2f, len / 2 - 1.0f})},
                    {"components", Json::array({Component("Animator", Json{{"clips", HandleClips()}, {"transitions", HandleTransitions()}}),
                                                Component("TramHandle")})},
                    {"children", Json::array({Json{{"name", "Lever"}, {"components", Visual({0.1f, 0.5f, 0.1f}, {0.1f, 0.1f, 0.1f, 1})}}})}};
        Json tram{{"id", s.tramIds[i]}, {"name", s.d.trams[i].name},
                  {"components", Json::array({Component("WheelRot", Json{{"wheels", wheelRefs}}),
                                              Component("TramCouplings", Json{{"strength", look.couplingStrength}})})},
                  {"children", Json::array({std::move(body), std::move(handle)})}};
        for (auto& w : wheels) tram["children"].push_back(std::move(w));
        children.push_back(std::move(tram));
        // The tram's own passengers: seated ones, and those who alight at each station.
        Json group{{"id", s.passengerIds[i]}, {"name", "Passengers" + std::to_string(i)}, {"children", Json::array()}};
        s.passengers->BeginTram();
        const std::vector<int> stops = s.RiderStops();
        for (size_t p = 0, ofStop = 0; p < stops.size(); ++p) {
            const int stop = stops[p];
            ofStop = p > 0 && stops[p - 1] == stop ? ofStop + 1 : 0;
            // Off across their stop's platform, spread along it.
            Vector3 away(0);
            if (stop > 0) {
                const LevelGeometry::Frame& at = s.stationCarts[static_cast<size_t>(stop - 1)];
                away = at.position + at.rotation * Vector3(side * 4.3f, LevelPassengers::kPlatformTop, 3.0f - 2.0f * static_cast<float>(ofStop));
            }
            group["children"].push_back(s.passengers->Rider((stop > 0 ? "Alighting" : "Seated") + std::to_string(p), stop, away));
        }
        children.push_back(std::move(group));
    }
    for (Json& marker : s.passengers->CartMarkers()) children.push_back(std::move(marker));
    // Camera anchors ride with the tram: beside the lead cart at the platform,
    // and behind the last cart for driving (AddDrivingView).
    // From the platform, a little behind the doors, looking across at them.
    const Vector3 platformView = s.PlatformView();
    const float platformYaw = side > 0 ? 282.0f : 78.0f;
    children.push_back(Json{{"name", SceneVocabulary::Tags::ParkCameraPos}, {"tag", SceneVocabulary::Tags::ParkCameraPos}, {"position", V(platformView)},
                            {"euler", V({6, platformYaw, 0})}});
    // The driver's view looks out just ahead of the cab's nose: the bodies
    // are closed shells, and inside one the view saw only its walls.
    children.push_back(Json{{"name", SceneVocabulary::Tags::DriverCam}, {"tag", SceneVocabulary::Tags::DriverCam}, {"position", V({0, 2.6f, len / 2 + 0.3f})},
                            {"components", Json::array({Json{{"type", "Camera"}, {"enabled", false}, {"fields", Json{{"fieldOfView", 70}}}}})}});
    // The level camera starts on the platform view and flies to the driving view.
    children.push_back(Json{{"name", SceneVocabulary::Tags::MainCamera}, {"tag", SceneVocabulary::Tags::MainCamera}, {"position", V(platformView)},
                            {"euler", V({6, platformYaw, 0})},
                            {"components", Json::array({Component("Camera", Json{{"fieldOfView", 60}, {"farClipPlane", 800}}),
                                                        Component("FieldOfViewFit", Json{{"verticalFov", 60}})})}});
}

// The driving view rides on the last cart, 12 m behind it: under the wire,
// which would cut the view across if the camera rode at its height, and
// looking down little, which keeps buildings upright. Hung from the lead cart
// instead, a long train's view swung far off the line in every bend.
void AddDrivingView(LevelScene& s, Json& children) {
    const float len = static_cast<float>(s.d.cartLength);
    children.push_back(Json{{"name", SceneVocabulary::Tags::MainCameraPos}, {"tag", SceneVocabulary::Tags::MainCameraPos},
                            {"position", V({0, 4.2f, -len / 2 - 12})}, {"euler", V({5, 0, 0})}});
}

}  // namespace

// First in the file: it hides the trams that are not driven before they awake.
void EmitTramSelection(LevelScene& s) {
    const long selection = s.NewId();
    for (size_t i = 0; i < s.d.trams.size(); ++i) {
        s.tramIds.push_back(s.NewId());
        s.passengerIds.push_back(s.NewId());
    }
    Json trams = Json::array(), groups = Json::array();
    for (size_t i = 0; i < s.tramIds.size(); ++i) {
        trams.push_back(LevelScene::Ref(s.tramIds[i]));
        groups.push_back(LevelScene::Ref(s.passengerIds[i]));
    }
    s.objects.push_back(Json{{"id", selection}, {"name", "TramSelection"},
                             {"components", Json::array({Component("CurrentTramSelection",
                                                                   Json{{"allTrams", trams}, {"allCharacters", groups}})})}});
}

void EmitTrain(LevelScene& s) {
    for (int c = 0; c < s.d.carts; ++c) {
        LevelGeometry::Frame f = s.g.FrameAt(0, s.CartDistance(c), "start");
        long id = s.cartIds[static_cast<size_t>(c)];
        Json components = Json::array({
            Component("Rigidbody", LevelScene::ComponentId(id, 1), Json{{"mass", s.d.cartMass}, {"angularDrag", 0.5}}),
            Component("BoxCollider", Json{{"center", V({0, 1.7f, 0})}, {"size", V({2.4f, 3.0f, static_cast<float>(s.d.cartLength)})}}),
            Component("TrackCart", LevelScene::ComponentId(id, 2), Json{{"_currentTrack", LevelScene::Ref(LevelScene::ComponentId(s.pieceIds[static_cast<size_t>(f.piece)], 0))}})});
        if (c == 0) components.push_back(Component("CartTriggerCheck"));
        if (c == 0) AddRollingSound(s, components);
        Json children = Json::array();
        if (c == 0) AddLeadCartChildren(s, children);
        else AddTrailerLooks(s, children, components);
        if (c == s.d.carts - 1) AddDrivingView(s, children);
        children.push_back(BlobShadow(s));
        s.objects.push_back(Json{{"id", id}, {"name", "Cart" + std::to_string(c + 1)}, {"position", V(f.position)},
                                {"rotation", Q(f.rotation)}, {"components", std::move(components)},
                                {"children", std::move(children)}});
        if (c > 0) EmitCoupling(s, c, f);
    }
}

}  // namespace Halvorn::Track::LevelEmitters
