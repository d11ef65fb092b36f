#pragma once
// Writes the passengers of a level scene: walking figures who board the lead
// cart at the first platform and at the station, riders seated in each tram
// (some of whom alight at the station), and the markers they walk by. The
// markers at the doors and the seats are children of the lead cart, so the
// walks fit wherever the train comes to rest.

#include "engine/math.h"
#include "engine/serialize.h"

#include <functional>
#include <string>
#include <vector>

namespace Halvorn::Track {

class LevelPassengers {
public:
    // `side`: +1 when the platforms are on the cart's right, -1 on its left.
    LevelPassengers(std::function<long()> newId, float side, float cartLength);

    // The door and seat markers, to add to the lead cart's children.
    engine::Json CartMarkers() const;
    // Makes a tram body the volume whose entry makes passengers ride along.
    static void MakeBoardingVolume(engine::Json& body, const engine::Vector3& size);
    // The object that alighting passengers belong to once off, at the platform.
    engine::Json StationParent(const engine::Vector3& at) const;

    // On a line with several stops every passenger who boards or alights at
    // one carries its number, so that each changes at its own stop only.
    void NumberStops(bool on) { numberStops_ = on; }
    // Before any boarder: the stop (1 ...) where each of a tram's riders gets
    // off, 0 for those who ride to the end, in the order `Rider` is called,
    // and how many board at the first platform. Boarders then leave the seats
    // of riders still aboard alone, and the stations' boarders, written
    // first, leave enough seats free from the start for the first platform's.
    void PlanSeats(const std::vector<int>& leavesAt, int firstBoarders);

    // A passenger waiting on the platform beside the lead cart, `alongCart`
    // metres ahead of its middle (negative: behind), where the cart stands at
    // `cartPosition`: it walks in through the nearer door as soon as its walk
    // is enabled (at once for the first platform, `stop` 0; otherwise at that
    // stop).
    engine::Json Boarder(const std::string& name, const std::string& tag, const engine::Vector3& cartPosition,
                         const engine::Quaternion& cartRotation, float alongCart, bool walking, int stop);
    // The markers placed in the world (where alighting walks end), to add to
    // the scene's objects once every rider is written.
    std::vector<engine::Json> TakeWorldMarkers() { return std::move(platformMarkers_); }
    // Every tram's riders take the same seats: call before each tram's riders.
    void BeginTram() { nextSeat_ = 0; }
    // A rider seated in the tram from the start; one who alights (at `stop`,
    // 1 ...; 0 rides to the end) walks out to `platformPoint` (world) there.
    engine::Json Rider(const std::string& name, int stop, const engine::Vector3& platformPoint);

    // Where the i-th boarder waits along the cart: by the doors in turn, one
    // behind the other away from them.
    static float BoarderSpot(int i, float cartLength);

    // Cart-local distances across the cart: the walking line outside the
    // doors and where boarders wait; and the platform's height above the rails.
    static constexpr float kDoorOutside = 1.6f;
    static constexpr float kWaiting = 2.9f;
    static constexpr float kPlatformTop = 0.35f;
    static constexpr float kPace = 1.5f;  // metres per second

private:
    struct Seat {
        engine::Vector3 local;
        float heading;  // degrees, facing the aisle
    };
    std::size_t NextSeat();
    std::size_t NextFreeSeat(int door, int stop);
    engine::Json& Numbered(engine::Json& figure, int stop) const;
    int NearestDoor(float cartLocalZ) const;
    engine::Json Figure(long id, const std::string& name, const std::string& tag, engine::Json walker,
                        engine::Json exit) const;
    engine::Json Walker(const std::vector<long>& waypoints, const Seat& seat, bool enabled) const;

    std::function<long()> newId_;
    float side_;
    std::vector<float> doorZ_;
    std::vector<long> doorOutIds_, doorInIds_, seatIds_;
    std::vector<Seat> seats_;
    std::size_t nextSeat_ = 0;
    std::vector<std::size_t> ridersOrder_;
    // The stop from which each seat is free: riders leave theirs at their
    // stop, boarders keep theirs to the end (kNever).
    static constexpr int kNever = 1 << 20;
    std::vector<int> seatFreeFrom_;
    std::vector<bool> boarderTaken_;
    bool numberStops_ = false;
    int reservedFromStart_ = 0;
    std::vector<engine::Json> platformMarkers_;
    int figureCount_ = 0;
};

}  // namespace Halvorn::Track
