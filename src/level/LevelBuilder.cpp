#include "level/LevelBuilder.h"

#include "engine/scene.h"
#include "menu/SceneNames.h"
#include "track/SimpleTransform.h"
#include "track/Track.h"
#include "track/TrackCurve.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>

namespace Halvorn::Track::LevelBuilder {

using engine::Json;
using engine::Quaternion;
using engine::Vector3;

namespace {

// A description field that is wrong: carries the path to it.
struct BadField {
    std::string path, message;
};

// Reads description values with the path of each for messages.
class Reader {
public:
    Reader(const Json& j, std::string path) : j_(j), path_(std::move(path)) {}
    const std::string& path() const { return path_; }
    const Json& json() const { return j_; }
    bool Has(const char* key) const { return j_.is_object() && j_.contains(key); }
    Reader At(const char* key) const {
        if (!Has(key)) Fail(Child(key), "is missing");
        return Reader(j_.at(key), Child(key));
    }
    Reader Item(size_t i) const { return Reader(j_.at(i), path_ + "[" + std::to_string(i) + "]"); }
    size_t Size() const {
        if (!j_.is_array()) Fail(path_, "expected an array");
        return j_.size();
    }
    double Value(double min = -1e9, double max = 1e9) const {
        if (!j_.is_number()) Fail(path_, "expected a number");
        double v = j_.get<double>();
        if (v < min || v > max) Fail(path_, "must be between " + Fmt(min) + " and " + Fmt(max));
        return v;
    }
    double Number(const char* key, double fallback, double min = -1e9, double max = 1e9) const {
        return Has(key) ? At(key).Value(min, max) : fallback;
    }
    int Int(const char* key, int fallback, int min, int max) const {
        if (!Has(key)) return fallback;
        Reader r = At(key);
        if (!r.j_.is_number_integer()) Fail(r.path_, "expected a whole number");
        return static_cast<int>(r.Value(min, max));
    }
    std::string String(const char* key, const std::string& fallback) const {
        if (!Has(key)) return fallback;
        Reader r = At(key);
        if (!r.j_.is_string()) Fail(r.path_, "expected a string");
        return r.j_.get<std::string>();
    }
    Vector3 Vec3(const char* key, Vector3 fallback) const {
        if (!Has(key)) return fallback;
        Reader r = At(key);
        if (!r.j_.is_array() || r.j_.size() != 3) Fail(r.path_, "expected [x, y, z]");
        return Vector3(r.Item(0).Value(), r.Item(1).Value(), r.Item(2).Value());
    }
    engine::Color Colour(const char* key, engine::Color fallback) const {
        if (!Has(key)) return fallback;
        Reader r = At(key);
        if (!r.j_.is_array() || r.j_.size() < 3 || r.j_.size() > 4) Fail(r.path_, "expected [r, g, b]");
        return {static_cast<float>(r.Item(0).Value(0, 1)), static_cast<float>(r.Item(1).Value(0, 1)),
                static_cast<float>(r.Item(2).Value(0, 1)), 1.0f};
    }
    void OnlyKeys(std::initializer_list<const char*> keys) const {
        if (!j_.is_object()) Fail(path_, "expected an object");
        for (auto& [k, v] : j_.items()) {
            bool known = false;
            for (const char* key : keys) known = known || k == key;
            if (!known) Fail(Child(k.c_str()), "unknown field");
        }
    }
    [[noreturn]] static void Fail(const std::string& path, const std::string& message) { throw BadField{path, message}; }

private:
    std::string Child(const char* key) const { return path_.empty() ? key : path_ + "." + key; }
    static std::string Fmt(double v) { return fmt::format("{}", v); }
    const Json& j_;
    std::string path_;
};

Json V(const Vector3& v) { return Json::array({v.x, v.y, v.z}); }
Json Q(const Quaternion& q) { return Json::array({q.x, q.y, q.z, q.w}); }
Json C(const engine::Color& c) { return Json::array({c.r, c.g, c.b, c.a}); }
Json Ref(long id) { return Json{{"ref", id}}; }
// Components get ids of their own range, derived from their object's id.
long CompId(long objectId, int k) { return 1000000 + objectId * 10 + k; }
Json Box(const Vector3& size) { return Json{{"box", V(size)}}; }
Json Component(const char* type, Json fields = Json::object()) { return Json{{"type", type}, {"fields", fields}}; }
Json Component(const char* type, long id, Json fields) {
    return Json{{"type", type}, {"id", id}, {"fields", std::move(fields)}};
}
Json Visual(const Vector3& size, const engine::Color& c) {
    return Json::array({Component("MeshFilter", Json{{"mesh", Box(size)}}),
                        Component("MeshRenderer", Json{{"materials", Json::array({Json{{"color", C(c)}}})}})});
}

struct Piece {
    std::string name;
    SimpleTransform start;  // world
    SimpleTransform end;    // local
    double length = 0;
    double startDistance = 0;
    Json acceleration, brakes;
    std::vector<std::pair<double, SimpleTransform>> samples;  // distance along the piece, local frame
};

struct Frame {
    Vector3 position;
    Quaternion rotation;
    size_t piece = 0;
    Vector3 right() const { return rotation * engine::Vec3::right; }
    Vector3 forward() const { return rotation * engine::Vec3::forward; }
};

class Builder {
public:
    explicit Builder(const Reader& d) : d_(d) {}

