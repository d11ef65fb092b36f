/*
 * Edits a finished scene document in place, adding an explosion template, collision watchers on
 * the train and the AI trams that the description lists. Emitter does the work: it first creates
 * the explosion, whose id the carts and AI trams then refer to, and draws new ids from above the
 * highest one in the scene. Section checks each AI tram's fields and throws Failure, which Apply
 * turns into its returned message. The level camera gets its extra components only when all of
 * that succeeded.
 */
#include "level/LevelHazards.h"

#include "level/LevelScene.h"
#include "menu/SceneVocabulary.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

namespace Halvorn::Track {

using engine::Json;
using engine::Quaternion;
using engine::Vector3;

namespace {

namespace Names = SceneVocabulary;
using SceneJson::Component;
using SceneJson::Q;
using SceneJson::TriggerVolume;
using SceneJson::V;
using SceneJson::Visual;

// Carries the complete text, field path included, from the place of refusal up to Apply.
struct Failure {
    std::string message;
};

// Every object of the document, depth first.
template <class F>
void ForEachObject(Json& objects, const F& f) {
    // The callback runs before the children are looked up, so children it adds are visited too. It
    // must not add to the list being walked, which would invalidate the iteration.
    for (Json& o : objects) {
        f(o);
        if (o.contains("children")) ForEachObject(o["children"], f);
    }
}

// Returns the first match in depth-first order, or null. The pointer goes into the document's
// arrays, so it must not be kept across an insertion of objects.
Json* FindObject(Json& scene, const std::string& name) {
    Json* found = nullptr;
    ForEachObject(scene["objects"], [&](Json& o) {
        if (!found && o.value("name", "") == name) found = &o;
    });
    return found;
}

// Objects without an integer id are passed over, and a scene with no ids gives 0. A highest id of
// 41 makes 42 the first new one.
long MaxObjectId(Json& scene) {
    long id = 0;
    ForEachObject(scene["objects"], [&](Json& o) {
        if (o.contains("id") && o["id"].is_number_integer()) id = std::max(id, o["id"].get<long>());
    });
    return id;
}

// A small checked reader of one section of the description.
class Section {
public:
    // Only a reference to the JSON is kept, so the description must outlive the section. The path,
    // such as "ai[0]", prefixes every message.
    Section(const Json& j, std::string path) : j_(j), path_(std::move(path)) {
        if (!j_.is_object()) throw Failure{path_ + ": expected an object"};
    }
    // Refuses misspelt keys, which would otherwise silently leave a default in force: "sped" in
    // the first tram gives "ai[0].sped: unknown field".
    void OnlyKeys(std::initializer_list<const char*> keys) const {
        for (auto& [k, v] : j_.items())
            if (std::none_of(keys.begin(), keys.end(), [&name = k](const char* key) { return name == key; }))
                throw Failure{path_ + "." + k + ": unknown field"};
    }
    // An absent fallback makes the field required. Both bounds are inclusive, and a fallback is
    // returned without being checked against them. A field that is present but null is refused,
    // not defaulted.
    double Number(const char* key, std::optional<double> fallback, double lo, double hi) const {
        if (!j_.contains(key)) {
            if (!fallback) throw Failure{path_ + "." + key + ": is missing"};
            return *fallback;
        }
        const Json& v = j_[key];
        if (!v.is_number()) throw Failure{path_ + "." + key + ": expected a number"};
        double x = v.get<double>();
        if (x < lo || x > hi) throw Failure{fmt::format("{}.{}: must be between {} and {}", path_, key, lo, hi)};
        return x;
    }
    bool Bool(const char* key, bool fallback) const {
        if (!j_.contains(key)) return fallback;
        if (!j_[key].is_boolean()) throw Failure{path_ + "." + key + ": expected true or false"};
        return j_[key].get<bool>();
    }
    engine::Color Colour(const char* key, engine::Color fallback) const {
        if (!j_.contains(key)) return fallback;
        const Json& v = j_[key];
        if (!v.is_array() || v.size() != 3 || !std::all_of(v.begin(), v.end(), [](const Json& x) { return x.is_number(); }))
            throw Failure{path_ + "." + key + ": expected [r, g, b]"};
        // The description gives no alpha; the colour is always opaque.
        return {v[0].get<float>(), v[1].get<float>(), v[2].get<float>(), 1.0f};
    }
    std::string Path(const char* key) const { return path_ + "." + key; }

private:
    const Json& j_;
    std::string path_;
};

// Writes the hazards into the scene during one call of Apply. It holds references to the
// description, the scene and the placing function, so it must not outlive them.
class Emitter {
public:
    Emitter(const Json& description, Json& scene, const LevelHazards::PlaceAt& placeAt)
        : d_(description), scene_(scene), placeAt_(placeAt), nextId_(MaxObjectId(scene) + 1) {}

