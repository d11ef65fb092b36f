/*
 * Rolls a cart onto a station's piece and checks the order, timing and side effects of the visit.
 * Listeners added in SetUp record each event in `heard` together with the state of the cart at
 * that moment. Tests advance the physics until an event has been recorded, then compare the
 * history and the settings on the piece. A full visit is arriving, arrived, leaving and left;
 * sending the cart early or taking it off the rails shortens it. Afterwards the station has to be
 * back in the state that ExpectWaiting describes, ready for the next cart.
 */
#include "CartTestWorld.h"

#include "track/Station.h"

#include "engine/serialize.h"
#include "engine/time.h"

#include <cmath>
#include <functional>
#include <string>
#include <vector>

using namespace trackTest;

namespace {

// Straight and AtZ build the same transform but mean different things: the first is the end of a
// piece relative to its start, the second a place in the world for a cart.
SimpleTransform Straight(float length) { return SimpleTransform({0, 0, length}, Quat::identity); }
SimpleTransform AtZ(float z) { return SimpleTransform({0, 0, z}, Quat::identity); }

// A magnitude has no sign, so a cart rolling backwards does not pass for a stopped one when this
// is compared with a tolerance.
float Speed(TrackCart* cart) { return Vec3::Magnitude(CartTestWorld::Body(cart)->velocity()); }

// What a station told its listeners, with the state of the cart at that moment.
struct Heard {
    std::string what;
    TrackCart* cart;
    // Physics time advances by whole steps, so the difference between two records measures a wait
    // and equal values mean the same step.
    float physicsTime;
    // Null when the event had no cart or the cart was on no piece.
    Track* cartPiece;
    // -1 when the event had no cart, a value no magnitude can take.
    float speed;
};

// An approach piece whose drive brings the cart at 4 m/s onto the station's
// piece, then an exit piece for a sent cart to leave by.
class StationTest : public CartTestWorld {
public:
    // No step is run here. The station starts with the first step of each test, so a test can
    // still change the wait time, the cart list or the drive before that.
    void SetUp() override {
        line = MakeLine({Straight(10), Straight(10), Straight(10)});
        // The cart starts at z = 1 and has 9 units of run-up before the station's piece begins at
        // z = 10.
        SetDrive(line[0], 4, 20, ActDirection::Forward);
        station = line[1]->gameObject()->AddComponent<Station>();
        cart = MakeCart(line[0], AtZ(1));
        station->cartsToStop.push_back(cart);
        Listen(station->onCartArriving, "arriving");
        Listen(station->onCartArrived, "arrived");
        Listen(station->onCartLeaving, "leaving");
        Listen(station->onCartLeft, "left");
    }

    void Listen(TrackCartEvent& event, std::string what) {
        // `what` is captured by value because the parameter is gone once Listen returns, while the
        // listener is called much later. The cart is read inside the call, before the station or
        // the physics can change it further.
        event.AddListener([this, what](TrackCart* c) {
            heard.push_back({what, c, Time::fixedTime(), c ? c->CurrentTrack() : nullptr, c ? Speed(c) : -1});
        });
    }
    std::vector<std::string> HeardNames() const {
        std::vector<std::string> names;
        for (const Heard& h : heard) names.push_back(h.what + ":" + (h.cart ? h.cart->name() : "none"));
        return names;
    }
    // Returns the first match, or null. The pointer leads into `heard`, so it is good only until
    // the next event is recorded, which may move the elements; tests that keep it run no more
    // steps.
    const Heard* Find(const std::string& what) const {
        for (const Heard& h : heard)
            if (h.what == what) return &h;
        return nullptr;
    }
    // Steps one physics step at a time until `done` holds; false when it never did.
    bool StepUntil(const std::function<bool()>& done, int limit = 1000) {
        // The condition is tested before each step, so one that already holds costs no step. The
        // test after the loop counts the effect of the last step.
        for (int i = 0; i < limit; ++i) {
            if (done()) return true;
            Steps(1);
        }
        return done();
    }
    // Find looks through the whole history, so an event heard earlier ends the wait at once.
    bool StepUntilHeard(const std::string& what, int limit = 1000) {
        return StepUntil([&] { return Find(what) != nullptr; }, limit);
    }
    // The station is back to waiting: its brakes on the piece, no drive.
    void ExpectWaiting() const {
        EXPECT_EQ(station->currentCart.get(), nullptr);
        // Pointers are compared, not numbers: the piece must hold the station's own brake
        // settings.
        EXPECT_EQ(line[1]->brakes, station->stoppingForce);
        // Stops this helper before the dereference below, but the calling test goes on.
        ASSERT_TRUE(line[1]->acceleration);
        EXPECT_NE(line[1]->acceleration, station->startingForce);
        // The drive is still present but has no force, so its target speed has no effect while a
        // cart is braked.
        EXPECT_EQ(line[1]->acceleration->maxForce, 0);
    }