    Json Run() {
        d_.OnlyKeys({"level", "countdown", "boardingTime", "drive", "brakes", "endOfLine", "line", "start", "triggers",
                     "station", "park", "train", "trams", "scenery", "slider"});
        level_ = d_.Int("level", 0, 1, 99);
        if (!d_.Has("level")) Reader::Fail("level", "is missing");
        ReadLine();
        ReadTrain();
        for (int c = 0; c < carts_; ++c) cartIds_.push_back(NewId());
        for (int c = 0; c < carts_; ++c) couplingIds_.push_back(NewId());
        ReadStation();
        EmitTrackSelection();
        EmitPieces();
        EmitTriggers();
        EmitStation();
        EmitTrain();
        EmitHud();
        EmitLevelObjects();
        EmitScenery();
        return Json{{"objects", objects_}};
    }

private:
    long NewId() { return nextId_++; }

    // The line: pieces chained end to start.
    void ReadLine() {
        Reader drive = d_.Has("drive") ? d_.At("drive") : Reader(Json::object(), "drive");
        Reader brakes = d_.Has("brakes") ? d_.At("brakes") : Reader(Json::object(), "brakes");
        if (d_.Has("drive")) drive.OnlyKeys({"targetSpeed", "maxForce"});
        if (d_.Has("brakes")) brakes.OnlyKeys({"maxForce"});
        double speed = drive.Number("targetSpeed", 8, 0, 50);
        lineSpeed_ = speed;
        double driveForce = drive.Number("maxForce", 4000, 0, 1e7);
        double brakeForce = brakes.Number("maxForce", 24000, 0, 1e7);
        std::string end = d_.String("endOfLine", "EndStop");
        if (end == "FallOffTrack") endOfLine_ = 0;
        else if (end == "ContinueStraight") endOfLine_ = 1;
        else if (end == "EndStop") endOfLine_ = 2;
        else Reader::Fail("endOfLine", "expected FallOffTrack, ContinueStraight or EndStop");

        Reader line = d_.At("line");
        if (line.Size() == 0) Reader::Fail("line", "needs at least one piece");
        SimpleTransform at;
        double distance = 0;
        for (size_t i = 0; i < line.Size(); ++i) {
            Reader p = line.Item(i);
            p.OnlyKeys({"straight", "curve", "slope", "name", "targetSpeed"});
            Piece piece;
            piece.name = p.String("name", "Track" + std::to_string(i));
            int kinds = p.Has("straight") + p.Has("curve") + p.Has("slope");
            if (kinds != 1) Reader::Fail(p.path(), "needs exactly one of straight, curve, slope");
            if (p.Has("straight")) {
                piece.end = SimpleTransform(Vector3(0, 0, p.At("straight").Value(0.5, 1000)), engine::Quat::identity);
            } else if (p.Has("curve")) {
                Reader c = p.At("curve");
                c.OnlyKeys({"radius", "angle"});
                // Below 15 m a train of long carts no longer fits the bend.
                double r = c.At("radius").Value(15, 10000);
                double a = c.At("angle").Value(-120, 120);
                if (std::fabs(a) < 1) Reader::Fail(c.path() + ".angle", "a curve turns at least 1 degree");
                double rad = std::fabs(a) * engine::Scalar::Deg2Rad;
                double x = (a > 0 ? 1 : -1) * r * (1 - std::cos(rad));
                piece.end = SimpleTransform(Vector3(x, 0, r * std::sin(rad)), engine::Quat::Euler(0, a, 0));
            } else {
                Reader s = p.At("slope");
                s.OnlyKeys({"length", "rise"});
                double length = s.At("length").Value(2, 1000);
                double rise = s.At("rise").Value(-length / 4, length / 4);
                piece.end = SimpleTransform(Vector3(0, rise, length), engine::Quat::identity);
            }
            // Beyond the first level the throttle writes every target: until the
            // player raises it, the train stands (also while passengers board).
            double target = p.Number("targetSpeed", level_ == 1 ? speed : 0.0, 0, 50);
            // The drive pushes forward only (direction 1): a drive for both directions
            // follows the motion, so a train thrown back by an end stop, or rolling
            // back, would be driven backwards down the line.
            piece.acceleration = Json{{"targetSpeed", target}, {"maxForce", driveForce}, {"direction", 1}};
            piece.brakes = Json{{"targetSpeed", target}, {"maxForce", brakeForce}, {"direction", 0}};
            piece.start = at;
            TrackCurve curve(CurveType::HermiteV2, piece.end, Track::DefaultCurveStrength,
                                    Track::DefaultCurveStrength);
            piece.length = curve.Length();
            piece.startDistance = distance;
            // Arc length by fine sampling, for placing things along the line.
            const int steps = 64;
            double run = 0;
            Vector3 previous = curve.GetPointAt(0).position;
            for (int k = 0; k <= steps; ++k) {
                SimpleTransform f = curve.GetPointAt(static_cast<float>(k) / steps);
                run += engine::Vec3::Distance(previous, f.position);
                previous = f.position;
                piece.samples.emplace_back(run, f);
            }
            piece.length = run;
            distance += run;
            at = at * piece.end;
            pieces_.push_back(std::move(piece));
        }
        lineLength_ = distance;
    }

