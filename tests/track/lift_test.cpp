/*
 * Tests the lift and the cart freezer, first as a whole ride and then rule by rule. LiftScene
 * loads the LiftDemo scene and steps it at 60 frames a second, noting the links each time the
 * lift's state name changes. LiftRules builds its pieces and carts by hand and either calls
 * LiftControl directly or changes a cart's current piece itself, so each rule is seen without
 * waiting for a ride.
 */
#include "CartTestWorld.h"

#include "track/CartFreezer.h"
#include "track/LiftControl.h"
#include "track/Track.h"
#include "track/TrackCart.h"

#include "engine/log.h"
#include "engine/physics.h"
#include "engine/scene.h"
#include "engine/serialize.h"
#include "engine/transform.h"
#include "engine/world.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace engine;
using namespace Halvorn::Track;

namespace {

// The lift scene of the assets: two carts staged on a lower line, a lift up
// to a higher one.
class LiftScene : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        auto doc = ParseJsonFile(std::string(TRAMLINE_SOURCE_DIR) + "/assets/scenes/LiftDemo.json", &error);
        ASSERT_TRUE(doc) << error;
        // The source keeps its own copy of the document, because the local one is gone once SetUp
        // returns.
        world.scenes().RegisterSource("Lift", [d = *doc](std::string*) { return d; });
        ASSERT_TRUE(world.scenes().LoadSceneNow("Lift"));
        lift = world.FindObjectOfType<LiftControl>();
        ASSERT_TRUE(lift);
    }
    TrackCart* Cart(const char* name) { return world.Find(name)->GetComponent<TrackCart>(); }
    Track* Piece(const char* name) { return world.Find(name)->GetComponent<Track>(); }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) world.Frame(1.0f / 60.0f);
    }
    World world;
    // Constructed before SetUp runs, so the message counts also cover the loading of the scene.
    ScopedLogCapture log;
    LiftControl* lift = nullptr;
};

// What the lift looks like at the start of each state: its name and the
// links at the lift's two ends.
struct StateSeen {
    std::string state;
    bool bottomLinked, topLinked, anyLink;
};

TEST_F(LiftScene, CarriesBothStagedCartsUpInFullCyclesRelinkingAtEachEnd) {
    Track* feedIn = Piece("FeedIn");
    Track* feedOut = Piece("FeedOut");
    Track* lifted = Piece("Lifted");
    Rigidbody* second = Cart("Cart2")->GetComponent<Rigidbody>();
    std::vector<StateSeen> seen;
    int releasedFrame = -1, firstOnFeedOut = -1;
    // 45 simulated seconds, which has to be long enough for two full cycles and the start of a
    // third.
    for (int f = 0; f < 60 * 45; ++f) {
        Frames(1);
        // Sampled once per change of name, right after the frame that brought the new state, so
        // the links seen are those the state starts with.
        if (seen.empty() || seen.back().state != lift->stateName()) {
            bool bottom = feedIn->NextTrack() == lifted && lifted->PrevTrack() == feedIn;
            bool top = lifted->NextTrack() == feedOut && feedOut->PrevTrack() == lifted;
            // One leftover pointer is enough here, while the two tests above need both directions.
            // A link cut on one side only is therefore caught as well.
            bool any = feedIn->NextTrack() || lifted->PrevTrack() || lifted->NextTrack() || feedOut->PrevTrack();
            seen.push_back({lift->stateName(), bottom, top, any});
        }
        if (firstOnFeedOut < 0 && Cart("Cart1")->CurrentTrack() == feedOut) firstOnFeedOut = f;
        if (releasedFrame < 0 && !second->isKinematic) releasedFrame = f;
    }
    const char* cycle[] = {"TravelToBottom", "WaitForCart", "TravelToTop", "WaitForCartToLeave"};
    // Guards the indexing below: nine entries are two cycles of four states and the first state of
    // the next.
    ASSERT_GE(seen.size(), 9u);
    for (size_t i = 0; i < 9; ++i) {
        const StateSeen& s = seen[i];
        EXPECT_EQ(s.state, cycle[i % 4]) << i;
        // Travelling starts unlinked (seen in its first frame); waiting starts linked at its end.
        if (s.state == "WaitForCart") {
            EXPECT_TRUE(s.bottomLinked && !s.topLinked) << i;
        } else if (s.state == "WaitForCartToLeave") {
            EXPECT_TRUE(s.topLinked && !s.bottomLinked) << i;
        } else if (i > 0) {
            // Entry 0 is exempt, as no earlier state has had links to undo.
            EXPECT_FALSE(s.anyLink) << i;
        }
    }
    // The staged cart waits, frozen, until the first one is up.
    ASSERT_GE(firstOnFeedOut, 0);
    // Both are frame numbers from the same loop, so the release must fall in the very frame in
    // which the first cart arrives on FeedOut.
    EXPECT_EQ(releasedFrame, firstOnFeedOut);
    EXPECT_FALSE(world.FindObjectOfType<CartFreezer>(true)->enabled());
    for (const char* name : {"Cart1", "Cart2"}) {
        TrackCart* c = Cart(name);
        EXPECT_EQ(c->CurrentTrack(), Piece("Upper")) << name;
        EXPECT_NEAR(c->transform()->position().y, 5.0f, 0.05f) << name;
    }
    // One message for each of the two carts; a count of 3 would mean that a cart was noticed
    // twice.
    EXPECT_EQ(log->Count("Cart in place"), 2);
    EXPECT_EQ(log->Count("Cart is gone"), 2);
}

}  // namespace

