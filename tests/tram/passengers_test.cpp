/*
 * Walks passengers on foot, into a tram and off it again, and checks where they stand, which
 * animation triggers fire and which object they hang under. The CharactersAi tests build a walker
 * with waypoint markers through the fixture, run frames of 1/64 s and then read its position,
 * waypoint index, fired triggers and log lines. Such a walk goes from marker to marker and, unless
 * it loops, ends with "Enter" and an idle animation. Entering the tram's volume puts the
 * passenger's holder under the tram, and the exit component later moves it to the platform. The
 * last tests cover a simpler passenger with a single target and the choice of a passenger group by
 * level.
 */
#include "PassengerWorld.h"

#include "menu/MainMenu.h"
#include "track/TrackCart.h"
#include "tram/CharacterExit.h"
#include "tram/Characters.h"
#include "tram/CharactersAi.h"
#include "tram/CharactersInLevels.h"
#include "tram/PassengerFigure.h"

#include "engine/mesh.h"
#include "engine/texture.h"

#include <map>

using namespace tramTest;
using namespace Halvorn::Track;

namespace {

class Passengers : public PassengerWorld {};

TEST_F(Passengers, WalkReachesEachWaypointInOrderAtItsPaceAndPausesThere) {
    // Markers above and below the walker: it walks level, at its own height.
    std::vector<GameObject*> wps = {Marker("a", {4, 3, 0}), Marker("b", {4, -2, 3}), Marker("c", {0, 0, 3})};
    auto* p = Passenger<CharactersAi>("p", {0, 0, 0}, wps);
    p->loop = false;
    p->patrolSpeed = 2;
    p->pauseDuration = 0.5f;
    struct Arrival {
        int index;
        double time;
        Vector3 at;
    };
    std::vector<Arrival> arrivals;
    int last = 0;
    float maxStep = 0;
    Vector3 before = p->transform()->position();
    // Twelve seconds of frames, against the 6.3 or so that the three legs and pauses below add up
    // to.
    for (int f = 0; f < 64 * 12; ++f) {
        Frames(1);
        Vector3 pos = p->transform()->position();
        maxStep = std::max(maxStep, Vec3::Distance(pos, before));
        before = pos;
        EXPECT_FLOAT_EQ(pos.y, 0.0f);
        // Assigning last inside the initialiser stores the new index and prepares the next
        // comparison at once. After the third marker the index is 3, one past the end, because the
        // walk does not loop.
        if (p->currentWaypoint != last) arrivals.push_back({last = p->currentWaypoint, now(), pos});
    }
    ASSERT_EQ(arrivals.size(), 3u);
    // At 2 units per second a frame of 1/64 s covers 0.03125.
    EXPECT_LE(maxStep, 2 * kDt + 1e-4) << "never faster than patrolSpeed";
    // Leaving waypoint i means standing within 0.5 of it for pauseDuration.
    // Each leg ends 0.5 short of its marker.
    const double legs[] = {3.5, std::hypot(0.5, 3.0) - 0.5, 3.5};
    double expected = 0;
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(arrivals[i].index, i + 1);
        // Flat leaves out the height, as it must: the first marker lies 3 above the walker and the
        // second 2 below.
        EXPECT_LT(Flat(arrivals[i].at, wps[i]->transform()->position()), 0.5f) << i;
        // Each leg takes its length over the speed of 2 plus the pause: 3.5 / 2 + 0.5 = 2.25 s for
        // the first, and about 2.54 / 2 + 0.5 = 1.77 s for the second, which makes 4.02 s so far.
        expected += legs[i] / 2 + 0.5;
        EXPECT_NEAR(arrivals[i].time, expected, 0.35) << "waypoint " << i;
    }
    EXPECT_EQ(Fired(p).front(), "Walk");
    EXPECT_EQ(log->Count("done patrol"), 1);
}