    std::vector<Track*> line;
    Station* station = nullptr;
    TrackCart* cart = nullptr;
    std::vector<Heard> heard;
};

}  // namespace

TEST(StationDefaultsTest, ANewStationHasTheDocumentedSettings) {
    World world;
    auto* station = world.CreateGameObject("Stop")->AddComponent<Station>();
    EXPECT_EQ(station->waitTime, 5);
    EXPECT_TRUE(station->cartsToStop.empty());
    // Both settings must exist on a new station, and the test ends here if one is missing, because
    // the lines below dereference them.
    ASSERT_TRUE(station->startingForce && station->stoppingForce);
    EXPECT_EQ(station->startingForce->targetSpeed, 10);
    EXPECT_EQ(station->startingForce->maxForce, 5);
    EXPECT_EQ(station->startingForce->direction, ActDirection::Forward);
    EXPECT_EQ(station->stoppingForce->targetSpeed, 0);
    EXPECT_EQ(station->stoppingForce->maxForce, 10);
    EXPECT_EQ(station->stoppingForce->direction, ActDirection::Both);
    EXPECT_EQ(station->speedTolerance, 0.01f);
    EXPECT_EQ(station->currentCart.get(), nullptr);
    EXPECT_EQ(station->waitStartTime, 0);
    EXPECT_FALSE(station->holdCart);
    for (TrackCartEvent* e : {&station->onCartArriving, &station->onCartArrived, &station->onCartLeaving,
                              &station->onCartLeft})
        EXPECT_EQ(e->listenerCount(), 0u);
}

TEST_F(StationTest, StartingTakesThePieceOnItsObjectAndInstallsTheStoppingBrakes) {
    const SpeedAndForcePtr oldDrive = line[1]->acceleration;
    // This changes the existing drive in place, so oldDrive sees the new force of 100. If the
    // station emptied that object instead of replacing it, the value checked below would be 0.
    SetDrive(line[1], 6, 100);
    Steps(1);
    EXPECT_EQ(station->track.get(), line[1]);
    ExpectWaiting();
    EXPECT_NE(line[1]->acceleration, oldDrive);  // a fresh setting, not the old one emptied
    EXPECT_EQ(oldDrive->maxForce, 100);
    EXPECT_TRUE(heard.empty());
}

TEST_F(StationTest, OneVisitIsArrivingArrivedLeavingLeftAndTheCartIsHeldForTheWaitTime) {
    station->waitTime = 0.5f;
    ASSERT_TRUE(StepUntilHeard("left"));
    EXPECT_EQ(HeardNames(), (std::vector<std::string>{"arriving:Cart1", "arrived:Cart1", "leaving:Cart1", "left:Cart1"}));

    const Heard& arriving = *Find("arriving");
    const Heard& arrived = *Find("arrived");
    const Heard& leaving = *Find("leaving");
    const Heard& left = *Find("left");
    // Arriving as soon as it rolls on at speed; arrived once it has stopped there.
    EXPECT_EQ(arriving.cartPiece, line[1]);
    // The approach drive aims at 4, so more than 3 shows that the event came on entry and not
    // after braking.
    EXPECT_GT(arriving.speed, 3.0f);
    EXPECT_EQ(arrived.cartPiece, line[1]);
    EXPECT_LE(arrived.speed, station->speedTolerance);
    EXPECT_GT(arrived.physicsTime, arriving.physicsTime);
    // Held for waitTime of physics time, to within one step.
    EXPECT_NEAR(leaving.physicsTime - arrived.physicsTime, 0.5f, kStep + 1e-4f);
    EXPECT_EQ(leaving.cartPiece, line[1]);
    EXPECT_LE(leaving.speed, station->speedTolerance);
    // It left by the far end, driven by the starting force.
    EXPECT_EQ(left.cartPiece, line[2]);
    // More than the 4 of the approach, so the speed comes from the starting force and is not left
    // over from rolling in.
    EXPECT_GT(left.speed, 5.0f);
    EXPECT_GT(left.physicsTime, leaving.physicsTime);
    ExpectWaiting();
}