    Frame FrameAt(double s, const std::string& path) const {
        if (s < 0 || s > lineLength_ + 1e-6)
            Reader::Fail(path, fmt::format("must lie on the line (0 .. {:.1f})", lineLength_));
        size_t i = 0;
        while (i + 1 < pieces_.size() && s > pieces_[i].startDistance + pieces_[i].length) ++i;
        const Piece& p = pieces_[i];
        double local = s - p.startDistance;
        size_t k = 1;
        while (k + 1 < p.samples.size() && p.samples[k].first < local) ++k;
        auto& [d0, f0] = p.samples[k - 1];
        auto& [d1, f1] = p.samples[k];
        float t = d1 > d0 ? static_cast<float>((local - d0) / (d1 - d0)) : 0.0f;
        SimpleTransform f = p.start * SimpleTransform::Lerp(f0, f1, t);
        return Frame{f.position, f.rotation, i};
    }

    void ReadTrain() {
        Reader t = d_.Has("train") ? d_.At("train") : Reader(Json::object(), "train");
        if (d_.Has("train")) t.OnlyKeys({"carts", "length", "gap", "mass"});
        carts_ = t.Int("carts", 2, 1, 6);
        cartLength_ = t.Number("length", 10, 3, 30);
        cartGap_ = t.Number("gap", 1.2, 0.3, 5);
        cartMass_ = t.Number("mass", 4000, 100, 1e6);
        startAt_ = d_.Number("start", 2 + cartLength_ * carts_ + cartGap_ * (carts_ - 1), 0, 1e6);
        if (d_.Has("trams")) {
            Reader trams = d_.At("trams");
            for (size_t i = 0; i < trams.Size(); ++i) {
                Reader tram = trams.Item(i);
                tram.OnlyKeys({"name", "color"});
                tramColours_.push_back(tram.Colour("color", {0.8f, 0.2f, 0.15f, 1}));
                tramNames_.push_back(tram.String("name", "Tram" + std::to_string(i)));
            }
        }
        if (tramColours_.empty()) {
            tramColours_ = {{0.78f, 0.16f, 0.12f, 1}, {0.14f, 0.36f, 0.72f, 1}, {0.2f, 0.55f, 0.3f, 1}};
            tramNames_ = {"Tram0", "Tram1", "Tram2"};
        }
        // Every cart's centre must be on the line.
        for (int c = 0; c < carts_; ++c) FrameAt(CartDistance(c), "start");
    }
    double CartDistance(int c) const { return startAt_ - cartLength_ / 2 - c * (cartLength_ + cartGap_); }

    void EmitTrackSelection() {
        // First in the file: it hides the trams that are not driven before they awake.
        selectionId_ = NewId();
        for (size_t i = 0; i < tramColours_.size(); ++i) {
            tramIds_.push_back(NewId());
            passengerIds_.push_back(NewId());
        }
        Json trams = Json::array(), groups = Json::array();
        for (size_t i = 0; i < tramIds_.size(); ++i) {
            trams.push_back(Ref(tramIds_[i]));
            groups.push_back(Ref(passengerIds_[i]));
        }
        objects_.push_back(Json{{"id", selectionId_}, {"name", "TramSelection"},
                                {"components", Json::array({Component("CurrentTramSelection",
                                                                      Json{{"allTrams", trams}, {"allCharacters", groups}})})}});
    }

    void EmitPieces() {
        for (size_t i = 0; i < pieces_.size(); ++i) pieceIds_.push_back(NewId());
        for (size_t i = 0; i < pieces_.size(); ++i) {
            const Piece& p = pieces_[i];
            Json fields{{"endTransform", Json{{"position", V(p.end.position)}, {"rotation", Q(p.end.rotation)}}},
                        {"acceleration", p.acceleration}, {"brakes", p.brakes},
                        {"railMesh", "RailProfile"}, {"tieMesh", "Tie"},
                        {"outOfTrack", endOfLine_}};
            if (i > 0) fields["_prevTrack"] = Ref(CompId(pieceIds_[i - 1], 0));
            if (i + 1 < pieces_.size()) fields["_nextTrack"] = Ref(CompId(pieceIds_[i + 1], 0));
            Json components = Json::array({Component("Track", CompId(pieceIds_[i], 0), fields),
                                           Component("MeshFilter"),
                                           Component("MeshRenderer", Json{{"materials", Json::array({Json{{"color", C({0.42f, 0.4f, 0.38f, 1})}}})}})});
            if (static_cast<long>(i) == stationPiece_) {
                Json start = p.acceleration;
                start["targetSpeed"] = lineSpeed_;
                start["direction"] = 1;
                Json stop = p.brakes;
                stop["targetSpeed"] = 0;
                stop["maxForce"] = StationBrakeForce(p.acceleration["targetSpeed"].get<double>(),
                                                     p.acceleration["maxForce"].get<double>());
                components.push_back(Component("Station", Json{{"waitTime", stationWait_},
                                                               {"cartsToStop", Json::array({Ref(CompId(cartIds_.back(), 2))})},
                                                               {"startingForce", start}, {"stoppingForce", stop},
                                                               {"stopCart", Ref(CompId(cartIds_.front(), 2))},
                                                               {"stopAt", StationStopDistance()}, {"train", TrainRefs()}}));
            }
            objects_.push_back(Json{{"id", pieceIds_[i]}, {"name", p.name}, {"position", V(p.start.position)},
                                    {"rotation", Q(p.start.rotation)}, {"components", components}});
        }
    }