namespace {

using namespace trackTest;

// The lift's rules without a ride: speeds and the lifter's pieces.
class LiftRules : public CartTestWorld {};

// The sign goes into the drive direction and the size into the target, so -2 becomes Backward at
// 2. Zero counts as Backward with target 0. The brakes act both ways at that same target, so a
// cart that is too fast is slowed to it whichever way it moves.
TEST_F(LiftRules, TrackSpeedDrivesAndBrakesAtTheSameSpeedTowardsItsSign) {
    Track* t = MakePiece("t");
    const struct {
        float speed;
        ActDirection drive;
        float target;
    } rows[] = {{1.5f, ActDirection::Forward, 1.5f}, {-2, ActDirection::Backward, 2}, {0, ActDirection::Backward, 0}};
    for (auto& r : rows) {
        LiftControl::SetTrackSpeed(t, r.speed);
        EXPECT_EQ(t->acceleration->direction, r.drive) << r.speed;
        EXPECT_EQ(t->acceleration->targetSpeed, r.target) << r.speed;
        EXPECT_EQ(t->acceleration->maxForce, 1000) << r.speed;
        EXPECT_EQ(t->brakes->direction, ActDirection::Both) << r.speed;
        EXPECT_EQ(t->brakes->targetSpeed, r.target) << r.speed;
        EXPECT_EQ(t->brakes->maxForce, 1000) << r.speed;
    }
}

TEST_F(LiftRules, TheLifterSlowsAsItNearsItsTargetHeightOnAllItsPieces) {
    auto line = MakeLine({SimpleTransform({0, 0, 3}, Quat::identity), SimpleTransform({0, 0, 3}, Quat::identity),
                          SimpleTransform({0, 0, 3}, Quat::identity)});
    TrackCart* lifter = MakeCart(line[1], SimpleTransform({0, 0, 4}, Quat::identity), 1, false, "Lifter");
    auto* lift = world.CreateGameObject("Lift")->AddComponent<LiftControl>();
    // Disabled so that the direct calls below are what sets the speeds, not the lift's own update.
    lift->SetEnabled(false);
    lift->lifterCart = lifter;
    lift->liftSpeed = 2;
    // The order is the lifter's own piece, then the next one, then the previous one.
    ASSERT_EQ(lift->lifterTracks(), (std::vector<Track*>{line[1], line[2], line[0]}));
    // With a liftSpeed of 2, a height of 1 or more gives the full 2, 0.99 and 0.25 give half, and
    // 0.2 gives a quarter. The sign follows the height to go, and 0 still creeps upwards at 0.5.
    const struct {
        float delta, speed;
    } rows[] = {{3, 2}, {1, 2}, {0.99f, 1}, {0.25f, 1}, {0.2f, 0.5f}, {0, 0.5f}, {-0.2f, -0.5f}, {-0.5f, -1}, {-4, -2}};
    for (auto& r : rows) {
        lift->SetLifterToMove(r.delta);
        for (Track* t : line) {
            // Rebuilds the signed speed, since the piece stores size and direction apart.
            float signedSpeed = t->acceleration->targetSpeed * (t->acceleration->direction == ActDirection::Forward ? 1 : -1);
            EXPECT_FLOAT_EQ(signedSpeed, r.speed) << "height to go " << r.delta << " on " << t->name();
        }
    }
}

TEST_F(LiftRules, ALiftShortOfAPieceSaysWhichAndStaysStill) {
    ScopedLogCapture log;
    Track* piece = MakePiece("Only");
    auto* lift = world.CreateGameObject("Lift")->AddComponent<LiftControl>();
    // Two of the four references are set, so the message has to name the other two together. No
    // state is entered, which leaves the state name empty.
    lift->feedInTrack = piece;
    lift->liftedTrack = piece;
    Steps(3);
    EXPECT_FALSE(lift->enabled());
    EXPECT_TRUE(log->Contains("LiftControl on Lift: missing feedOutTrack lifterCart; the lift stays still"));
    EXPECT_EQ(lift->stateName(), "");
}

TEST_F(LiftRules, TheFreezerLetsGoInTheFrameTheUnlockingCartReachesItsPieceAndNeverFreezesAgain) {
    auto line = MakeLine({SimpleTransform({0, 0, 5}, Quat::identity), SimpleTransform({0, 0, 5}, Quat::identity)});
    TrackCart* staged = MakeCart(nullptr, SimpleTransform({3, 0, 0}, Quat::identity), 1, false, "Staged");
    // Moved from piece to piece by hand: a cart without a body of its own.
    TrackCart* unlocker = world.CreateGameObject("Unlocker")->AddComponent<TrackCart>();
    auto* freezer = world.CreateGameObject("Freezer")->AddComponent<CartFreezer>();
    freezer->cartsToFreeze = {staged};
    freezer->unlockCar = unlocker;
    freezer->unlockPoint = line[1];
    // The freezer needs a step before the body is kinematic.
    Steps(1);
    Rigidbody* body = staged->GetComponent<Rigidbody>();
    EXPECT_TRUE(body->isKinematic);
    unlocker->_currentTrack = line[0];
    Steps(3);
    EXPECT_TRUE(body->isKinematic) << "another piece does not unlock";
    unlocker->_currentTrack = line[1];
    Steps(1);
    EXPECT_FALSE(body->isKinematic);
    EXPECT_FALSE(freezer->enabled());
    // Leaves the unlocking piece and comes back to it. A freezer that was still at work could
    // freeze the cart again on the way, so the body is checked once more at the end.
    unlocker->_currentTrack = line[0];
    Steps(3);
    unlocker->_currentTrack = line[1];
    Steps(3);
    EXPECT_FALSE(body->isKinematic);
}

}  // namespace
