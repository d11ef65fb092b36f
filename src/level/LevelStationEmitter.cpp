#include "level/LevelEmitters.h"
#include "level/LevelPassengers.h"
#include "level/LevelScene.h"
#include "menu/SceneVocabulary.h"

#include <algorithm>

namespace Halvorn::Track::LevelEmitters {

using engine::Json;
using engine::Vector3;
using namespace SceneJson;

void EmitTriggers(LevelScene& s) {
    for (const TriggerDescription& t : s.d.triggers) {
        Json volume = TriggerVolume(t.name, s.g.FrameAt(t.line, t.at, t.path), t.size);
        if (t.name == SceneVocabulary::Triggers::CartPhysicChanger)
            volume["components"].push_back(Component("CartPhysicChanger", Json{{"breakTorque", t.breakTorque}}));
        if (t.failAfter > 0) volume["components"].push_back(Component("WreckEnd", Json{{"seconds", t.failAfter}}));
        s.objects.push_back(std::move(volume));
    }
    if (const auto& park = s.d.park) s.objects.push_back(TriggerVolume(park->name, s.g.FrameAt(park->line, park->at, park->path), park->size));
}

namespace {

// One station: its trigger, a platform beside the train where it stands and
// the passengers who wait there. Returns the frame where the lead cart's
// front comes to rest.
LevelGeometry::Frame EmitOneStation(LevelScene& s, size_t index) {
    const StationDescription& station = s.d.stations[index];
    const LevelGeometry::Piece& piece = s.g.pieces()[static_cast<size_t>(s.StationPiece(index))];
    const int line = piece.line;
    const double lineLength = s.g.LineLength(line);
    const double at = piece.startDistance;
    const float side = station.side;
    const std::string path = station.path + ".piece";
    // The lead cart's front reaches the trigger a metre before the train
    // comes to rest, at walking pace, so the stop and the camera flight
    // begin at the platform.
    Json trigger = TriggerVolume(SceneVocabulary::Triggers::StationStop,
                                 s.g.FrameAt(line, at + s.StationStopDistance() - 1 + s.d.cartLength / 2, path), {8, 6, 1});
    const int stop = static_cast<int>(index) + 1;
    if (s.d.stations.size() > 1) trigger["components"].push_back(Component("StopNumber", Json{{"stop", stop}}));
    s.objects.push_back(std::move(trigger));
    const double leadStop = at + s.StationStopDistance();
    const double trainMiddle = leadStop - (s.d.carts - 1) * (s.d.cartLength + s.d.cartGap) / 2;
    LevelGeometry::Frame mid = s.g.FrameAt(line, std::min(lineLength, trainMiddle), path);
    s.platforms.push_back({mid.position + mid.right() * (side * 3.0f), mid.rotation, station.platform, side, station.sign});
    // Passengers board by the lead cart's doors where it stops, and those who
    // alight here walk off across its platform. Alighting riders pass the one
    // holder of the line's platforms, at the first.
    const LevelGeometry::Frame cart = s.g.FrameAt(line, std::min(lineLength, leadStop - s.d.cartLength / 2), path);
    s.stationCarts.push_back(cart);
    if (index == 0) s.objects.push_back(s.passengers->StationParent(cart.position + cart.right() * (side * 3.0f)));
    const float cartLength = static_cast<float>(s.d.cartLength);
    for (int i = 0; i < station.boarding; ++i)
        s.objects.push_back(s.passengers->Boarder((index == 0 ? "Boarding" : "Boarding" + std::to_string(index) + "_") + std::to_string(i),
                                                  SceneVocabulary::Tags::StationPickCharacters, cart.position, cart.rotation,
                                                  LevelPassengers::BoarderSpot(i, cartLength), false, stop));
    return s.g.FrameAt(line, std::min(lineLength, leadStop + s.d.cartLength / 2 + 0.3), path);
}

}  // namespace

// Every station, and on the first one's platform the stop mark: a yellow bar
// across the platform where the cab comes to rest, gone once the stop is done.
void EmitStation(LevelScene& s) {
    for (size_t i = 0; i < s.d.stations.size(); ++i) {
        const LevelGeometry::Frame cab = EmitOneStation(s, i);
        if (i != 0) continue;
        const float side = s.d.stations[i].side;
        s.middleStopId = s.NewId();
        s.objects.push_back(Json{{"id", s.middleStopId}, {"name", "MiddleStop"},
                                 {"position", V(cab.position + cab.right() * (side * 3.0f) + Vector3(0, 0.37f, 0))},
                                 {"rotation", Q(cab.rotation)},
                                 {"components", Visual({1.8f, 0.04f, 0.35f}, {0.95f, 0.8f, 0.15f, 1})}});
    }
}

void EmitFirstBoarders(LevelScene& s) {
    const LevelGeometry::Frame start = s.g.FrameAt(0, s.CartDistance(0), "start");
    const float cartLength = static_cast<float>(s.d.cartLength);
    for (int i = 0; i < s.d.firstBoarding; ++i)
        s.objects.push_back(s.passengers->Boarder("FirstBoarding" + std::to_string(i), "", start.position, start.rotation,
                                                  LevelPassengers::BoarderSpot(i, cartLength), true, 0));
}

}  // namespace Halvorn::Track::LevelEmitters