    // The explosion comes first because its id is written into the carts' and AI trams'
    // components; before that explosionId_ is still 0.
    void Run() {
        EmitExplosion();
        WatchTrain();
        if (d_.contains("ai")) EmitAiTrams();
    }

private:
    long NewId() { return nextId_++; }
    Json& Objects() { return scene_["objects"]; }

    // Inactive: copies of it are spawned where something blows up.
    void EmitExplosion() {
        explosionId_ = NewId();
        Objects().push_back(Json{{"id", explosionId_}, {"name", Names::ExplosionTemplate}, {"active", false},
                                 {"components", Json::array({Component("ExplosionBurst"),
                                                             Component("AudioSource", Json{{"clip", "sounds/explosion.wav"},
                                                                                           {"playOnAwake", false}})})}});
    }

    // The lead cart hears collisions, every cart gets the trigger the AI tram
    // looks for, every coupling a watcher, and the crash trigger the explosion.
    void WatchTrain() {
        const float cartHeight = 2.4f;
        ForEachObject(Objects(), [&](Json& o) {
            const std::string name = o.value("name", "");
            // Coupling stubs are handled before the cart test, since they need not carry a
            // TrackCart and would be skipped by it.
            if (name == Names::CouplingStub) o["components"].push_back(Component("TramJoint"));
            if (!IsCart(o)) return;
            if (name == Names::LeadCart) o["components"].push_back(Component("CartCollisionCheck"));
            for (Json& c : o["components"])
                if (c["type"] == "CartTriggerCheck") c["fields"]["explostion"] = LevelScene::Ref(explosionId_);
            // Clear of the rails below and shorter than the body, so a train
            // driving into a standing tram touches it with the body first.
            float length = CartLength(o) - 0.6f;
            // The trigger is 2.4 high around y = 2, so it spans 0.8 to 3.2, and a 10 metre cart
            // gets one 9.4 long. The walk visits this new child next, but it has no TrackCart and
            // therefore gets no trigger of its own.
            if (!o.contains("children")) o["children"] = Json::array();
            o["children"].push_back(Json{{"name", Names::CartTrigger}, {"position", V({0, 2.0f, 0})},
                                         {"components", Json::array({Component("BoxCollider", Json{
                                             {"isTrigger", true}, {"size", V({2.4f, cartHeight, length})}})})}});
        });
    }
    static bool IsCart(const Json& o) {
        if (!o.contains("components")) return false;
        return std::any_of(o["components"].begin(), o["components"].end(), [](const Json& c) { return c["type"] == "TrackCart"; });
    }
    // Takes the z size of the first box collider that states one, or 10 metres if none does. Call
    // it only after IsCart, which has made sure that the components exist.
    static float CartLength(const Json& o) {
        for (const Json& c : o["components"])
            if (c["type"] == "BoxCollider" && c["fields"].contains("size")) return c["fields"]["size"][2].get<float>();
        return 10.0f;
    }

    // An empty list adds nothing. The index goes into the path, so a refusal names the tram it
    // concerns.
    void EmitAiTrams() {
        const Json& list = d_["ai"];
        if (!list.is_array()) throw Failure{"ai: expected a list"};
        for (size_t i = 0; i < list.size(); ++i) EmitAiTram(Section(list[i], fmt::format("ai[{}]", i)), i);
    }