    void EmitTrigger(const std::string& name, double at, const Vector3& size, const std::string& path) {
        Frame f = FrameAt(at, path);
        objects_.push_back(Json{{"name", name}, {"position", V(f.position + f.rotation * Vector3(0, size.y / 2, 0))},
                                {"rotation", Q(f.rotation)},
                                {"components", Json::array({Component("BoxCollider", Json{{"isTrigger", true}, {"size", V(size)}})})}});
    }

    void EmitTriggers() {
        static const Json none = Json::array();
        Reader list = d_.Has("triggers") ? d_.At("triggers") : Reader(none, "triggers");
        for (size_t i = 0; i < list.Size(); ++i) {
            Reader t = list.Item(i);
            t.OnlyKeys({"name", "at", "size"});
            std::string name = t.String("name", "");
            if (name.empty()) Reader::Fail(t.path() + ".name", "is missing");
            EmitTrigger(name, t.At("at").Value(), t.Vec3("size", {8, 6, 1}), t.path() + ".at");
        }
        if (d_.Has("park")) {
            Reader park = d_.At("park");
            park.OnlyKeys({"at"});
            EmitTrigger("parkTrigger", park.At("at").Value(), {8, 6, 1}, "park.at");
        }
    }

    // The station: a platform beside the line, its trigger, and the passengers
    // who alight and board there.
    void ReadStation() {
        if (!d_.Has("station")) return;
        Reader s = d_.At("station");
        s.OnlyKeys({"piece", "side", "platform", "wait", "alighting", "boarding"});
        std::string name = s.String("piece", "");
        auto it = std::find_if(pieces_.begin(), pieces_.end(), [&](const Piece& p) { return p.name == name; });
        if (it == pieces_.end()) Reader::Fail(s.path() + ".piece", "names no piece of the line ('" + name + "')");
        stationPiece_ = it - pieces_.begin();
        stationAt_ = it->startDistance;
        std::string side = s.String("side", "right");
        if (side != "right" && side != "left") Reader::Fail(s.path() + ".side", "expected right or left");
        stationSide_ = side == "right" ? 1.0f : -1.0f;
        stationWait_ = s.Number("wait", 7, 0, 120);
        alighting_ = s.Int("alighting", 2, 0, 20);
    }

    void EmitStation() {
        if (!d_.Has("station")) return;
        Reader s = d_.At("station");
        double at = stationAt_;
        double platform = s.Number("platform", 36, 10, 200);
        // The lead cart's front reaches the trigger a metre before the train
        // comes to rest, at walking pace, so the stop and the camera flight
        // begin at the platform.
        EmitTrigger("station1Trigger", at + StationStopDistance() - 1 + cartLength_ / 2, {8, 6, 1}, s.path() + ".at");
        // The platform runs along the train where it stands, and the boarding
        // passengers wait by the lead cart's doors.
        const double leadStop = at + StationStopDistance();
        const double trainMiddle = leadStop - (carts_ - 1) * (cartLength_ + cartGap_) / 2;
        Frame mid = FrameAt(std::min(lineLength_, trainMiddle), s.path() + ".at");
        platforms_.push_back({mid.position + mid.right() * (stationSide_ * 3.0f), mid.rotation, platform});
        middleStopId_ = NewId();
        objects_.push_back(Json{{"id", middleStopId_}, {"name", "MiddleStop"},
                                {"position", V(mid.position + Vector3(0, 6, 0) + mid.right() * (stationSide_ * 3.0f))},
                                {"components", Visual({0.6f, 0.6f, 0.6f}, {0.95f, 0.8f, 0.15f, 1})}});
        int boarding = s.Int("boarding", 3, 0, 20);
        for (int i = 0; i < boarding; ++i) {
            Frame p = FrameAt(std::min(lineLength_, leadStop - cartLength_ / 2 + 1.5 + i * 2.5), s.path());
            objects_.push_back(Json{{"name", "Boarding" + std::to_string(i)}, {"tag", "StationPickCharacters"},
                                    {"position", V(p.position + p.right() * (stationSide_ * 3.0f) + Vector3(0, 0.35f + 0.85f, 0))},
                                    {"components", Visual({0.5f, 1.7f, 0.4f}, {0.25f, 0.25f, 0.6f, 1})}});
        }
    }