TEST_F(StationTest, ASentCartIsDrivenForwardOffThePieceAndOnlyThenIsItLeft) {
    station->waitTime = 0.2f;
    ASSERT_TRUE(StepUntilHeard("leaving"));
    EXPECT_EQ(station->currentCart.get(), cart);
    EXPECT_FALSE(station->holdCart);
    EXPECT_EQ(line[1]->acceleration, station->startingForce);
    // Sending swaps both settings at once. The brakes become an entry without force instead of a
    // null pointer; left in place, they would work against the starting force.
    ASSERT_TRUE(line[1]->brakes);
    EXPECT_EQ(line[1]->brakes->maxForce, 0);

    const float startZ = Body(cart)->position().z;
    float lastZ = startZ;
    bool left = false;
    for (int i = 0; i < 500 && !left; ++i) {
        Steps(1);
        left = Find("left") != nullptr;
        // The cart applies its piece's settings in the step after they were swapped.
        EXPECT_EQ(cart->brakeJoint.get(), nullptr) << "the brake joint must let go once the brakes are gone";
        const float z = Body(cart)->position().z;
        // In the step that reports the departure the cart is already on the exit piece, so these
        // checks apply to the steps before it.
        if (!left) {
            EXPECT_EQ(cart->CurrentTrack(), line[1]);
            EXPECT_GE(z, lastZ - 1e-4f) << "the starting force drives forward only";
        }
        lastZ = z;
    }
    ASSERT_TRUE(left);
    // The station's piece covers z = 10 to 20, so the cart has really passed its far end.
    EXPECT_GT(lastZ, 20.0f);
    EXPECT_EQ(cart->CurrentTrack(), line[2]);
    // The speed stays under the starting force's target speed.
    EXPECT_LE(Speed(cart), station->startingForce->targetSpeed + 0.05f);
    ExpectWaiting();
}

TEST_F(StationTest, ACartNotListedIsBrakedToAStandstillAndHeldButNeverSent) {
    // The station waits for another cart, parked on a piece of its own.
    Track* siding = MakePiece("Siding");
    siding->transform()->SetPosition({20, 0, 0});
    TrackCart* other = MakeCart(siding, SimpleTransform({20, 0, 2}, Quat::identity), 1, true, "Cart2");
    station->cartsToStop = {other};
    station->waitTime = 0.1f;
    // The speed alone would not do, because the cart also stands still on the first piece before
    // the drive takes hold.
    ASSERT_TRUE(StepUntil([&] { return cart->CurrentTrack() == line[1] && Speed(cart) < 0.001f; }, 300));
    const float stoppedAt = Body(cart)->position().z;
    EXPECT_GT(stoppedAt, 10.0f);
    // Braking distance is v² / (2a): with a mass of 1 and a force of 10, 4² / 20 = 0.8 units past
    // z = 10.
    EXPECT_LT(stoppedAt, 12.0f);  // 10 units of force from 4 m/s: under a unit of track
    // Many times the wait of 0.1 s, so a timer running for this cart would have sent it by now.
    Steps(400);
    // The message is evaluated only on failure, when the list has an entry, so front() is not
    // called on an empty vector.
    EXPECT_TRUE(heard.empty()) << HeardNames().front();
    EXPECT_EQ(cart->CurrentTrack(), line[1]);
    EXPECT_NEAR(Body(cart)->position().z, stoppedAt, 0.01f);
    ExpectWaiting();
}

TEST_F(StationTest, WithNegativeWaitTimeTheCartStaysUntilSend) {
    station->waitTime = -1;
    ASSERT_TRUE(StepUntilHeard("arrived"));
    // An infinite start time keeps the wait from running out, which leaves it to Send to end the
    // visit.
    EXPECT_TRUE(std::isinf(station->waitStartTime));
    const float stoppedAt = Body(cart)->position().z;
    Steps(400);  // longer than the default wait
    EXPECT_EQ(HeardNames(), (std::vector<std::string>{"arriving:Cart1", "arrived:Cart1"}));
    EXPECT_TRUE(station->holdCart);
    EXPECT_EQ(station->currentCart.get(), cart);
    EXPECT_NEAR(Body(cart)->position().z, stoppedAt, 0.01f);

    station->Send();
    // No step has run since the call, so Send raises the leaving event itself and does not leave
    // it to the next physics step.
    EXPECT_EQ(HeardNames().back(), "leaving:Cart1");
    ASSERT_TRUE(StepUntilHeard("left"));
    EXPECT_EQ(HeardNames(), (std::vector<std::string>{"arriving:Cart1", "arrived:Cart1", "leaving:Cart1", "left:Cart1"}));
    EXPECT_EQ(cart->CurrentTrack(), line[2]);
}