    // The AI tram crosses the line at distance "at", from "from" metres to its
    // right to "to" metres (negative: left), revealed when the train reaches "trigger".
    void EmitAiTram(const Section& s, size_t index) {
        s.OnlyKeys({"trigger", "at", "from", "to", "speed", "loop", "color"});
        // Both distances are required and only roughly bounded here; placeAt_ receives the field's
        // path along with each to place it on the line.
        const double triggerAt = s.Number("trigger", std::nullopt, 0, 1e6);
        const double at = s.Number("at", std::nullopt, 0, 1e6);
        // Offsets count along the crossing frame's right axis. The defaults run from 30 metres on
        // the right to 15 on the left, a way of 45 metres.
        const float from = static_cast<float>(s.Number("from", 30.0, -500, 500));
        const float to = static_cast<float>(s.Number("to", -15.0, -500, 500));
        const float speed = static_cast<float>(s.Number("speed", 4.0, 0, 60));
        const engine::Color colour = s.Colour("color", {0.95f, 0.72f, 0.1f});
        LevelGeometry::Frame crossing = placeAt_(at, s.Path("at"));
        LevelGeometry::Frame trigger = placeAt_(triggerAt, s.Path("trigger"));
        const Vector3 right = crossing.rotation * engine::Vec3::right;
        // Its own x axis points the way it runs.
        const float heading = to >= from ? 0.0f : 180.0f;
        const Quaternion facing = crossing.rotation * engine::Quat::Euler(0, heading, 0);
        // The id is taken before the tram is written because the reveal trigger below has to refer
        // to it.
        const long tramId = NewId();
        Objects().push_back(AiTram(tramId, fmt::format("AiTram{}", index + 1), crossing.position + right * from, facing,
                                   speed, s.Bool("loop", false), colour));
        // The target lies 5.6 metres past the stop in the running direction, just beyond the 5.5
        // metres that the tram's own trigger reaches ahead of its centre. With "to" at -15 it
        // stands at -20.6.
        Objects().push_back(TriggerVolume(Names::AiTramTarget, {crossing.position + right * (to + (to >= from ? 5.6f : -5.6f)), facing},
                                          {1, 6, 4}));
        // Half the 10 metre body overhangs the start, and the target lies past the stop, so the
        // strip is longer than the run: 30 to -15 becomes 35 to -21.
        KeepStreetClear(crossing.position + right * (from + (to >= from ? -5.0f : 5.0f)),
                        crossing.position + right * (to + (to >= from ? 6.0f : -6.0f)));
        // This volume lies across the train's line at the trigger distance, not on the AI tram's
        // street.
        Json reveal = TriggerVolume(Names::Triggers::AiTram, trigger, {8, 6, 1});
        reveal["components"].push_back(Component("AiTriggerCheck", Json{{"aiToActivate", LevelScene::Ref(tramId)}}));
        Objects().push_back(std::move(reveal));
    }

    // The generated buildings and trees keep off the AI tram's street, from
    // behind its start to past its stop.
    void KeepStreetClear(const Vector3& a, const Vector3& b) {
        Json* scenery = FindObject(scene_, "Scenery");
        // A scene without scenery has nothing to keep clear, which is no failure.
        if (!scenery) return;
        for (Json& c : (*scenery)["components"])
            if (c["type"] == "LevelScenery") {
                // The list is flat, two successive points to a street, so both ends are always
                // appended together. Streets already listed are kept, and a missing list, which
                // reads as null here, becomes an empty one.
                Json& ways = c["fields"]["clearWays"];
                if (!ways.is_array()) ways = Json::array();
                ways.push_back(V(a));
                ways.push_back(V(b));
            }
    }