    // The station serves the last cart: it waits until the whole train is on
    // its piece, and when the last cart leaves, the train has left (a lead cart
    // served and sent would leave the others braked on the piece). Its brakes
    // are sized so that the lead cart stops this far into the piece.
    Json TrainRefs() const {
        Json refs = Json::array();
        for (long id : cartIds_) refs.push_back(Ref(CompId(id, 2)));
        return refs;
    }
    double StationStopDistance() const { return (carts_ - 1) * (cartLength_ + cartGap_) + 5.0; }
    // Lead cart braking while the others still drive on the piece before, then
    // the whole train braking over the last 5 m:
    // v^2 = 2 D1 (F - (N-1) Fd) / (N m) + 2 * 5 F / m.
    double StationBrakeForce(double speed, double driveForce) const {
        const double n = carts_, d1 = (carts_ - 1) * (cartLength_ + cartGap_);
        return (speed * speed * n * cartMass_ + 2 * d1 * (n - 1) * driveForce) / (2 * d1 + 10 * n);
    }

    void EmitTrain() {
        for (int c = 0; c < carts_; ++c) {
            Frame f = FrameAt(CartDistance(c), "start");
            long id = cartIds_[c];
            Json components = Json::array({
                Component("Rigidbody", CompId(id, 1), Json{{"mass", cartMass_}, {"angularDrag", 0.5}}),
                Component("BoxCollider", Json{{"center", V({0, 1.7f, 0})}, {"size", V({2.4f, 3.0f, static_cast<float>(cartLength_)})}}),
                Component("TrackCart", CompId(id, 2), Json{{"_currentTrack", Ref(CompId(pieceIds_[f.piece], 0))}})});
            if (c == 0) components.push_back(Component("CartTriggerCheck"));
            Json children = Json::array();
            if (c == 0) AddLeadCartChildren(children);
            else children.push_back(Json{{"name", "Trailer"}, {"position", V({0, 1.75f, 0})},
                                         {"components", Visual({2.4f, 2.9f, static_cast<float>(cartLength_) - 0.4f}, {0.85f, 0.85f, 0.8f, 1})}});
            objects_.push_back(Json{{"id", id}, {"name", "Cart" + std::to_string(c + 1)}, {"position", V(f.position)},
                                    {"rotation", Q(f.rotation)}, {"components", components}, {"children", children}});
            if (c > 0) EmitCoupling(c, f);
        }
    }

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
    // changer sets. A rod hinges on the stub and on the cart ahead's pivot. As
    // the rod pulls at the stub's own centre, the fixed joint feels the pull
    // and no lever torque.
    void EmitCoupling(int c, const Frame& cart) {
        const Frame ahead = FrameAt(CartDistance(c - 1), "start");
        const float len = static_cast<float>(cartLength_), gap = static_cast<float>(cartGap_);
        const float offset = len / 10;
        const Vector3 back = cart.position + cart.rotation * Vector3{0, 0, offset};
        const Vector3 front = ahead.position + ahead.rotation * Vector3{0, 0, -offset};
        const float span = engine::Vec3::Distance(back, front);
        // The trigger box sits between the carts' ends, where a changer's volume expects the coupling.
        const float barCentre = len / 2 - offset + gap / 2;
        Json stub = Json::array({
            Component("Rigidbody", CompId(couplingIds_[c], 1), Json{{"mass", cartMass_ / 10}, {"angularDrag", 0}, {"drag", 0}}),
            Component("BoxCollider", Json{{"isTrigger", true}, {"center", V({0, 0, barCentre})}, {"size", V({0.3f, 0.3f, gap})}}),
            Component("FixedJoint", Json{{"connectedBody", Ref(CompId(cartIds_[c], 1))},
                                          {"breakForce", 1e7}, {"breakTorque", 1e7}}),
            Component("CouplingReport")});
        objects_.push_back(Json{{"id", couplingIds_[c]}, {"name", "joint"}, {"position", V(back)},
                                {"rotation", Q(cart.rotation)}, {"components", stub}});
        // Ball joints (all linear axes locked, angular free = 2), the stub's first.
        auto ball = [](long body, float z) {
            return Component("ConfigurableJoint", Json{{"connectedBody", Ref(CompId(body, 1))}, {"anchor", V({0, 0, z})},
                                                        {"angularXMotion", 2}, {"angularYMotion", 2}, {"angularZMotion", 2},
                                                        {"xMotion", 0}, {"yMotion", 0}, {"zMotion", 0}});
        };
        Json rod = Json::array({Component("Rigidbody", Json{{"mass", cartMass_ / 10}, {"drag", 0}}),
                                ball(couplingIds_[c], -span / 2), ball(cartIds_[c - 1], span / 2)});
        objects_.push_back(Json{{"name", "CouplingRod"}, {"position", V((back + front) * 0.5f)},
                                {"rotation", Q(engine::Quat::LookRotation(front - back, cart.rotation * engine::Vec3::up))},
                                {"components", rod}});
    }

