/*
 * Turns the described lines into scene objects, one per track piece, and chains them by component
 * references. EmitTrack first reserves an id for each piece, then builds the pieces line by line,
 * adding links, stations and junction switches as it goes. References are worked out from an
 * object's id and a fixed slot number: slot 0 is a piece's track, slot 1 its switcher, and slot 2
 * a cart's TrackCart. The cart ids must already be in the scene state here, while the piece ids
 * filled in here are what the train emitter uses to put carts on their track.
 */
#include "level/LevelEmitters.h"
#include "level/LevelLayers.h"
#include "level/LevelScene.h"

namespace Halvorn::Track::LevelEmitters {

using engine::Json;
using namespace SceneJson;

namespace {

// Drives pass direction 1; brakes and station stops keep the default 0.
Json Setting(double target, double force, int direction = 0) {
    return Json{{"targetSpeed", target}, {"maxForce", force}, {"direction", direction}};
}

// Gives a bare component id, which callers wrap in Ref. It reads pieceIds, so the ids must have
// been handed out before.
long TrackRef(const LevelScene& s, int line, int k) { return LevelScene::ComponentId(s.pieceIds[s.g.PieceIndex(line, k)], 0); }

// The junction whose branches include `line`, as (its line, the position), or (-1, -1).
std::pair<int, int> JunctionOf(const LevelDescription& d, int line) {
    for (size_t l = 0; l < d.lines.size(); ++l) {
        const auto& junction = d.lines[l].pieces.back().junction;
        if (!junction) continue;
        for (size_t k = 0; k < junction->positions.size(); ++k)
            if (d.LineIndex(junction->positions[k]) == line) return {static_cast<int>(l), static_cast<int>(k)};
    }
    return {-1, -1};
}

// The last cart is the one listed in cartsToStop, while the lead cart is the one paired with the
// stopping distance. Both are read from cartIds, which must not be empty.
Json StationComponent(const LevelScene& s, const StationDescription& station) {
    Json start = Setting(s.d.driveSpeed, s.d.driveForce, 1);
    Json stop = Setting(0, s.StationBrakeForce(s.d.driveSpeed, s.d.driveForce));
    Json train = Json::array();
    for (long id : s.cartIds) train.push_back(LevelScene::Ref(LevelScene::ComponentId(id, 2)));
    return Component("Station", Json{{"waitTime", station.wait},
                                     {"cartsToStop", Json::array({LevelScene::Ref(LevelScene::ComponentId(s.cartIds.back(), 2))})},
                                     {"startingForce", start}, {"stoppingForce", stop},
                                     {"stopCart", LevelScene::Ref(LevelScene::ComponentId(s.cartIds.front(), 2))},
                                     {"stopAt", s.StationStopDistance()}, {"train", train}});
}

// Links: along the line; a branch's first piece back to its junction when the
// junction starts on it; a junction on to its starting branch; a rejoining
// branch's end on to the piece it runs into (one way: that piece keeps its own).
void AddLinks(const LevelScene& s, int line, int k, Json& fields) {
    const LevelDescription& d = s.d;
    const LineDescription& l = d.lines[static_cast<size_t>(line)];
    const int last = static_cast<int>(l.pieces.size()) - 1;
    if (k > 0) {
        fields["_prevTrack"] = LevelScene::Ref(TrackRef(s, line, k - 1));
    } else if (auto [jl, position] = JunctionOf(d, line); jl >= 0) {
        // With branches a and b and the junction starting at 0, a's first piece links back and b's
        // gets no _prevTrack.
        if (d.lines[static_cast<size_t>(jl)].pieces.back().junction->position == position)
            fields["_prevTrack"] = LevelScene::Ref(TrackRef(s, jl, static_cast<int>(d.lines[static_cast<size_t>(jl)].pieces.size()) - 1));
    }
    // A junction is tested before a rejoin, so it wins if a line has both. A last piece with
    // neither gets no _nextTrack.
    if (k < last) {
        fields["_nextTrack"] = LevelScene::Ref(TrackRef(s, line, k + 1));
    } else if (const auto& junction = l.pieces.back().junction) {
        fields["_nextTrack"] = LevelScene::Ref(TrackRef(s, d.LineIndex(junction->positions[static_cast<size_t>(junction->position)]), 0));
    } else if (!l.rejoin.empty()) {
        // The rejoin name must match an existing piece, since the result is used directly.
        auto [tl, tk] = *d.FindPiece(l.rejoin);
        fields["_nextTrack"] = LevelScene::Ref(TrackRef(s, tl, tk));
    }
}

Json Junction(const LevelScene& s, const JunctionDescription& j, long pieceId) {
    // The references keep the description's order, because desiredPosition is an index into this
    // array.
    Json positions = Json::array();
    for (const std::string& branch : j.positions) positions.push_back(LevelScene::Ref(TrackRef(s, s.d.LineIndex(branch), 0)));
    return Component("TrackSwitcher", LevelScene::ComponentId(pieceId, 1),
                     Json{{"positions", positions}, {"switchSpeed", j.switchSpeed}, {"switchSide", 1},
                          {"desiredPosition", j.position}});
}

}  // namespace

void EmitTrack(LevelScene& s) {
    const LevelDescription& d = s.d;
    // Ids come before any object because links also point forward, to the next piece or another
    // line. They are looked up by PieceIndex, so the list must start empty.
    for (size_t i = 0; i < s.g.pieces().size(); ++i) s.pieceIds.push_back(s.NewId());
    for (size_t line = 0; line < d.lines.size(); ++line) {
        for (size_t k = 0; k < d.lines[line].pieces.size(); ++k) {
            const PieceDescription& p = d.lines[line].pieces[k];
            const int index = s.g.PieceIndex(static_cast<int>(line), static_cast<int>(k));
            const LevelGeometry::Piece& geo = s.g.pieces()[static_cast<size_t>(index)];
            const long id = s.pieceIds[static_cast<size_t>(index)];
            // Beyond the first level the throttle writes every target: until the
            // player raises it, the train stands (also while passengers board).
            const double target = p.targetSpeed.value_or(d.level == 1 ? d.driveSpeed : 0.0);
            // The drive pushes forward only: a drive for both directions follows the
            // motion, so a train thrown back by an end stop, or rolling back, would be
            // driven backwards down the line.
            const Json drive = Setting(target, d.driveForce, 1);
            // A piece's own targetSpeed wins on any level. Without one and with a drive speed of
            // 12, level 1 gets 12 and level 2 gets 0, for the drive and the brakes alike.
            Json fields{{"endTransform", Json{{"position", V(geo.end.position)}, {"rotation", Q(geo.end.rotation)}}},
                        {"acceleration", drive}, {"brakes", Setting(target, d.brakeForce)},
                        {"railMesh", "RailProfile"}, {"tieMesh", "Tie"}, {"outOfTrack", d.endOfLine}};
            // Links must go in before the fields are moved into the Track component below.
            AddLinks(s, static_cast<int>(line), static_cast<int>(k), fields);
            Json components = Json::array({Component("Track", LevelScene::ComponentId(id, 0), std::move(fields)), Component("MeshFilter"),
                                           Component("MeshRenderer", Json{{"materials", Json::array({Json{{"color", C({0.42f, 0.4f, 0.38f, 1})}}})}})});
            for (size_t i = 0; i < d.stations.size(); ++i)
                if (index == s.StationPiece(i)) components.push_back(StationComponent(s, d.stations[i]));
            if (p.junction) {
                components.push_back(Junction(s, *p.junction, id));
                // Points at slot 1 of this same object, the id Junction gave its switcher.
                components.push_back(Component("TouchSwitch", Json{{"switcher", LevelScene::Ref(LevelScene::ComponentId(id, 1))}}));
            }
            s.objects.push_back(Json{{"id", id}, {"name", p.name}, {"layer", LevelLayers::Rails}, {"position", V(geo.start.position)},
                                     {"rotation", Q(geo.start.rotation)}, {"components", std::move(components)}});
        }
    }
    // These are the ids of the piece objects, not of their switchers, in the order Junctions()
    // lists them.
    for (auto [line, k] : d.Junctions()) s.junctionIds.push_back(s.pieceIds[static_cast<size_t>(s.g.PieceIndex(line, k))]);
}

}  // namespace Halvorn::Track::LevelEmitters