TEST_F(Passengers, WalkBeginsWhenTheComponentIsFirstEnabled) {
    auto* p = Passenger<CharactersAi>("p", {0, 0, 0}, {Marker("a", {5, 0, 0})}, false);
    Run(3);
    EXPECT_EQ(p->transform()->position(), Vector3(0, 0, 0));
    EXPECT_TRUE(Fired(p).empty());
    p->SetEnabled(true);
    // Run rounds to whole frames: 0.05 s becomes 3 frames, or 0.047 s, and the 0.1 s below adds 6
    // more for 0.141 s in all. The two checks thus fall on either side of the 0.1 s mark.
    Run(0.05);
    EXPECT_TRUE(Fired(p).empty()) << "Walk fires 0.1 s after the start";
    Run(0.1);
    EXPECT_EQ(Fired(p), std::vector<std::string>{"Walk"});
    EXPECT_GT(p->transform()->position().x, 0.1f);
}

TEST_F(Passengers, ASettledPassengerTakesItsSeatPoseAndIdlesTwoSecondsLater) {
    auto* p = Passenger<CharactersAi>("p", {0, 0, 0}, {Marker("seat", {1.2f, 0, 0})});
    p->loop = false;
    p->currentRotationAngle = 90;
    // With this set, the settled passenger takes seatPosition and currentRotationAngle as its pose
    // relative to the holder, wherever the last marker lies; here that is x = 1.5 although the
    // marker is at 1.2.
    p->setToSeatPositionValues = true;
    p->seatPosition = {1.5f, 0.4f, 0.2f};
    p->randomNum = 1;
    double enteredAt = -1;
    for (int f = 0; f < 64 * 10; ++f) {
        Frames(1);
        // The list is tested for being empty before back() is read. The time is noted once, while
        // "Enter" is still the latest trigger.
        if (enteredAt < 0 && !Fired(p).empty() && Fired(p).back() == "Enter") enteredAt = now();
    }
    ASSERT_GT(enteredAt, 0);
    EXPECT_EQ(Fired(p), (std::vector<std::string>{"Walk", "Enter", "sitIdle"}));
    EXPECT_FALSE(p->isMoving);
    EXPECT_TRUE(Vec3::Approximately(p->transform()->localPosition(), p->seatPosition, 0.01f));
    EXPECT_TRUE(Quat::Approximately(p->transform()->localRotation(), Quat::Euler(0, 90, 0), 0.01f));
}

TEST_F(Passengers, TheIdleAnimationFollowsRandomNum) {
    // Both 5 and 0 give "lookArround", so that animation is not tied to a single number.
    const struct {
        int randomNum;
        const char* trigger;
    } rows[] = {{1, "sitIdle"}, {2, "fear"}, {3, "headNod"}, {5, "lookArround"}, {0, "lookArround"}};
    for (auto& r : rows) {
        // No waypoints: the walk is over on the first frame.
        auto* p = Passenger<CharactersAi>("p" + std::to_string(r.randomNum), {0, 0, 0}, {});
        p->randomNum = r.randomNum;
        Frames(1);
        EXPECT_EQ(Fired(p), std::vector<std::string>{"Enter"}) << r.randomNum;
        Run(1.9);
        // "Walk" is due 0.1 s after the start even when there is nowhere to go, so it follows
        // "Enter" here. The idle is due 2 s after "Enter": the frames so far make 1.92 s, and the
        // next run brings them to 2.125 s.
        EXPECT_EQ(Fired(p), (std::vector<std::string>{"Enter", "Walk"})) << r.randomNum;
        Run(0.2);
        EXPECT_EQ(Fired(p), (std::vector<std::string>{"Enter", "Walk", r.trigger})) << r.randomNum;
    }
}

TEST_F(Passengers, ALoopingPassengerWalksForeverAndNeverSits) {
    auto* p = Passenger<CharactersAi>("p", {0, 0, 0}, {Marker("a", {2, 0, 0}), Marker("b", {0, 0, 0})});
    p->setToSeatPositionValues = true;
    // A seat about 15.6 units from the origin: a passenger that settled by mistake would break the
    // distance check at the end.
    p->seatPosition = {9, 9, 9};
    int wraps = 0, last = 0;
    for (int f = 0; f < 64 * 20; ++f) {
        Frames(1);
        // The index drops only when the walk goes from the last marker back to the first, so each
        // drop is one lap.
        if (p->currentWaypoint < last) ++wraps;
        last = p->currentWaypoint;
    }
    EXPECT_GE(wraps, 5);
    EXPECT_TRUE(p->isMoving);
    EXPECT_EQ(log->Count("done patrol"), 0);
    for (const std::string& t : Fired(p)) EXPECT_NE(t, "Enter");
    EXPECT_LT(Vec3::Magnitude(p->transform()->position()), 3.0f);
}

