#pragma once
// The level scene document while the level builder writes it: the checked
// description, its geometry, the objects written so far, and the ids that one
// emitter gives an object and another refers to. Components take ids derived
// from their object's (ComponentId), so a reference names what it points at.

#include "level/LevelDescription.h"
#include "level/LevelGeometry.h"

#include "engine/serialize.h"

#include <string>
#include <vector>

namespace Halvorn::Track {

class LevelPassengers;

class LevelScene {
public:
    struct Platform {
        engine::Vector3 position;
        engine::Quaternion rotation;
        double length;
        float side = 1;  // the track runs on the platform's -side side
        std::string name;
    };

    LevelScene(const LevelDescription& description, const LevelGeometry& geometry)
        : d(description), g(geometry) {}

    const LevelDescription& d;
    const LevelGeometry& g;
    engine::Json objects = engine::Json::array();

    long NewId() { return nextId_++; }
    // The k-th component of an object, for references: its Track, Rigidbody, TrackCart ...
    static long ComponentId(long objectId, int k) { return 1000000 + objectId * 10 + k; }
    static engine::Json Ref(long id) { return engine::Json{{"ref", id}}; }

    // Object ids by what they are.
    std::vector<long> pieceIds;     // by geometry piece
    std::vector<long> junctionIds;  // the junction pieces' objects, first junction first
    std::vector<long> cartIds, tramIds, passengerIds;
    long sliderId = 0, timerTextId = 0, handAccelId = 0, handStopId = 0, switchHandId = 0, middleStopId = 0;
    std::vector<Platform> platforms;
    // Writes the passengers and their markers; set by the builder.
    LevelPassengers* passengers = nullptr;
    // The lead cart where it stands at each station, in station order.
    std::vector<LevelGeometry::Frame> stationCarts;

    // Where the lead cart's centre ... the last cart's centre stand at the start, along the main line.
    double CartDistance(int c) const;
    // Each tram's riders in seat order: the stop (1 ...) where each gets off,
    // every stop's alighting riders in turn, then 0 for those who ride on.
    std::vector<int> RiderStops() const;
    // Station i's piece in the geometry (-1 without one).
    int StationPiece(size_t i = 0) const;
    // The side of the first platform the passengers use: at the start and the first station.
    float StationSide() const { return d.stations.empty() ? 1.0f : d.stations.front().side; }
    // The lead cart stops this far into the station's piece.
    double StationStopDistance() const { return (d.carts - 1) * (d.cartLength + d.cartGap) + 5.0; }
    double StationBrakeForce(double speed, double driveForce) const;
    // Where the platform view stands, in the lead cart's frame: far enough
    // back that the tram, its doors and the platform fit the frame.
    engine::Vector3 PlatformView() const {
        return {StationSide() * 15.0f, 3.4f, -static_cast<float>(d.cartLength) * 0.45f};
    }

private:
    long nextId_ = 1;
};

// Small writers of scene-document JSON shared by the emitters.
namespace SceneJson {
engine::Json V(const engine::Vector3& v);
engine::Json Q(const engine::Quaternion& q);
engine::Json C(const engine::Color& c);
engine::Json Box(const engine::Vector3& size);
engine::Json Component(const char* type, engine::Json fields = engine::Json::object());
engine::Json Component(const char* type, long id, engine::Json fields);
// A box of that size and colour: mesh filter and renderer.
engine::Json Visual(const engine::Vector3& size, const engine::Color& c);
// A trigger volume standing on the line at `frame`.
engine::Json TriggerVolume(const std::string& name, const LevelGeometry::Frame& frame, const engine::Vector3& size);
}  // namespace SceneJson

}  // namespace Halvorn::Track
