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
        s.objects.push_back(std::move(volume));
    }
    if (const auto& park = s.d.park) s.objects.push_back(TriggerVolume(park->name, s.g.FrameAt(park->line, park->at, park->path), park->size));
}

// The station: its trigger, a platform beside the train where it stands, the
// marker above it, and the passengers who board there.
void EmitStation(LevelScene& s) {
    if (!s.d.station) return;
    const StationDescription& station = *s.d.station;
    const LevelGeometry::Piece& piece = s.g.pieces()[static_cast<size_t>(s.StationPiece())];
    const int line = piece.line;
    const double lineLength = s.g.LineLength(line);
    const double at = piece.startDistance;
    const float side = station.side;
    const std::string path = station.path + ".piece";
    // The lead cart's front reaches the trigger a metre before the train
    // comes to rest, at walking pace, so the stop and the camera flight
    // begin at the platform.
    s.objects.push_back(TriggerVolume(SceneVocabulary::Triggers::StationStop,
                                      s.g.FrameAt(line, at + s.StationStopDistance() - 1 + s.d.cartLength / 2, path),
                                      {8, 6, 1}));
    const double leadStop = at + s.StationStopDistance();
    const double trainMiddle = leadStop - (s.d.carts - 1) * (s.d.cartLength + s.d.cartGap) / 2;
    LevelGeometry::Frame mid = s.g.FrameAt(line, std::min(lineLength, trainMiddle), path);
    s.platforms.push_back({mid.position + mid.right() * (side * 3.0f), mid.rotation, station.platform});
    s.middleStopId = s.NewId();
    s.objects.push_back(Json{{"id", s.middleStopId}, {"name", "MiddleStop"},
                             {"position", V(mid.position + Vector3(0, 6, 0) + mid.right() * (side * 3.0f))},
                             {"components", Visual({0.6f, 0.6f, 0.6f}, {0.95f, 0.8f, 0.15f, 1})}});
    // Passengers board by the lead cart's doors where it stops, and those
    // who alight walk off across the platform.
    s.stationCart = s.g.FrameAt(line, std::min(lineLength, leadStop - s.d.cartLength / 2), path);
    s.objects.push_back(s.passengers->StationParent(s.stationCart.position + s.stationCart.right() * (side * 3.0f)));
    const float cartLength = static_cast<float>(s.d.cartLength);
    for (int i = 0; i < station.boarding; ++i)
        s.objects.push_back(s.passengers->Boarder("Boarding" + std::to_string(i), SceneVocabulary::Tags::StationPickCharacters,
                                                  s.stationCart.position, s.stationCart.rotation,
                                                  LevelPassengers::BoarderSpot(i, cartLength), false));
}

void EmitFirstBoarders(LevelScene& s) {
    const LevelGeometry::Frame start = s.g.FrameAt(0, s.CartDistance(0), "start");
    const float cartLength = static_cast<float>(s.d.cartLength);
    for (int i = 0; i < s.d.firstBoarding; ++i)
        s.objects.push_back(s.passengers->Boarder("FirstBoarding" + std::to_string(i), "", start.position, start.rotation,
                                                  LevelPassengers::BoarderSpot(i, cartLength), true));
}

}  // namespace Halvorn::Track::LevelEmitters