TEST_F(Passengers, WithNoPauseTheNextWaypointIsTakenOnTheFirstFrameInReach) {
    // Marker a is 0.3 away, already within the reach of 0.5, so the first frame moves on to b
    // without a step towards a.
    auto* p = Passenger<CharactersAi>("p", {0, 0, 0}, {Marker("a", {0.3f, 0, 0}), Marker("b", {5, 0, 0})});
    p->loop = false;
    Frames(1);
    EXPECT_EQ(p->currentWaypoint, 1);
}

// The tram: a moving body whose "tramModel" trigger volume sits on a child
// of the tram body.
struct Tram {
    GameObject* root;
    GameObject* body;
};
// The tagged volume hangs two levels below the root, so finding the tram from it means climbing
// past its direct parent. Its sides lie at x = 1.2 and -1.2, its ends 5 to the front and back, and
// it stands on the floor from y = 0 to 3.
Tram MakeTram(World& world, const Vector3& at) {
    GameObject* root = world.CreateGameObject("Tram");
    root->transform()->SetPosition(at);
    // A kinematic body is not pulled by gravity, so the tram stays where a test puts it.
    root->AddComponent<Rigidbody>()->isKinematic = true;
    GameObject* shell = world.CreateGameObject("Shell", root->transform());
    GameObject* body = world.CreateGameObject("Body", shell->transform());
    body->tag = "tramModel";
    auto* volume = body->AddComponent<BoxCollider>();
    volume->isTrigger = true;
    volume->size = {2.4f, 3, 10};
    volume->center = {0, 1.5f, 0};
    return {root, body};
}

TEST_F(Passengers, EnteringTheTramVolumeMakesThePassengerRideWithTheTramWhileStillWalking) {
    Tram tram = MakeTram(world, {0, 0, 0});
    GameObject* seat = Marker("seat", {0, 0, 3}, tram.root->transform());
    // The passenger starts at x = 4, outside the volume, whose side is at 1.2; the door and the
    // seat lie inside. Both markers are children of the tram, so they move along when it does.
    auto* p = Passenger<CharactersAi>("p", {4, 0, 3}, {Marker("door", {0.8f, 0, 3}, tram.root->transform()), seat});
    p->loop = false;
    p->patrolSpeed = 1.5f;
    // Gives the passenger a shape that can meet the trigger volume. Its centre is half the height
    // of 1.7 up, which puts the feet at the object's origin.
    auto* controller = p->gameObject()->AddComponent<CharacterController>();
    controller->height = 1.7f;
    controller->radius = 0.3f;
    controller->center = {0, 0.85f, 0};
    Transform* holder = p->transform()->parent();
    // Ends as soon as the holder changes parent. The way to the volume's side is 2.8 units, about
    // 1.9 s at this pace, so 4 s leave room.
    for (int f = 0; f < 64 * 4 && holder->parent() != tram.root->transform(); ++f) Frames(1);
    ASSERT_EQ(holder->parent(), tram.root->transform()) << "the holder is re-attached under the tram";
    EXPECT_TRUE(p->isMoving);
    // Still walking, the tram moves off: the passenger moves with it.
    const Vector3 before = p->transform()->position();
    tram.root->transform()->SetPosition({20, 0, 0});
    Frames(1);
    // Walking covers only about 0.02 in a frame, so a shift of 20 can come only from the parent.
    EXPECT_NEAR(p->transform()->position().x - before.x, 20, 0.1f);
    Run(6);
    EXPECT_FALSE(p->isMoving);
    EXPECT_LT(Flat(p->transform()->position(), seat->transform()->position()), 0.5f);
}