TEST_F(StationTest, WithZeroWaitTimeTheCartIsSentInTheStepItIsFoundStopped) {
    station->waitTime = 0;
    ASSERT_TRUE(StepUntilHeard("leaving"));
    EXPECT_EQ(HeardNames(), (std::vector<std::string>{"arriving:Cart1", "arrived:Cart1", "leaving:Cart1"}));
    const Heard& arrived = *Find("arrived");
    const Heard& leaving = *Find("leaving");
    // Exact equality is right here, since both events read the same clock within one step.
    EXPECT_EQ(leaving.physicsTime, arrived.physicsTime);
    EXPECT_LE(arrived.speed, station->speedTolerance);
    EXPECT_EQ(line[1]->acceleration, station->startingForce);
}

TEST_F(StationTest, SendWhileStoppingSkipsArrivedAndTheCartLeaves) {
    station->waitTime = 0.1f;
    ASSERT_TRUE(StepUntilHeard("arriving"));
    Steps(2);
    ASSERT_GT(Speed(cart), station->speedTolerance) << "the cart must still be braking";
    station->Send();
    // The drive is swapped inside Send while the cart is still rolling; it does not have to come
    // to rest first.
    EXPECT_EQ(line[1]->acceleration, station->startingForce);
    ASSERT_TRUE(StepUntilHeard("left"));
    Steps(20);  // the stopping sequence, ended by the cleared hold, starts nothing
    EXPECT_EQ(HeardNames(), (std::vector<std::string>{"arriving:Cart1", "leaving:Cart1", "left:Cart1"}));
    EXPECT_EQ(cart->CurrentTrack(), line[2]);
    ExpectWaiting();
}

namespace {

// A visit in which the test intervenes once, a number of steps after an event.
struct VisitCase {
    // Becomes the suffix of the test's name, so it must be unique and made of letters and digits.
    const char* name;
    float waitTime;
    const char* after;  // the event to act after; null: no intervention
    // Steps between the one that raised the event and the action. 0 acts right after that step,
    // outside the listener.
    int delaySteps;
    enum Action { Nothing, Send, TakeOffTheRails } action;
    // The complete history. It has to contain "left", because the test waits for that event.
    std::vector<std::string> expected;
};

// GoogleTest finds this by argument type and prints the name where it would otherwise dump the
// bytes of the struct.
void PrintTo(const VisitCase& c, std::ostream* os) { *os << c.name; }

class StationVisitTest : public StationTest, public ::testing::WithParamInterface<VisitCase> {};

}  // namespace

TEST_P(StationVisitTest, EventsOfOneVisit) {
    const VisitCase& c = GetParam();
    station->waitTime = c.waitTime;
    if (c.after) {
        ASSERT_TRUE(StepUntilHeard(c.after));
        Steps(c.delaySteps);
        if (c.action == VisitCase::Send) station->Send();
        if (c.action == VisitCase::TakeOffTheRails) cart->RemoveFromTrack();
    }
    ASSERT_TRUE(StepUntilHeard("left")) << ::testing::PrintToString(HeardNames());
    // Extra steps give a late or repeated event the chance to show up before the histories are
    // compared.
    Steps(50);
    EXPECT_EQ(HeardNames(), c.expected);
    // A cart taken off the rails must still be named in its "left" event, so the station has to
    // hold on to it until then.
    for (const Heard& h : heard) EXPECT_EQ(h.cart, cart) << h.what;
    ExpectWaiting();
}