    void AddLeadCartChildren(Json& children) {
        const float len = static_cast<float>(cartLength_);
        const float side = stationSide_;
        for (size_t i = 0; i < tramIds_.size(); ++i) {
            long doorA = NewId(), doorB = NewId();
            Json doors = Json::array();
            Json body{{"name", "Body"}, {"tag", "tramModel"}, {"position", V({0, 1.75f, 0})},
                      {"components", Visual({2.4f, 2.9f, len - 0.4f}, tramColours_[i])}};
            body["components"].push_back(Component("TramModel", Json{{"doors", Json::array({Ref(doorA), Ref(doorB)})}}));
            // Doors slide along local x; each hangs in a slot on the platform side whose
            // x runs along the body, so a door slides along its own side by its width
            // (placing them on the body's x made one slide through the body).
            Json slot{{"name", "DoorSlot"}, {"position", V({side * 1.22f, -0.2f, 0})}, {"euler", V({0, -90, 0})},
                      {"children", Json::array()}};
            for (int k = 0; k < 2; ++k) {
                const float along = (k == 0 ? 1.0f : -1.0f) * len * 0.2f;
                Json door{{"id", k == 0 ? doorA : doorB}, {"name", "Door" + std::to_string(k)},
                          {"position", V({along, 0, 0})},
                          {"components", Visual({1.3f, 2.3f, 0.08f}, {0.2f, 0.2f, 0.22f, 1})}};
                door["components"].push_back(Component("DoorScript", Json{{"xPos", along + (k == 0 ? 1.35f : -1.35f)}}));
                slot["children"].push_back(door);
            }
            body["children"] = Json::array({slot});
            Json handle{{"name", "Handle"}, {"position", V({0.5f, 1.2f, len / 2 - 1.0f})},
                        {"components", Json::array({Component("Animator", Json{{"clips", HandleClips()}, {"transitions", HandleTransitions()}}),
                                                    Component("TramHandle")})},
                        {"children", Json::array({Json{{"name", "Lever"}, {"components", Visual({0.1f, 0.5f, 0.1f}, {0.1f, 0.1f, 0.1f, 1})}}})}};
            Json wheels = Json::array(), wheelRefs = Json::array();
            for (int w = 0; w < 4; ++w) {
                long wid = NewId();
                wheelRefs.push_back(Ref(wid));
                wheels.push_back(Json{{"id", wid}, {"name", "Wheel" + std::to_string(w)},
                                      {"position", V({(w % 2 ? 1.0f : -1.0f) * 0.9f, 0.45f, (w < 2 ? 1.0f : -1.0f) * (len / 2 - 1.5f)})},
                                      {"components", Visual({0.2f, 0.8f, 0.8f}, {0.15f, 0.15f, 0.15f, 1})}});
            }
            Json tram{{"id", tramIds_[i]}, {"name", tramNames_[i]},
                      {"components", Json::array({Component("WheelRot", Json{{"wheels", wheelRefs}})})},
                      {"children", Json::array({body, handle})}};
            for (auto& w : wheels) tram["children"].push_back(w);
            children.push_back(tram);
            // The tram's own passengers: seated ones, and those who alight at the station.
            Json group{{"id", passengerIds_[i]}, {"name", "Passengers" + std::to_string(i)}, {"children", Json::array()}};
            for (int p = 0; p < 3 + alighting_; ++p) {
                bool alights = p < alighting_;
                Json person{{"name", (alights ? "Alighting" : "Seated") + std::to_string(p)},
                            {"position", V({(p % 2 ? 0.6f : -0.6f), 1.4f, len * 0.3f - p * 1.4f})},
                            {"components", Visual({0.45f, 1.2f, 0.4f}, {0.55f, 0.35f, 0.2f, 1})}};
                if (alights) person["tag"] = "StationDropCharacters";
                group["children"].push_back(person);
            }
            children.push_back(group);
        }
        // Camera anchors ride with the tram: behind it for driving, beside it at the platform.
        const float trainBack = len / 2 + (carts_ - 1) * static_cast<float>(cartLength_ + cartGap_);
        children.push_back(Json{{"name", "mainCameraPos"}, {"tag", "mainCameraPos"},
                                {"position", V({0, 7.5f, -trainBack - 11})}, {"euler", V({15, 0, 0})}});
        // From the platform, a little behind the doors, looking across at them.
        Vector3 platformView(side * 9.0f, 2.6f, -len * 0.25f);
        const float platformYaw = side > 0 ? 285.0f : 75.0f;
        children.push_back(Json{{"name", "parkCameraPos"}, {"tag", "parkCameraPos"}, {"position", V(platformView)},
                                {"euler", V({8, platformYaw, 0})}});
        children.push_back(Json{{"name", "driverCam"}, {"position", V({0.4f, 2.6f, len / 2 - 0.8f})},
                                {"components", Json::array({Json{{"type", "Camera"}, {"enabled", false}, {"fields", Json{{"fieldOfView", 70}}}}})}});
        // The level camera starts on the platform view and flies to the driving view.
        children.push_back(Json{{"name", "MainCamera"}, {"tag", "MainCamera"}, {"position", V(platformView)},
                                {"euler", V({8, platformYaw, 0})},
                                {"components", Json::array({Component("Camera", Json{{"fieldOfView", 60}, {"farClipPlane", 800}})})}});
    }

    static Json HandleClips() {
        return Json::array({Json{{"name", "Open"}, {"keys", Json::array({Json{{"path", "Lever"}, {"euler", V({0, 0, 40})}, {"duration", 0.5}}})}},
                            Json{{"name", "Close"}, {"keys", Json::array({Json{{"path", "Lever"}, {"euler", V({0, 0, 0})}, {"duration", 0.5}}})}}});
    }
    static Json HandleTransitions() {
        return Json::array({Json{{"trigger", "Open"}, {"clip", "Open"}}, Json{{"trigger", "Close"}, {"clip", "Close"}}});
    }