TEST_F(Passengers, TheAnimationStartMarkerOnlyLogs) {
    auto* p = Passenger<CharactersAi>("p", {0, 0, 0}, {});
    GameObject* marker = world.CreateGameObject("charAnimStart");
    marker->AddComponent<BoxCollider>();
    Transform* holder = p->transform()->parent();
    // The handler is called directly, with no overlap in the physics. The marker carries the name
    // but not the tram's tag, so the holder stays at the top level.
    p->OnTriggerEnter(marker->GetComponent<Collider>());
    EXPECT_TRUE(log->Contains("other object is charAnimStart"));
    EXPECT_EQ(holder->parent(), nullptr);
}

TEST_F(Passengers, AnAlightingPassengerLeavesTheTramWalksOffAndIsRemoved) {
    Tram tram = MakeTram(world, {0, 0, 0});
    GameObject* platform = world.CreateGameObject("Platform");
    // The exit component is never handed the platform; this tag is what leads it there.
    platform->tag = "StationCharParent";
    GameObject* door = Marker("door", {1.0f, 0, 2}, tram.root->transform());
    GameObject* away = Marker("away", {5, 0, 2});
    // With no waypoints the rider settles on its first frame, so the test can begin with a seated
    // passenger.
    auto* rider = Passenger<CharactersAi>("p", {0, 0, 2}, {});
    Transform* holder = rider->transform()->parent();
    // Attached by hand in place of the walk through the tram's volume. Moving the holder takes the
    // passenger along.
    holder->SetParent(tram.root->transform());
    auto* exit = rider->gameObject()->AddComponent<CharacterExit>();
    exit->waypoint = {door, away};
    exit->loop = false;
    exit->patrolSpeed = 2;
    // Switched off before any frame runs, so the walk out does not begin until the rider has
    // settled and hands over.
    exit->SetEnabled(false);
    Run(3);  // settled in the tram
    ASSERT_FALSE(rider->isMoving);
    // The reference reads null once the object is destroyed, whereas the plain rider pointer must
    // not be used after the removal.
    Ref<GameObject> passenger(rider->gameObject());
    // What the station trigger does to the riders who alight.
    rider->SetEnabled(false);
    exit->SetEnabled(true);
    Frames(1);
    EXPECT_EQ(holder->parent(), platform->transform());
    EXPECT_FALSE(rider->enabled());
    // Both components work on the same Animator, so the exit's "Walk" lands in the list read
    // through the rider.
    EXPECT_EQ(Fired(rider).back(), "Walk");
    Run(0.5);  // past the door
    tram.root->transform()->SetPosition({0, 0, -30});  // the tram may leave: the walk stays on the platform
    Run(1);
    EXPECT_GT(passenger->transform()->position().x, 2.0f);
    EXPECT_NEAR(passenger->transform()->position().z, 2.0f, 0.1f);
    Run(3);
    EXPECT_EQ(passenger.get(), nullptr) << "removed at the end of its walk";
    EXPECT_EQ(log->Count("done patrol"), 2);  // once seated, once off
}

TEST_F(Passengers, AControllerKeepsTheWalkerOutOfWallsButNotOutOfTrams) {
    GameObject* wall = world.CreateGameObject("Wall");
    wall->transform()->SetPosition({2, 1, 0});
    wall->AddComponent<BoxCollider>()->size = {0.2f, 4, 4};
    GameObject* cart = world.CreateGameObject("Cart");
    cart->transform()->SetPosition({0, 1, 4});
    cart->AddComponent<BoxCollider>()->size = {2.4f, 3, 1};
    // The cart and the wall are both plain solid boxes; this component is what sets the cart apart
    // as something to walk through.
    cart->AddComponent<TrackCart>();
    auto make = [&](const char* name, float z, float toX) {
        auto* p = Passenger<CharactersAi>(name, {0, 0, z}, {Marker("to", {toX, 0, z})});
        p->loop = false;
        auto* c = p->gameObject()->AddComponent<CharacterController>();
        c->radius = 0.3f;
        c->height = 1.7f;
        c->center = {0, 0.85f, 0};
        p->gameObject()->AddComponent<PassengerFigure>();
        return p;
    };
    auto* blocked = make("blocked", 0, 4);
    auto* through = make("through", 4, 3);
    // Moved before the first frame to 3 left of the cart's middle. Its box spans x = -1.2 to 1.2,
    // so the way to the marker at 3 leads right through it.
    through->transform()->SetPosition({-3, 0, 4});
    Run(5);
    // The wall's near face is at x = 1.9 and the controller's radius is 0.3, so the walker is held
    // near 1.6. Its marker at 4 stays out of reach, and the walk never ends.
    EXPECT_LT(blocked->transform()->position().x, 1.8f);
    EXPECT_TRUE(blocked->isMoving);
    EXPECT_FALSE(through->isMoving) << "walked through the cart's shell";
}

