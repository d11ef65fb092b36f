/*
 * Builds the JSON for the figures that board and ride, and for the door and seat markers their
 * waypoints refer to. The constructor lays out the seats and draws the marker ids once;
 * CartMarkers writes the markers under those same ids, so the references made by Boarder and Rider
 * resolve. Seats are shared through two tables: PlanSeats first notes when riders' seats come
 * free, then Boarder claims from what is left, stations before the first platform. Rider also
 * gathers world markers, which are taken after the last rider is written.
 */
#include "level/LevelPassengers.h"
#include "level/LevelScene.h"

#include "menu/SceneVocabulary.h"

#include <algorithm>
#include <cmath>

namespace Halvorn::Track {

using engine::Json;
using engine::Quaternion;
using engine::Vector3;

namespace {

using SceneJson::Q;
using SceneJson::V;

Json RefList(const std::vector<long>& ids) {
    Json out = Json::array();
    for (long id : ids) out.push_back(LevelScene::Ref(id));
    return out;
}
Json C(float r, float g, float b) { return Json::array({r, g, b, 1}); }

// Clothes and skin by figure number, so a crowd does not look cloned.
Json Looks(int n) {
    static const float shirts[][3] = {{0.25f, 0.35f, 0.65f}, {0.7f, 0.25f, 0.2f}, {0.2f, 0.5f, 0.3f},
                                      {0.85f, 0.75f, 0.3f},  {0.45f, 0.3f, 0.55f}, {0.9f, 0.9f, 0.88f}};
    static const float trousers[][3] = {{0.2f, 0.2f, 0.24f}, {0.3f, 0.25f, 0.2f}, {0.15f, 0.2f, 0.35f}};
    static const float skins[][3] = {{0.85f, 0.67f, 0.52f}, {0.55f, 0.38f, 0.26f}, {0.95f, 0.8f, 0.68f},
                                     {0.4f, 0.27f, 0.18f}};
    // The strides differ so that clothes and skin do not change in step: figure 3 gets shirt 3,
    // trousers 1 and skin 2, and a combination comes back only after 12 figures. The number must
    // not be negative, as it indexes the tables.
    const auto& s = shirts[n % 6];
    const auto& t = trousers[(n / 2) % 3];
    const auto& k = skins[(n * 7 + 1) % 4];
    return Json{{"shirt", C(s[0], s[1], s[2])}, {"trousers", C(t[0], t[1], t[2])}, {"skin", C(k[0], k[1], k[2])},
                {"height", 1.62f + 0.06f * static_cast<float>((n * 5) % 5)}};
}

}  // namespace

LevelPassengers::LevelPassengers(std::function<long()> newId, float side, float cartLength)
    : newId_(std::move(newId)), side_(side) {
    // The doors stand a fifth of the length before and behind the middle.
    doorZ_ = {cartLength * 0.2f, -cartLength * 0.2f};
    for (std::size_t d = 0; d < doorZ_.size(); ++d) {
        doorOutIds_.push_back(newId_());
        doorInIds_.push_back(newId_());
    }
    // Seats along both walls, facing the aisle; the middle row by the doors stays free.
    for (float z = cartLength * 0.38f; z > -cartLength * 0.38f; z -= 1.1f)
        for (float x : {-0.7f, 0.7f}) {
            // Only seats on the door side can be dropped, when they are within 0.8 m of a door. A
            // 12 m cart has doors at 2.4 and -2.4 and nine rows from 4.56 down to -4.24; the door
            // side loses the rows at 2.36, -2.04 and -3.14, which leaves 15 seats.
            bool byDoor = false;
            for (float dz : doorZ_) byDoor = byDoor || (x * side_ > 0 && std::fabs(z - dz) < 0.8f);
            if (!byDoor) seats_.push_back({{x, 0, z}, x > 0 ? -90.0f : 90.0f});
        }
    for (std::size_t i = 0; i < seats_.size(); ++i) seatIds_.push_back(newId_());
    boarderTaken_.assign(seats_.size(), false);
    seatFreeFrom_.assign(seats_.size(), 0);
    // A positive cart length always yields a seat on the wall away from the doors, so this list
    // has an entry and the modulo in NextSeat and PlanSeats has a divisor.
    for (std::size_t i = 0; i < seats_.size(); ++i) ridersOrder_.push_back(i);
    auto fromDoors = [&](std::size_t i) {
        float d = 1e9f;
        for (float dz : doorZ_) d = std::min(d, std::fabs(seats_[i].local.z - dz));
        return d;
    };
    // Farthest from the nearer door comes first, and the stable sort keeps front-to-back order
    // among equals. The middle can outrank the ends: in a 12 m cart the row at 0.16 is 2.24 m from
    // a door, the front row only 2.16 m.
    std::stable_sort(ridersOrder_.begin(), ridersOrder_.end(),
                     [&](std::size_t a, std::size_t b) { return fromDoors(a) > fromDoors(b); });
}

float LevelPassengers::BoarderSpot(int i, float cartLength) {
    // Even numbers queue ahead of the front door, odd ones behind the rear door, 0.9 m apart. For
    // a 12 m cart, boarders 0 to 3 wait at 2.7, -2.7, 3.6 and -3.6.
    const float away = i % 2 == 0 ? 1.0f : -1.0f;
    return cartLength * 0.2f * away + away * (0.3f + 0.9f * static_cast<float>(i / 2));
}

Json LevelPassengers::CartMarkers() const {
    Json out = Json::array();
    for (std::size_t d = 0; d < doorZ_.size(); ++d) {
        // Positions are cart-local, and the side's sign puts both door markers on the platform
        // side of the aisle.
        out.push_back(Json{{"id", doorOutIds_[d]}, {"name", "DoorOutside" + std::to_string(d)},
                           {"position", V({side_ * kDoorOutside, 0, doorZ_[d]})}});
        out.push_back(Json{{"id", doorInIds_[d]}, {"name", "DoorInside" + std::to_string(d)},
                           {"position", V({side_ * 0.4f, 0, doorZ_[d]})}});
    }
    for (std::size_t i = 0; i < seats_.size(); ++i)
        out.push_back(Json{{"id", seatIds_[i]}, {"name", "Seat" + std::to_string(i)}, {"position", V(seats_[i].local)}});
    return out;
}

void LevelPassengers::MakeBoardingVolume(Json& body, const Vector3& size) {
    body["components"].push_back(Json{{"type", "BoxCollider"}, {"fields", Json{{"isTrigger", true}, {"size", V(size)}}}});
}

Json LevelPassengers::StationParent(const Vector3& at) const {
    return Json{{"name", "StationPassengers"}, {"tag", SceneVocabulary::Tags::StationCharParent}, {"position", V(at)}};
}

// Riders sit towards the ends of the cart, away from the doors.
std::size_t LevelPassengers::NextSeat() { return ridersOrder_[nextSeat_++ % ridersOrder_.size()]; }

void LevelPassengers::PlanSeats(const std::vector<int>& leavesAt, int firstBoarders) {
    for (std::size_t p = 0; p < leavesAt.size(); ++p) {
        // Walks the seats in the order NextSeat hands them out, so entry p must belong to the p-th
        // rider. With more riders than seats two share one, and the maximum keeps it occupied
        // until the later one leaves. For {1, 2, 0} the first three seats come free at stop 1, at
        // stop 2 and never.
        int& freeFrom = seatFreeFrom_[ridersOrder_[p % ridersOrder_.size()]];
        freeFrom = std::max(freeFrom, leavesAt[p] > 0 ? leavesAt[p] : kNever);
    }
    reservedFromStart_ = firstBoarders;
}

// A boarder takes the seat nearest its door that is free by the time it
// boards: a rider who alights at the same stop is on the way out by then.
std::size_t LevelPassengers::NextFreeSeat(int door, int stop) {
    auto nearest = [&](auto usable) {
        // The seat count stands for "none found". The strict comparison below gives a tie to the
        // lower seat index.
        std::size_t best = seats_.size();
        float bestDistance = 1e9f;
        for (std::size_t i = 0; i < seats_.size(); ++i) {
            if (!usable(i)) continue;
            const float d = std::fabs(seats_[i].local.z - doorZ_[static_cast<std::size_t>(door)]) + std::fabs(seats_[i].local.x);
            if (d < bestDistance) bestDistance = d, best = i;
        }
        return best;
    };
    // Counts seats that no rider holds and no boarder has claimed yet. With five of them and three
    // reserved, station boarders may take two; after that they must use seats vacated by riders,
    // or share.
    const long freeFromStart = std::count(seatFreeFrom_.begin(), seatFreeFrom_.end(), 0);
    const bool spareFromStart = stop == 0 || freeFromStart > reservedFromStart_;
    std::size_t best = nearest([&](std::size_t i) {
        return !boarderTaken_[i] && seatFreeFrom_[i] <= stop && (seatFreeFrom_[i] > 0 || spareFromStart);
    });
    // Each first-platform boarder uses up one reservation, whichever seat it ends up with.
    if (stop == 0 && reservedFromStart_ > 0) --reservedFromStart_;
    // More passengers than seats: they share, riders' seats before boarders'.
    if (best == seats_.size()) best = nearest([&](std::size_t i) { return !boarderTaken_[i]; });
    if (best == seats_.size()) {
        // Every seat has a boarder, so a new round begins and the sharing spreads evenly, one more
        // boarder to each seat before any gets a further one.
        std::fill(boarderTaken_.begin(), boarderTaken_.end(), false);
        best = nearest([](std::size_t) { return true; });
    }
    boarderTaken_[best] = true;
    // Lies above any stop number, so the first search passes this seat over even after the taken
    // flags are cleared.
    seatFreeFrom_[best] = kNever;
    return best;
}

Json& LevelPassengers::Numbered(Json& figure, int stop) const {
    // Stop 0 gets no number, and NumberStops must be set before the figures are written, since
    // nothing goes back to add it.
    if (numberStops_ && stop > 0) figure["components"].push_back(Json{{"type", "StopNumber"}, {"fields", Json{{"stop", stop}}}});
    return figure;
}

int LevelPassengers::NearestDoor(float z) const {
    // A point midway between the doors goes to door 0, the front one, because a later door must be
    // strictly nearer.
    int best = 0;
    for (std::size_t d = 1; d < doorZ_.size(); ++d)
        if (std::fabs(doorZ_[d] - z) < std::fabs(doorZ_[best] - z)) best = static_cast<int>(d);
    return best;
}

Json LevelPassengers::Walker(const std::vector<long>& waypoints, const Seat& seat, bool enabled) const {
    // The seat's heading goes in as the starting angle. An empty waypoint list, as Rider passes,
    // gives the figure nowhere to walk.
    return Json{{"type", "CharactersAi"}, {"enabled", enabled},
                {"fields", Json{{"waypoint", RefList(waypoints)}, {"patrolSpeed", kPace}, {"loop", false},
                                {"dampingLook", 6}, {"pauseDuration", 0}, {"currentRotationAngle", seat.heading},
                                {"randomNum", figureCount_ % 4 + 1}}}};
}

Json LevelPassengers::Figure(long id, const std::string& name, const std::string& tag, Json walker, Json exit) const {
    Json components = Json::array(
        {Json{{"type", "CharacterController"},
              {"fields", Json{{"radius", 0.25f}, {"height", 1.6f}, {"center", V({0, 0.82f, 0})}}}},
         Json{{"type", "PassengerFigure"}, {"fields", Looks(figureCount_)}}, std::move(walker)});
    // A null exit means the figure has no way out to write, as for boarders and for riders who
    // stay to the end.
    if (!exit.is_null()) components.push_back(std::move(exit));
    Json g{{"id", id}, {"name", name}, {"components", std::move(components)}};
    if (!tag.empty()) g["tag"] = tag;
    return g;
}

Json LevelPassengers::Boarder(const std::string& name, const std::string& tag, const Vector3& cartPosition,
                              const Quaternion& cartRotation, float alongCart, bool walking, int stop) {
    const int door = NearestDoor(alongCart);
    // Claims the seat for good, so the order of Boarder calls decides who sits where.
    const std::size_t seat = NextFreeSeat(door, stop);
    // Turned with the cart, so on a curved line the queue still stands beside it. With side 1, an
    // unrotated cart at the origin and a spot of 2.7, the figure waits at (2.9, 0.35, 2.7).
    const Vector3 waiting = cartPosition + cartRotation * Vector3(side_ * kWaiting, kPlatformTop, alongCart);
    Json figure = Figure(newId_(), name, tag,
                         Walker({doorOutIds_[door], doorInIds_[door], seatIds_[seat]}, seats_[seat], walking), nullptr);
    Numbered(figure, stop);
    // Raised only after Figure and Walker have read it, so the looks and the random number come
    // from the same count.
    ++figureCount_;
    // The holder stands in the train's frame, so the seated heading faces the aisle.
    return Json{{"name", name + "Holder"}, {"position", V(waiting)}, {"rotation", Q(cartRotation)},
                {"children", Json::array({std::move(figure)})}};
}

Json LevelPassengers::Rider(const std::string& name, int stop, const Vector3& platformPoint) {
    const bool alights = stop > 0;
    const Seat& seat = seats_[NextSeat()];
    Json walker = Walker({}, seat, true);
    Json exit = nullptr;
    if (alights) {
        // The end of the walk is fixed in the world, unlike the door markers, which move with the
        // cart.
        const long away = newId_();
        platformMarkers_.push_back(Json{{"id", away}, {"name", name + "Away"}, {"position", V(platformPoint)}});
        const int door = NearestDoor(seat.local.z);
        // Written disabled, so the figure stays seated until something enables the walk out. The
        // waypoints run inside door, outside door, then platform, the reverse of a boarder's way
        // through the door.
        exit = Json{{"type", "CharacterExit"}, {"enabled", false},
                    {"fields", Json{{"waypoint", RefList({doorInIds_[door], doorOutIds_[door], away})},
                                    {"patrolSpeed", kPace}, {"loop", false}, {"pauseDuration", 0}}}};
    }
    Json figure = Figure(newId_(), name, alights ? SceneVocabulary::Tags::StationDropCharacters : "", std::move(walker), std::move(exit));
    Numbered(figure, stop);
    ++figureCount_;
    figure["euler"] = V({0, seat.heading, 0});
    // This holder is placed in the tram's own frame, whereas a boarder's is placed in the world;
    // the two belong under different parents.
    Vector3 at = seat.local;
    at.y = kPlatformTop;
    return Json{{"name", name + "Holder"}, {"position", V(at)}, {"children", Json::array({std::move(figure)})}};
}

}  // namespace Halvorn::Track
