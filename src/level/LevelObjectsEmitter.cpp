#include "level/LevelEmitters.h"
#include "level/LevelScene.h"
#include "menu/SceneVocabulary.h"

#include "level/LevelScenery.h"
#include "level/TrackSideArt.h"
#include "track/EndOfLineBehavior.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace Halvorn::Track::LevelEmitters {

using engine::Json;
using engine::Vector3;
using namespace SceneJson;

namespace {

// True when a "trackCrossedTrigger" or a wreck ("levelFailedTrigger") stands
// on `line` or on a line that its junction leads to.
bool LeadsToCrossing(const LevelDescription& d, int line, std::set<int>& seen) {
    if (!seen.insert(line).second) return false;
    for (const TriggerDescription& t : d.triggers)
        if (t.line == line && (t.name == SceneVocabulary::Triggers::TrackCrossed || t.name == SceneVocabulary::Triggers::LevelFailed))
            return true;
    const auto& junction = d.lines[static_cast<size_t>(line)].pieces.back().junction;
    if (!junction) return false;
    // Forbidden only when every way on from here is.
    for (const std::string& branch : junction->positions) {
        std::set<int> branchSeen = seen;
        if (!LeadsToCrossing(d, d.LineIndex(branch), branchSeen)) return false;
    }
    return true;
}

// For every junction, the first position whose branch keeps clear of the
// forbidden ones; the starting position when none does.
Json Route(const LevelDescription& d) {
    Json positions = Json::array();
    for (auto [line, k] : d.Junctions()) {
        const JunctionDescription& j = *d.lines[static_cast<size_t>(line)].pieces[static_cast<size_t>(k)].junction;
        int chosen = j.position;
        for (size_t p = 0; p < j.positions.size(); ++p) {
            std::set<int> seen{line};
            if (!LeadsToCrossing(d, d.LineIndex(j.positions[p]), seen)) {
                chosen = static_cast<int>(p);
                break;
            }
        }
        positions.push_back(chosen);
    }
    return positions;
}

}  // namespace

void EmitLevelObjects(LevelScene& s) {
    const LevelDescription& d = s.d;
    s.objects.push_back(Json{{"name", "Timer"}, {"tag", SceneVocabulary::Tags::Timer},
                             {"components", Json::array({Component("Timer", Json{{"timerTxt", LevelScene::Ref(s.timerTextId)},
                                                                                 {"Minutes", d.minutes},
                                                                                 {"Seconds", d.seconds}})})}});
    Json control{{"courses", Json::array({Json{{"speedSlider", LevelScene::Ref(s.sliderId)},
                                               {"track", LevelScene::Ref(LevelScene::ComponentId(s.pieceIds.front(), 0))}}})}};
    const char* junctionFields[] = {"tSwitcher", "tSwitcher2"};
    for (size_t i = 0; i < s.junctionIds.size() && i < 2; ++i)
        control[junctionFields[i]] = LevelScene::Ref(LevelScene::ComponentId(s.junctionIds[i], 1));
    s.objects.push_back(Json{{"name", SceneVocabulary::Control},
                             {"components", Json::array({Component("SpeedControl", control)})}});
    s.objects.push_back(Json{{"name", "Route"}, {"components", Json::array({Component("LevelRoute", Json{
                                 {"positions", Route(d)}, {"cruiseSpeed", d.driveSpeed}})})}});
    Json gm{{"currentLevel", d.level}, {"stationCharactersInTime", d.boardingTime},
            {"handAnimation", LevelScene::Ref(s.handAccelId)}, {"handStopAnimation", LevelScene::Ref(s.handStopId)},
            {"trackSwitchRightAnim", LevelScene::Ref(s.switchHandId)}};
    if (s.middleStopId) gm["middleStop1"] = LevelScene::Ref(s.middleStopId);
    s.objects.push_back(Json{{"name", "GameManager"}, {"components", Json::array({Component("GameManager", gm)})}});
    auto sound = [&](const char* name, const char* clip) {
        s.objects.push_back(Json{{"name", name}, {"components", Json::array({Component("AudioSource", Json{
                                     {"clip", clip}, {"playOnAwake", false}, {"loop", false}})})}});
    };
    sound("doorOpen", "sounds/door_open.wav");
    sound("doorClose", "sounds/door_close.wav");
    sound(SceneVocabulary::BrakeSound, "sounds/brake_squeal.wav");
    sound(SceneVocabulary::CrashSound, "sounds/crash.wav");
    s.objects.push_back(Json{{"name", "Sun"}, {"euler", V({50, -30, 0})}, {"components", Json::array({Component("Light")})}});
}