TEST_F(Passengers, TheFigureSwingsItsLegsWhileWalkingAndSitsWhenSettled) {
    auto* p = Passenger<CharactersAi>("p", {0, 0, 0}, {Marker("seat", {3, 0, 0})});
    p->loop = false;
    p->patrolSpeed = 1.4f;
    auto* figure = p->gameObject()->AddComponent<PassengerFigure>();
    // The parts are there as soon as the component is added; no frame has run yet.
    for (const char* part : {"Pose/Head", "Pose/Body", "Pose/LegL", "Pose/LegR", "Pose/ArmL", "Pose/ArmR"})
        EXPECT_NE(p->transform()->Find(part), nullptr) << part;
    Transform* leg = p->transform()->Find("Pose/LegL");
    Transform* pose = p->transform()->Find("Pose");
    Run(0.2);
    float lowest = 0, highest = 0;
    // The walk covers 2.5 units to come within reach of the marker, about 1.8 s at 1.4 per second.
    // Sampling from 0.2 to 1.2 s therefore sees only walking.
    for (int f = 0; f < 64; ++f) {
        Frames(1);
        lowest = std::min(lowest, figure->stride);
        highest = std::max(highest, figure->stride);
    }
    EXPECT_GT(highest, 20.0f);
    EXPECT_LT(lowest, -20.0f);
    EXPECT_FALSE(figure->seated);
    Run(4);
    EXPECT_FALSE(p->isMoving);
    EXPECT_TRUE(figure->seated);
    EXPECT_NEAR(figure->stride, 0.0f, 1e-3f);
    // Seated, the legs point forward from the hips.
    Vector3 foot = leg->rotation() * Vec3::down;
    Vector3 facing = p->transform()->forward();
    // A hanging leg would give 0 here. The bound of 0.9 allows about 26 degrees off straight
    // ahead.
    EXPECT_GT(Vec3::Dot(foot, facing), 0.9f);
    // The hips are at 0.47 of the figure's height, so the whole pose is shifted by the difference
    // between that and the seat.
    EXPECT_NEAR(pose->localPosition().y, PassengerFigure::kSeatHeight - figure->height * 0.47f, 1e-4f)
        << "the hips come down to the seat";
}