    Json Rect(const char* name, engine::Vector2 anchor, engine::Vector2 size, engine::Vector2 pos, Json extra = Json::array(),
              long id = 0) {
        Json components = Json::array({Component("UIRect", CompId(id ? id : NewId(), 0),
                                                 Json{{"anchorMin", Json::array({anchor.x, anchor.y})},
                                                      {"anchorMax", Json::array({anchor.x, anchor.y})},
                                                      {"sizeOffset", Json::array({size.x, size.y})},
                                                      {"anchorOffset", Json::array({pos.x, pos.y})}})});
        for (auto& c : extra) components.push_back(c);
        Json o{{"name", name}, {"components", components}};
        if (id) o["id"] = id;
        return o;
    }
    static Json ImageOf(const engine::Color& c) { return Component("Image", Json{{"color", C(c)}}); }
    static Json TextOf(const std::string& text, int size) {
        return Component("Text", Json{{"text", text}, {"fontSize", size}, {"alignment", 4}});
    }

    void EmitHud() {
        sliderId_ = NewId();
        timerTextId_ = NewId();
        handAccelId_ = NewId();
        handStopId_ = NewId();
        switchHandId_ = NewId();
        long fillId = NewId(), handleId = NewId();
        Reader slider = d_.Has("slider") ? d_.At("slider") : Reader(Json::object(), "slider");
        if (d_.Has("slider")) slider.OnlyKeys({"max"});
        double max = slider.Number("max", 100, 50, 1000);

        // The fill stretches inside its area and the handle slides inside its
        // own, both along the slider's height.
        Json fillArea = Rect("Fill Area", {0.5f, 0.5f}, {24, 340}, {0, 0}, Json::array({ImageOf({0.1f, 0.1f, 0.12f, 0.8f})}));
        fillArea["children"] = Json::array(
            {Rect("Fill", {0.5f, 0.5f}, {0, 0}, {0, 0}, Json::array({ImageOf({0.95f, 0.55f, 0.1f, 1})}), fillId)});
        Json handleArea = Rect("Handle Slide Area", {0.5f, 0.5f}, {24, 340}, {0, 0});
        handleArea["children"] = Json::array(
            {Rect("Handle", {0.5f, 0.5f}, {46, 34}, {0, 0}, Json::array({ImageOf({0.92f, 0.92f, 0.9f, 1})}), handleId)});
        Json sliderObj = Rect("Verticle Slider", {1, 0}, {80, 360}, {-90, 240},
                              Json::array({Component("Slider", Json{{"minValue", 0}, {"maxValue", max}, {"wholeNumbers", true}, {"direction", 2},
                                                                    {"fillRect", Ref(CompId(fillId, 0))}, {"handleRect", Ref(CompId(handleId, 0))}})}),
                              sliderId_);
        sliderObj["children"] = Json::array({fillArea, handleArea});
        Json timer = Rect("TimerText", {0.5f, 1}, {220, 64}, {0, -44}, Json::array({TextOf("--:--", 44)}), timerTextId_);
        auto hand = [&](const char* name, long id, const char* text, float y) {
            Json h = Rect(name, {1, 0}, {300, 90}, {-300, y}, Json::array({ImageOf({0.05f, 0.05f, 0.08f, 0.75f})}), id);
            h["active"] = false;
            h["children"] = Json::array({Rect("Label", {0.5f, 0.5f}, {290, 80}, {0, 0}, Json::array({TextOf(text, 26)}))});
            return h;
        };
        Json hud{{"id", NewId()}, {"name", "HUD"}, {"tag", "HUD"},
                 {"components", Json::array({Component("Canvas", Json{{"referenceResolution", Json::array({1280, 720})}}),
                                             Component("UiController"), Component("ThrottleKeys")})},
                 {"children", Json::array({sliderObj, timer})}};
        objects_.push_back(hud);
        // The help hands have a canvas of their own: the level controller shows the
        // first one from the first frame, while the HUD is still hidden.
        objects_.push_back(Json{{"name", "Help"},
                                {"components", Json::array({Component("Canvas", Json{{"referenceResolution", Json::array({1280, 720})}})})},
                                {"children", Json::array({hand("HandAccel", handAccelId_, "Push the throttle up", 420),
                                                          hand("HandStop", handStopId_, "Pull the throttle down", 120),
                                                          hand("SwitchHand", switchHandId_, "Push the stick right", 300)})}});
    }