    // A tram of its own look: long along its x axis, a window band and a roof
    // of its own colours. Its colliders stand clear of the rails.
    Json AiTram(long id, const std::string& name, const Vector3& position, const Quaternion& rotation, float speed,
                bool loop, const engine::Color& colour) const {
        // Length, height and width; colliders and visuals are derived from these, but the 5 and
        // 5.6 metre offsets in EmitAiTram also assume the length of 10 and must change with it.
        const Vector3 body{10.0f, 2.4f, 2.4f};
        // The root carries the trigger, whose box runs from -5 to 5.5 along x: 10.5 long and
        // centred at 0.25. The body's rear is thus flush with it and only the front projects.
        Json components = Json::array({
            Component("Rigidbody", Json{{"isKinematic", true}, {"useGravity", false}}),
            // Half a metre ahead of the body: it meets the train before the body does.
            Component("BoxCollider", Json{{"isTrigger", true}, {"center", V({0.25f, 2.0f, 0})}, {"size", V({body.x + 0.5f, body.y, body.z})}}),
            Component("AiTramAnimation", Json{{"speed", speed}, {"loop", loop}, {"explostion", LevelScene::Ref(explosionId_)}})});
        // The solid collider sits on a child under its own name, apart from the trigger on the
        // root. It spans 0.8 to 3.2 in height, the same band as the carts' triggers.
        Json aiCart{{"name", Names::AiTramBody}, {"position", V({0, 2.0f, 0})},
                    {"components", Json::array({Component("BoxCollider", Json{{"size", V(body)}})})}};
        Json shell{{"name", "AiBody"}, {"position", V({0, 1.75f, 0})}, {"components", Visual({body.x, 2.9f, body.z}, colour)}};
        // The band is 0.06 wider than the shell, so it stands out 0.03 on each side and its faces
        // do not coincide with the shell's.
        Json windows{{"name", "AiWindows"}, {"position", V({0, 2.4f, 0})}, {"components", Visual({body.x - 0.6f, 0.9f, body.z + 0.06f}, {0.08f, 0.1f, 0.14f, 1})}};
        // Centred at 3.3 and 0.3 high, the roof starts at 3.15 and sinks slightly into the shell,
        // whose top is at 3.2, leaving no gap.
        Json roof{{"name", "AiRoof"}, {"position", V({0, 3.3f, 0})}, {"components", Visual({body.x - 1.0f, 0.3f, body.z - 0.6f}, {0.3f, 0.3f, 0.32f, 1})}};
        return Json{{"id", id}, {"name", name}, {"position", V(position)}, {"rotation", Q(rotation)},
                    {"components", std::move(components)},
                    {"children", Json::array({std::move(aiCart), std::move(shell), std::move(windows), std::move(roof)})}};
    }

    const Json& d_;
    Json& scene_;
    const LevelHazards::PlaceAt& placeAt_;
    // Read from the scene once, at construction, then only counted up; objects added with ids from
    // elsewhere meanwhile could collide.
    long nextId_;
    long explosionId_ = 0;
};

}  // namespace

// Returns an empty string on success and the refusal's text otherwise. What was written before a
// refusal stays in the scene, so a scene with a refusal is only partly edited. Exceptions other
// than Failure pass through to the caller.
std::string LevelHazards::Apply(const Json& description, Json& scene, const PlaceAt& placeAt) {
    try {
        Emitter(description, scene, placeAt).Run();
    } catch (const Failure& f) {
        return f.message;
    }
    // The lookup happens after the emitter is done, so no later insertion can move the camera
    // object while the pointer is in use. A scene without that camera is left as it is.
    if (Json* camera = FindObject(scene, Names::LevelCamera))
        for (auto& c : CameraComponents()) (*camera)["components"].push_back(c);
    return {};
}

Json LevelHazards::CameraComponents() {
    // The whole screen is the look area (scaled by the width, so it covers a
    // landscape screen); presses on the HUD stay with the HUD.
    Json area{{"Position", 8}, {"ButtonArea", Json::array({0, 0, 1, 1})}, {"valx", 0}, {"valy", 0}};
    // Looking around is limited to 70 degrees either way horizontally and 25 vertically. The last
    // two components start disabled and have no effect until something enables them.
    return Json::array({
        Component("RotationController", Json{{"sensitivityX", 4}, {"sensitivityY", 4},
                                             {"clamXMin", -70}, {"clamXMax", 70}, {"clamYMin", -25}, {"clamYMax", 25},
                                             {"minimumY", -25}, {"maximumY", 25}}),
        Component("InputControllerMobile", Json{{"touchAim", area}}),
        Json{{"type", "LookAtCam"}, {"enabled", false}, {"fields", Json::object()}},
        Json{{"type", "CameraShake"}, {"enabled", false},
             {"fields", Json{{"bigRadius", 0.25}, {"bigSpeed", 1.5}, {"smallRadius", 0.08}, {"smallSpeed", 9}}}},
    });
}

}  // namespace Halvorn::Track