// A soft disc on the ground under each standing or walking figure, one mesh
// and material for all; gone while the figure sits in the tram.
TEST_F(Passengers, TheBlobShadowFollowsTheWalkerOnTheGroundAndGoesWhenSeated) {
    auto make = [&](const char* name, Vector3 at, Vector3 to) {
        auto* p = Passenger<CharactersAi>(name, at, {Marker("seat", to)});
        p->loop = false;
        p->patrolSpeed = 1.4f;
        p->gameObject()->AddComponent<PassengerFigure>();
        return p;
    };
    // Both figures stand at height 0.2, so a shadow laid at a fixed zero height would be found
    // out.
    auto* walker = make("walker", {0, 0.2f, 0}, {3, 0.2f, 0});
    auto* other = make("other", {0, 0.2f, 5}, {0, 0.2f, 9});
    Transform* shadow = walker->transform()->Find("Shadow");
    Transform* otherShadow = other->transform()->Find("Shadow");
    ASSERT_TRUE(shadow && otherShadow);
    auto* mesh = shadow->gameObject()->GetComponent<MeshFilter>();
    auto* renderer = shadow->gameObject()->GetComponent<MeshRenderer>();
    ASSERT_TRUE(mesh && renderer);
    EXPECT_EQ(mesh->mesh, otherShadow->gameObject()->GetComponent<MeshFilter>()->mesh) << "one shared mesh";
    EXPECT_EQ(renderer->material(), otherShadow->gameObject()->GetComponent<MeshRenderer>()->material())
        << "one shared material";
    EXPECT_TRUE(renderer->material()->transparent);
    ASSERT_TRUE(renderer->material()->texture);
    const Image& picture = renderer->material()->texture->image();
    // Pixels are stored row by row, four bytes each with alpha last. In a picture 64 wide, pixel
    // (2, 1) has its alpha at (64 + 2) * 4 + 3 = 267.
    auto alpha = [&](int x, int y) { return picture.rgba[(static_cast<size_t>(y) * picture.width + x) * 4 + 3]; };
    EXPECT_GT(alpha(picture.width / 2, picture.height / 2), 200) << "dark in the middle";
    EXPECT_EQ(alpha(0, picture.height / 2), 0) << "nothing at the rim";
    EXPECT_EQ(alpha(0, 0), 0) << "a disc, not a square";

    // One second falls within the walk, which lasts about 1.8 s; the four seconds further down
    // take the walker to its seat.
    Run(1);
    ASSERT_TRUE(walker->isMoving);
    EXPECT_TRUE(shadow->gameObject()->activeInHierarchy());
    EXPECT_NEAR(shadow->position().x, walker->transform()->position().x, 1e-4f) << "under the walker";
    EXPECT_NEAR(shadow->position().y, 0.2f + PassengerFigure::kShadowLift, 1e-4f) << "on the walker's ground";
    EXPECT_GT(Vec3::Dot(shadow->rotation() * Vec3::up, Vec3::up), 0.999f) << "lying flat";
    Run(4);
    ASSERT_TRUE(walker->GetComponent<PassengerFigure>()->seated);
    EXPECT_FALSE(shadow->gameObject()->activeInHierarchy()) << "not drawn for a seated rider";
}

TEST_F(Passengers, TheSimplePassengerWalksToItsTargetAndReactsToItsZones) {
    GameObject* target = Marker("target", {0, 0, 4});
    GameObject* g = world.CreateGameObject("simple");
    auto* anim = g->AddComponent<Animator>();
    auto* body = g->AddComponent<Rigidbody>();
    // Without gravity, a change in height can come only from the passenger's own code.
    body->useGravity = false;
    auto* c = g->AddComponent<Characters>();
    c->target = target;
    c->isWalking = true;
    c->speed = 2;
    // The walk ends at the zone whose name equals this text, not on reaching the target.
    c->currentTargetPos = "seatZone";
    c->currentYpos = 0.5f;
    Run(1);
    // One second at speed 2 covers half of the 4 units to the target, so the zone stops a walk
    // still in progress.
    EXPECT_NEAR(g->transform()->position().z, 2.0f, 0.05f);
    EXPECT_EQ(anim->firedTriggers().front(), "walking");
    // Every zone is a new object at the origin and is passed straight to the handler, so its name
    // is all that tells it from the others.
    auto zone = [&](const char* name) {
        GameObject* z = world.CreateGameObject(name);
        return z->AddComponent<BoxCollider>();
    };
    c->OnTriggerEnter(zone("seatZone"));
    EXPECT_TRUE(log->Contains("reached"));
    EXPECT_FALSE(c->isWalking);
    EXPECT_TRUE(c->isEntered);
    EXPECT_EQ(body->constraints, RigidbodyConstraints::FreezeAll);
    // Turned away on purpose, so that the following seconds can show the passenger turning back to
    // no rotation while it moves to the height in currentYpos.
    g->transform()->SetLocalRotation(Quat::Euler(0, 40, 0));
    Run(4);
    EXPECT_NEAR(g->transform()->localPosition().y, 0.5f, 0.01f);
    EXPECT_NEAR(g->transform()->localPosition().z, 2.0f, 0.05f) << "no longer walking";
    EXPECT_TRUE(Quat::Approximately(g->transform()->localRotation(), Quat::identity, 0.01f));

    const struct {
        const char* zone;
        std::vector<std::string> fired;
    } rows[] = {{"exitedAnimOnUpwards", {"excited1"}},
                {"exitedAnimDownUpwards", {"excited2"}},
                {"idleNonLoopTrigger", {"idle"}},
                {"seatZone", {}}};  // only while walking
    for (auto& r : rows) {
        size_t before = anim->firedTriggers().size();
        c->OnTriggerEnter(zone(r.zone));
        // The list keeps all earlier triggers, so only the part added since before belongs to this
        // zone.
        std::vector<std::string> fired(anim->firedTriggers().begin() + static_cast<long>(before), anim->firedTriggers().end());
        EXPECT_EQ(fired, r.fired) << r.zone;
    }
    // This asks whether the trigger is still pending. The history in firedTriggers keeps
    // "excited1" even after it is cleared.
    EXPECT_FALSE(anim->IsTriggerSet("excited1")) << "the non-loop idle clears excited1";
    std::map<int, int> idles;
    // The idle is drawn anew at each entry. A fair draw gives about 100 of each in 200 tries with
    // a deviation near 7, so falling to 60 would be more than five deviations off.
    for (int i = 0; i < 200; ++i) {
        c->OnTriggerEnter(zone("idleLoopTrigger"));
        ++idles[c->idleRandom];
        EXPECT_EQ(anim->firedTriggers().back(), c->idleRandom == 2 ? "idle3" : "idle2");
    }
    EXPECT_EQ(idles.size(), 2u);
    EXPECT_GT(idles[1], 60);
    EXPECT_GT(idles[2], 60);
}