namespace {

// Every line's centre every 4 m (close enough to follow a 15 m bend), one
// line after the other; lines too long for the scenery's point limit get
// points further apart.
void AddLinePoints(const LevelScene& s, Json& points, Json& starts) {
    double total = 0;
    for (size_t line = 0; line < s.d.lines.size(); ++line) total += s.g.LineLength(static_cast<int>(line));
    const double room = static_cast<double>(LevelScenery::kMaxPathPoints - 2 * s.d.lines.size());
    const double step = std::max(4.0, total / room);
    int count = 0;
    for (size_t line = 0; line < s.d.lines.size(); ++line) {
        const int l = static_cast<int>(line);
        const double length = s.g.LineLength(l);
        starts.push_back(count);
        const int steps = std::max(1, static_cast<int>(std::ceil(length / step)));
        for (int k = 0; k <= steps; ++k, ++count)
            points.push_back(V(s.g.FrameAt(l, length * k / steps, "line").position));
    }
}

// Buffer stops a metre past every open end of a line, facing the train.
void AddBufferStops(const LevelScene& s, Json& positions, Json& yaws) {
    if (s.d.endOfLine != static_cast<int>(EndOfLineBehavior::EndStop)) return;
    auto add = [&](const LevelGeometry::Frame& f, float ahead) {
        positions.push_back(V(f.position + f.forward() * ahead));
        yaws.push_back(engine::Quat::EulerAngles(f.rotation).y + (ahead < 0 ? 180.0f : 0.0f));
    };
    add(s.g.FrameAt(0, 0, "line"), -1);
    for (size_t line = 0; line < s.d.lines.size(); ++line) {
        const LineDescription& l = s.d.lines[line];
        if (l.pieces.back().junction || !l.rejoin.empty()) continue;
        add(s.g.FrameAt(static_cast<int>(line), s.g.LineLength(static_cast<int>(line)), "line"), 1);
    }
}

// Where a station platform's shelter and sign stand, along the platform from
// its middle (which the cab's front passes by half the train less a cart, as
// the station emitter lays the platform out). Both keep clear of the lead
// cart: the sign a metre ahead of the cab, where the platform view shows it
// beside the doors instead of in front of them, and the shelter a metre
// behind the lead cart, out of the way of the passengers at its doors.
std::pair<float, float> StationFurnitureAt(const LevelScene& s, const LevelScene::Platform& p) {
    const float len = static_cast<float>(s.d.cartLength), half = static_cast<float>(p.length) / 2;
    const float cab = static_cast<float>((s.d.carts - 1) * (s.d.cartLength + s.d.cartGap) / 2);
    const float sign = TrackSideArt::NameSignWidth(p.name), shelter = TrackSideArt::ShelterLength;
    const float signAt = std::min(cab + 1 + sign / 2, half - sign / 2);
    const float shelterAt = std::max(cab - len - 1 - shelter / 2, -half + shelter / 2);
    // The platform's local z runs with the train when the track is on its left.
    const float along = p.side < 0 ? -1.0f : 1.0f;
    return {along * shelterAt, along * signAt};
}

}  // namespace

void EmitScenery(LevelScene& s) {
    // Points every 10 m along every line, for keeping buildings off the rails.
    Json path = Json::array();
    for (size_t line = 0; line < s.d.lines.size(); ++line) {
        const double length = s.g.LineLength(static_cast<int>(line));
        for (double at = 0; at <= length; at += 10) path.push_back(V(s.g.FrameAt(static_cast<int>(line), at, "line").position));
    }
    Json positions = Json::array(), yaws = Json::array(), lengths = Json::array(), names = Json::array(),
         shelters = Json::array(), signs = Json::array();
    // A first platform where the passengers board at the start; the station's carries its name.
    LevelGeometry::Frame first = s.g.FrameAt(0, s.CartDistance(0), "start");
    s.platforms.push_back({first.position + first.right() * (s.StationSide() * 3.0f), first.rotation, 30, s.StationSide(), ""});
    for (size_t i = 0; i < s.platforms.size(); ++i) {
        const auto& p = s.platforms[i];
        positions.push_back(V(p.position + Vector3(0, 0.35f, 0)));
        // The platform's painted edge is on its local -x side: turned round when the track runs on its right.
        yaws.push_back(engine::Quat::EulerAngles(p.rotation).y + (p.side < 0 ? 180.0f : 0.0f));
        lengths.push_back(p.length);
        names.push_back(p.name);
        const auto [shelter, sign] = StationFurnitureAt(s, p);
        shelters.push_back(shelter);
        signs.push_back(sign);
    }
    Json points = Json::array(), starts = Json::array(), stops = Json::array(), stopYaws = Json::array();
    AddLinePoints(s, points, starts);
    AddBufferStops(s, stops, stopYaws);
    // Where the camera stands while the train does: the platform view at the
    // start, at each stop and at the park (where it lands from the lead
    // cart's place as the train enters the park), and the way it flies
    // between there and the driving view.
    Json clear = Json::array(), ways = Json::array();
    const float len = static_cast<float>(s.d.cartLength);
    const float trainBack = len / 2 + static_cast<float>((s.d.carts - 1) * (s.d.cartLength + s.d.cartGap));
    auto viewFrom = [&](const LevelGeometry::Frame& lead) {
        const Vector3 platform = lead.position + lead.rotation * s.PlatformView();
        clear.push_back(V(platform));
        ways.push_back(V(platform));
        ways.push_back(V(lead.position + lead.rotation * Vector3(0, 0, -trainBack - 12)));
    };
    viewFrom(first);
    for (const LevelGeometry::Frame& lead : s.stationCarts) viewFrom(lead);
    if (const auto& park = s.d.park)
        viewFrom(s.g.FrameAt(park->line, std::max(0.0, park->at - s.d.cartLength / 2), park->path));
    s.objects.push_back(Json{{"name", "Scenery"},
                             {"components", Json::array({Component("LevelScenery", Json{
                                 {"path", path}, {"seed", s.d.seed},
                                 {"platformPositions", positions}, {"platformYaws", yaws}, {"platformLengths", lengths},
                                 {"platformNames", names}, {"linePoints", points}, {"lineStarts", starts},
                                 {"mastSide", -s.StationSide()}, {"bufferStops", stops}, {"bufferStopYaws", stopYaws}, {"keepClear", clear},
                                 {"shelterAt", shelters}, {"signAt", signs}, {"clearWays", ways}})})}});
}

}  // namespace Halvorn::Track::LevelEmitters