// The way a visit ends decides its history. Send adds "leaving", taking the cart off the rails
// goes straight to "left", and either one drops "arrived" when it comes before the standstill.
// Waits of 5 or -1 keep the timer from ending the visit before the test acts.
INSTANTIATE_TEST_SUITE_P(
    Visits, StationVisitTest,
    ::testing::Values(
        VisitCase{"Timed", 0.3f, nullptr, 0, VisitCase::Nothing,
                  {"arriving:Cart1", "arrived:Cart1", "leaving:Cart1", "left:Cart1"}},
        VisitCase{"SentEarlyWhileLoading", 5, "arrived", 3, VisitCase::Send,
                  {"arriving:Cart1", "arrived:Cart1", "leaving:Cart1", "left:Cart1"}},
        VisitCase{"SentWhileStopping", 5, "arriving", 1, VisitCase::Send,
                  {"arriving:Cart1", "leaving:Cart1", "left:Cart1"}},
        VisitCase{"SentFromTheArrivingHandlerStep", 5, "arriving", 0, VisitCase::Send,
                  {"arriving:Cart1", "leaving:Cart1", "left:Cart1"}},
        VisitCase{"TakenOffWhileLoading", -1, "arrived", 3, VisitCase::TakeOffTheRails,
                  {"arriving:Cart1", "arrived:Cart1", "left:Cart1"}},
        VisitCase{"TakenOffWhileStopping", 5, "arriving", 1, VisitCase::TakeOffTheRails,
                  {"arriving:Cart1", "left:Cart1"}}),
    [](const ::testing::TestParamInfo<VisitCase>& info) { return std::string(info.param.name); });

TEST(StationSceneTest, SceneFilesGiveTheTunableFields) {
    World world;
    // Directions are stored as numbers: 1 loads as Forward and 2 as Backward. The values differ
    // from the defaults, so a field that was not read would be noticed.
    const Json doc = Json::parse(R"({"objects": [
        {"id": 1, "name": "Platform", "components": [{"type": "Track", "fields": {}}, {"type": "Station", "fields": {
            "waitTime": -1, "cartsToStop": [{"ref": 2}, {"ref": 3}],
            "startingForce": {"targetSpeed": 7, "maxForce": 3, "direction": 2},
            "stoppingForce": {"targetSpeed": 0.5, "maxForce": 40, "direction": 1},
            "speedTolerance": 0.2}}]},
        {"id": 2, "name": "Cart1", "components": [{"type": "Rigidbody"}, {"type": "TrackCart"}]},
        {"id": 3, "name": "Cart2", "components": [{"type": "Rigidbody"}, {"type": "TrackCart"}]}]})");
    BuildResult built = BuildObjects(world, doc, "level.json", "");
    ASSERT_TRUE(built.ok()) << built.error;
    world.ActivateDormant(built.roots);
    auto* station = world.Find("Platform")->GetComponent<Station>();
    ASSERT_NE(station, nullptr);
    EXPECT_EQ(station->waitTime, -1);
    ASSERT_EQ(station->cartsToStop.size(), 2u);
    EXPECT_EQ(station->cartsToStop[0].get(), world.Find("Cart1")->GetComponent<TrackCart>());
    EXPECT_EQ(station->cartsToStop[1].get(), world.Find("Cart2")->GetComponent<TrackCart>());
    EXPECT_EQ(station->startingForce->targetSpeed, 7);
    EXPECT_EQ(station->startingForce->maxForce, 3);
    EXPECT_EQ(station->startingForce->direction, ActDirection::Backward);
    EXPECT_EQ(station->stoppingForce->targetSpeed, 0.5f);
    EXPECT_EQ(station->stoppingForce->maxForce, 40);
    EXPECT_EQ(station->stoppingForce->direction, ActDirection::Forward);
    EXPECT_EQ(station->speedTolerance, 0.2f);

    world.Frame(kStep);  // Start: the scene's stopping brakes go onto the piece
    EXPECT_EQ(world.Find("Platform")->GetComponent<Track>()->brakes, station->stoppingForce);

    // A copy gets settings of its own, so installing them on its piece leaves the original's alone.
    GameObject* copy = world.Instantiate(*world.Find("Platform"));
    auto* copied = copy->GetComponent<Station>();
    // The settings are shared pointers, so a plain copy would leave both stations with one object,
    // and tuning one would change the other. References to carts are the opposite case and keep
    // pointing at the same cart.
    EXPECT_NE(copied->stoppingForce, station->stoppingForce);
    EXPECT_EQ(copied->stoppingForce->maxForce, 40);
    EXPECT_EQ(copied->cartsToStop[0].get(), station->cartsToStop[0].get());

    Json bad = doc;
    // Object 1 is the platform itself, which has a Track and a Station but no cart. One bad entry
    // next to a good one is enough to produce the error, and the message names the object.
    bad["objects"][0]["components"][1]["fields"]["cartsToStop"] = Json::parse(R"([{"ref": 2}, {"ref": 1}])");
    World other;
    BuildResult failed = BuildObjects(other, bad, "level.json", "");
    EXPECT_NE(failed.error.find("object 1 has no TrackCart"), std::string::npos) << failed.error;
}