TEST_F(Passengers, AStationPassengerWaitsUntilActivatedAndThenRidesItsCart) {
    GameObject* cart = world.CreateGameObject("Cart2");
    GameObject* target = Marker("target", {0, 0, 4}, cart->transform());
    GameObject* g = world.CreateGameObject("waiting");
    auto* anim = g->AddComponent<Animator>();
    auto* c = g->AddComponent<Characters>();
    c->target = target;
    c->isStationCharacter = true;
    // The cart is given by name, so this text must equal the name of the object created above.
    c->currentCart = "Cart2";
    c->speed = 2;
    Run(1);
    EXPECT_TRUE(anim->firedTriggers().empty());
    EXPECT_EQ(g->transform()->position(), Vector3(0, 0, 0));
    // Until this call the passenger neither moves nor fires a trigger, although it already has a
    // target and a speed.
    c->ActivateStationCharacters();
    EXPECT_EQ(g->transform()->parent(), cart->transform());
    EXPECT_EQ(anim->firedTriggers(), std::vector<std::string>{"walking"});
    Run(1);
    EXPECT_NEAR(g->transform()->position().z, 2.0f, 0.05f);
}

TEST_F(Passengers, TheLevelNumberChoosesThePassengerGroup) {
    // Levels 2 and 3 have groups of their own; 1, 4 and 15 share group 0, which thus also serves
    // levels beyond the number of groups.
    const struct {
        int level;
        int shown;
    } rows[] = {{1, 0}, {2, 1}, {3, 2}, {4, 0}, {15, 0}};
    for (auto& r : rows) {
        MainMenu::selectedLevel = r.level;
        std::vector<GameObject*> groups;
        GameObject* chooser = world.CreateGameObject("chooser");
        // Kept inactive while the list is filled, so that the choice is made on activation with
        // all three groups present.
        chooser->SetActive(false);
        auto* levels = chooser->AddComponent<CharactersInLevels>();
        for (int i = 0; i < 3; ++i) {
            groups.push_back(world.CreateGameObject("group" + std::to_string(i)));
            // The chooser holds references to the objects, so groups of the same name left by
            // earlier rows do not interfere.
            levels->characters.emplace_back(groups.back());
        }
        chooser->SetActive(true);
        for (int i = 0; i < 3; ++i) EXPECT_EQ(groups[i]->activeSelf(), i == r.shown) << "level " << r.level << " group " << i;
    }
    // The level is static and outlives the test, so it is set back for whatever runs next.
    MainMenu::selectedLevel = 0;
}

}  // namespace