    void EmitLevelObjects() {
        Reader cd = d_.Has("countdown") ? d_.At("countdown") : Reader(Json::object(), "countdown");
        if (d_.Has("countdown")) cd.OnlyKeys({"minutes", "seconds"});
        objects_.push_back(Json{{"name", "Timer"}, {"tag", "Timer"},
                                {"components", Json::array({Component("Timer", Json{{"timerTxt", Ref(timerTextId_)},
                                                                                    {"Minutes", cd.Int("minutes", 3, 0, 99)},
                                                                                    {"Seconds", cd.Int("seconds", 0, 0, 59)}})})}});
        objects_.push_back(Json{{"name", "Control"},
                                {"components", Json::array({Component("SpeedControl", Json{{"courses", Json::array({Json{
                                    {"speedSlider", Ref(sliderId_)}, {"track", Ref(CompId(pieceIds_.front(), 0))}}})}})})}});
        Json gm{{"currentLevel", level_}, {"stationCharactersInTime", d_.Number("boardingTime", 3, 0, 60)},
                {"handAnimation", Ref(handAccelId_)}, {"handStopAnimation", Ref(handStopId_)},
                {"trackSwitchRightAnim", Ref(switchHandId_)}};
        if (middleStopId_) gm["middleStop1"] = Ref(middleStopId_);
        objects_.push_back(Json{{"name", "GameManager"}, {"components", Json::array({Component("GameManager", gm)})}});
        auto sound = [&](const char* name, const char* clip, bool loop) {
            objects_.push_back(Json{{"name", name}, {"components", Json::array({Component("AudioSource", Json{
                                        {"clip", clip}, {"playOnAwake", false}, {"loop", loop}})})}});
        };
        sound("doorOpen", "sounds/door_open.wav", false);
        sound("doorClose", "sounds/door_close.wav", false);
        sound("brakeSound", "sounds/brake_squeal.wav", false);
        sound("crashSound", "sounds/crash.wav", false);
        objects_.push_back(Json{{"name", "Sun"}, {"euler", V({50, -30, 0})}, {"components", Json::array({Component("Light")})}});
    }

    void EmitScenery() {
        Reader s = d_.Has("scenery") ? d_.At("scenery") : Reader(Json::object(), "scenery");
        if (d_.Has("scenery")) s.OnlyKeys({"seed"});
        Json path = Json::array();
        for (double at = 0; at <= lineLength_; at += 10) path.push_back(V(FrameAt(at, "line").position));
        Json positions = Json::array(), yaws = Json::array(), lengths = Json::array();
        // A first platform where the passengers board at the start.
        Frame first = FrameAt(CartDistance(0), "start");
        platforms_.push_back({first.position + first.right() * (stationSide_ * 3.0f), first.rotation, 30});
        for (auto& p : platforms_) {
            positions.push_back(V(p.position + Vector3(0, 0.35f, 0)));
            yaws.push_back(engine::Quat::EulerAngles(p.rotation).y + (stationSide_ > 0 ? 180.0f : 0.0f));
            lengths.push_back(p.length);
        }
        objects_.push_back(Json{{"name", "Scenery"},
                                {"components", Json::array({Component("LevelScenery", Json{
                                    {"path", path}, {"seed", s.Int("seed", level_, 0, 1 << 30)},
                                    {"platformPositions", positions}, {"platformYaws", yaws}, {"platformLengths", lengths}})})}});
    }

    struct Platform {
        Vector3 position;
        Quaternion rotation;
        double length;
    };

    const Reader& d_;
    Json objects_ = Json::array();
    long nextId_ = 1;
    int level_ = 0;
    int endOfLine_ = 2;
    std::vector<Piece> pieces_;
    std::vector<long> pieceIds_, cartIds_, couplingIds_, tramIds_, passengerIds_;
    std::vector<engine::Color> tramColours_;
    std::vector<std::string> tramNames_;
    std::vector<Platform> platforms_;
    double lineLength_ = 0;
    int carts_ = 2;
    double lineSpeed_ = 8;
    double cartLength_ = 10, cartGap_ = 1.2, cartMass_ = 4000, startAt_ = 0;
    float stationSide_ = 1.0f;
    long stationPiece_ = -1;
    double stationAt_ = 0;
    double stationWait_ = 7;
    int alighting_ = 0;
    long selectionId_ = 0, sliderId_ = 0, timerTextId_ = 0, handAccelId_ = 0, handStopId_ = 0, switchHandId_ = 0;
    long middleStopId_ = 0;
};

}  // namespace

std::optional<Json> Build(const Json& description, const std::string& file, std::string* error) {
    try {
        Reader root(description, "");
        Builder builder(root);
        return builder.Run();
    } catch (const BadField& bad) {
        *error = file + ": " + bad.path + ": " + bad.message;
    } catch (const Json::exception& e) {
        *error = file + ": " + e.what();
    }
    return std::nullopt;
}

std::optional<Json> BuildFile(const std::string& path, std::string* error) {
    auto doc = engine::ParseJsonFile(path, error);
    if (!doc) return std::nullopt;
    return Build(*doc, path, error);
}

void RegisterLevelScenes(engine::SceneManager& scenes) {
    std::string dir = scenes.assetRoot() + "/levels";
    for (int n = SceneNames::FirstLevel; n <= SceneNames::LevelCount; ++n) {
        std::string path = dir + "/" + SceneNames::Level(n) + ".json";
        std::error_code ec;
        if (!std::filesystem::exists(path, ec)) continue;
        scenes.RegisterSource(SceneNames::Level(n), [path](std::string* error) { return BuildFile(path, error); });
    }
}

}  // namespace Halvorn::Track::LevelBuilder
