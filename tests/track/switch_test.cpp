/*
 * Runs track junctions through complete swings in a simulated world and checks the shape of the
 * moving piece and the links between pieces at each stage. The Junction fixture lays one piece
 * with two branches at its end; a test asks the TrackSwitcher for a position, advances physics
 * steps and then reads end poses and neighbours. A swing has three stages: the request unlinks the
 * candidates, the steps bend the piece, and completion links both ways. Carts are sent over the
 * moving piece to show what those stages mean for traffic. Further tests cover the link operation
 * alone, a relink set off by a cart and a switch thrown by a tap.
 */
#include "CartTestWorld.h"

#include "track/TouchSwitch.h"
#include "track/TrackSwitcher.h"
#include "track/TriggerTrackSwitch.h"

#include "engine/camera.h"
#include "engine/input.h"
#include "engine/log.h"
#include "engine/time.h"

#include <functional>
#include <string>
#include <vector>

using namespace trackTest;

namespace {

// The rotation limit stays at 0.1 whatever tolerance is passed, so the calls with 1e-4 tighten
// only the position.
bool Same(const SimpleTransform& a, const SimpleTransform& b, float tolerance = 1e-3f) {
    return Vec3::Distance(a.position, b.position) <= tolerance && Quat::Angle(a.rotation, b.rotation) <= 0.1f;
}

// A junction piece from the origin along +z and two branches fanning out from
// near its end, left (position 0) and right (position 1); the junction starts
// joined to the left one.
class Junction : public CartTestWorld {
protected:
    void SetUp() override {
        junction = MakeRailPiece("Junction", {0, 0, 10});
        left = MakeRailPiece("Left", {0, 0, 20});
        right = MakeRailPiece("Right", {0, 0, 20});
        // The branch starts are placed 1.2 apart and turned 6 degrees outwards, so a swing between
        // them has to change both the position and the direction of the junction's end.
        SimpleTransform({-0.6f, 0, 10}, Quat::Euler(0, -6, 0)).ApplyTo(*left->transform());
        SimpleTransform({0.6f, 0, 10}, Quat::Euler(0, 6, 0)).ApplyTo(*right->transform());
        switcher = junction->gameObject()->AddComponent<TrackSwitcher>();
        switcher->positions = {Ref<Track>(left), Ref<Track>(right)};
        // Joined by hand to position 0, which agrees with the switcher's default desiredPosition
        // of 0; the next position is therefore the right branch.
        junction->ConnectTo(left);
        junction->UpdatePath();
    }
    // Physics steps of kStep: the swing advances in them.
    void Seconds(float s) { Steps(static_cast<int>(std::lround(s / kStep))); }

    // SetUp fills these anew for each test, so no swing or link carries over from one test to the
    // next.
    Track* junction = nullptr;
    Track* left = nullptr;
    Track* right = nullptr;
    TrackSwitcher* switcher = nullptr;
};

}  // namespace

TEST(TrackSwitcherDefaults, ANewJunctionSwingsItsEndInOneSecondAndFindsThePieceOnItsObject) {
    World world;
    GameObject* g = world.CreateGameObject("Junction");
    auto* piece = g->AddComponent<Track>();
    auto* switcher = g->AddComponent<TrackSwitcher>();
    // Nothing assigns track here: the switcher finds the Track that was put on the same object
    // before it.
    EXPECT_EQ(switcher->track.get(), piece);
    EXPECT_EQ(switcher->switchSpeed, 1.0f);
    EXPECT_EQ(switcher->switchSide, SwitchSide::SwitchEnd);
    EXPECT_TRUE(switcher->endSwitching());
    EXPECT_FALSE(switcher->switching);
    EXPECT_EQ(switcher->desiredPosition, 0);
}

TEST_F(Junction, ASwingUnlinksTheCandidatesAtOnceBendsThePieceOverSwitchSpeedAndThenLinksBothWays) {
    // Taken before the request, because the expected pose halfway is interpolated from where the
    // end stood at that moment.
    const SimpleTransform from = junction->TrackAbsoluteEnd();
    switcher->Switch(1);
    EXPECT_TRUE(switcher->switching);
    // The left branch loses its link back to the junction; the right one had none yet. Both stay
    // without one until the swing completes.
    EXPECT_EQ(left->PrevTrack(), nullptr);
    EXPECT_EQ(right->PrevTrack(), nullptr);
    EXPECT_EQ(junction->NextTrack(), left) << "the piece's own link holds until the snap";

    Seconds(0.5f);
    // The fraction comes from the switcher's own start time, so the Lerp below uses the same
    // progress as the swing: 0.5 s over a switchSpeed of 1 gives t = 0.5.
    const float t = (Time::time() - switcher->switchStartTime) / switcher->switchSpeed;
    EXPECT_NEAR(t, 0.5f, 1e-4f);
    EXPECT_TRUE(Same(junction->TrackAbsoluteEnd(), SimpleTransform::Lerp(from, right->TrackAbsoluteStart(), t)));
    EXPECT_EQ(junction->NextTrack(), left);

    Seconds(0.5f);
    // The two halves of 0.5 s add up to the default switchSpeed of 1, so the swing ends within
    // this stretch.
    EXPECT_FALSE(switcher->switching);
    EXPECT_TRUE(Same(junction->TrackAbsoluteEnd(), right->TrackAbsoluteStart(), 1e-4f));
    EXPECT_EQ(junction->NextTrack(), right);
    EXPECT_EQ(right->PrevTrack(), junction);
    EXPECT_EQ(left->PrevTrack(), nullptr);
    EXPECT_EQ(junction->transform()->position(), Vector3(0, 0, 0)) << "the fixed end stays put";
}

TEST_F(Junction, WithSwitchSpeedZeroTheEndJumpsInTheNextPhysicsStep) {
    // switchSpeed is the length of a swing in seconds: larger is slower, and 0 leaves nothing to
    // wait for. The link still changes in the step and not in the call.
    switcher->switchSpeed = 0;
    switcher->Switch(1);
    EXPECT_EQ(junction->NextTrack(), left);
    Steps(1);
    EXPECT_FALSE(switcher->switching);
    EXPECT_TRUE(Same(junction->TrackAbsoluteEnd(), right->TrackAbsoluteStart(), 1e-4f));
    EXPECT_EQ(junction->NextTrack(), right);
}

TEST_F(Junction, TheSwingRunsOnGameTimeAndStandsStillWhileTimeIsStopped) {
    const SimpleTransform from = junction->TrackAbsoluteEnd();
    switcher->Switch(1);
    world.clock().timeScale = 0;
    // Steps for three times the length of a swing add nothing to its progress at timeScale 0. One
    // second after time runs again is then enough to finish it.
    Seconds(3);
    EXPECT_TRUE(switcher->switching);
    EXPECT_TRUE(Same(junction->TrackAbsoluteEnd(), from));
    world.clock().timeScale = 1;
    Seconds(1);
    EXPECT_EQ(junction->NextTrack(), right);
}

TEST_F(Junction, SwitchGoesToTheNextPositionCyclicallyAndSwitch1WrapsOnASinglePosition) {
    // With 2 positions, Switch from 1 gives (1 + 1) mod 2 = 0. With a single position, Switch1
    // asks for 1, and 1 mod 1 = 0.
    struct Case {
        int positions;
        // Switch is overloaded; this pointer type selects the version that takes no index.
        void (TrackSwitcher::*op)();
        int from, expected;
    } cases[] = {
        {2, &TrackSwitcher::Switch, 0, 1}, {2, &TrackSwitcher::Switch, 1, 0}, {1, &TrackSwitcher::Switch, 0, 0},
        {2, &TrackSwitcher::Switch1, 0, 1}, {1, &TrackSwitcher::Switch1, 0, 0}, {2, &TrackSwitcher::Switch0, 1, 0},
    };
    for (const Case& c : cases) {
        // Shrinking to 1 drops the right branch and growing again adds an empty reference, so
        // these rows can check only the index. No steps run between them, and no swing gets to
        // link anything.
        switcher->positions.resize(c.positions);
        switcher->desiredPosition = c.from;
        (switcher->*c.op)();
        EXPECT_EQ(switcher->desiredPosition, c.expected) << c.positions << " positions from " << c.from;
    }
}

TEST_F(Junction, AnIndexOutOfRangeIsRefusedAndLeavesTheJunctionAsItWas) {
    ScopedLogCapture log;
    // Two positions make 0 and 1 valid, so 2 is the first index refused. The left branch keeping
    // its link shows that the refusal comes before the unlinking.
    switcher->Switch(2);
    EXPECT_FALSE(switcher->switching);
    EXPECT_EQ(left->PrevTrack(), junction);
    EXPECT_TRUE(log->Contains("no junction position 2"));
}

TEST_F(Junction, ARepeatedRequestForTheSamePositionKeepsTheEndAndTheCandidatesUnlinkedUntilOneSwingCompletes) {
    // Asking for the position the junction already has still unlinks the candidates and starts a
    // swing, one that begins and ends at the same pose.
    switcher->Switch(0);
    const SimpleTransform end = junction->TrackAbsoluteEnd();
    // Requests every step, like a held stick, for longer than a swing lasts.
    for (int i = 0; i < 80; ++i) {
        // Each request starts the swing over, so it never gets to its full length while they keep
        // coming.
        switcher->Switch(0);
        Steps(1);
        ASSERT_EQ(left->PrevTrack(), nullptr) << "step " << i;
        ASSERT_TRUE(Same(junction->TrackAbsoluteEnd(), end));
    }
    Seconds(1);
    EXPECT_EQ(left->PrevTrack(), junction);
    EXPECT_EQ(junction->NextTrack(), left);
}

TEST_F(Junction, ANewRequestDuringASwingSwingsOnFromWhereTheEndIsNow) {
    switcher->Switch(1);
    Seconds(0.5f);
    const SimpleTransform midway = junction->TrackAbsoluteEnd();
    // Halfway to the right the target turns back to the left. A swing that began at either
    // branch's start would make the end jump here.
    switcher->Switch(0);
    // The pose the new swing starts from has to exist before it is dereferenced below, hence the
    // ASSERT.
    ASSERT_TRUE(switcher->lastPosition);
    EXPECT_TRUE(Same(*switcher->lastPosition, midway));
    Seconds(1);
    EXPECT_TRUE(Same(junction->TrackAbsoluteEnd(), left->TrackAbsoluteStart(), 1e-4f));
    EXPECT_EQ(junction->NextTrack(), left);
    EXPECT_EQ(left->PrevTrack(), junction);
}

TEST_F(Junction, SwitchStartMovesThePiecesStartOntoTheChosenEndWhileItsEndStaysPut) {
    // Two lines run into one piece: its start swings between their ends.
    Track* merge = MakeRailPiece("Merge", {0, 0, 10});
    SimpleTransform({0, 0, 40}, Quat::identity).ApplyTo(*merge->transform());
    Track* a = MakeRailPiece("A", {0, 0, 10});
    Track* b = MakeRailPiece("B", {0, 0, 10});
    // Ten units at 4 degrees move A's end about 0.7 sideways, from x = -0.5 to about 0.2; B's ends
    // near -0.2. Both lie close to merge's start at z = 40, so the swing is short.
    SimpleTransform({-0.5f, 0, 30}, Quat::Euler(0, 4, 0)).ApplyTo(*a->transform());
    SimpleTransform({0.5f, 0, 30}, Quat::Euler(0, -4, 0)).ApplyTo(*b->transform());
    merge->SnapTogether(a, true, false);
    auto* sw = merge->gameObject()->AddComponent<TrackSwitcher>();
    sw->switchSide = SwitchSide::SwitchStart;
    sw->positions = {Ref<Track>(a), Ref<Track>(b)};
    const SimpleTransform end = merge->TrackAbsoluteEnd();

    sw->Switch(1);
    // The mirror image of a swinging end: the candidates lose their next link instead of their
    // previous one, while merge keeps its own link to a until the snap.
    EXPECT_EQ(a->NextTrack(), nullptr);
    EXPECT_EQ(b->NextTrack(), nullptr);
    EXPECT_EQ(merge->PrevTrack(), a);
    Seconds(0.5f);
    EXPECT_TRUE(Same(merge->TrackAbsoluteEnd(), end));
    EXPECT_FALSE(Same(merge->TrackAbsoluteStart(), a->TrackAbsoluteEnd()));
    Seconds(0.5f);
    EXPECT_TRUE(Same(merge->TrackAbsoluteStart(), b->TrackAbsoluteEnd(), 1e-4f));
    EXPECT_TRUE(Same(merge->TrackAbsoluteEnd(), end));
    EXPECT_EQ(merge->PrevTrack(), b);
    EXPECT_EQ(b->NextTrack(), merge);
}

TEST_F(Junction, TheRailsTiesAndColliderAreRebuiltEveryFrameOfTheSwing) {
    auto* collider = junction->GetComponent<MeshCollider>();
    // A copy, so that a rebuild of the mesh cannot change what the new vertices are compared with.
    std::vector<Vector3> previous = junction->generatedMesh->vertices();
    switcher->Switch(1);
    for (int i = 0; i < 5; ++i) {
        Steps(1);
        EXPECT_FALSE(junction->Dirty()) << "rebuilt in the frame of the step";
        const std::vector<Vector3>& now = junction->generatedMesh->vertices();
        // Bending must not change the number of vertices; otherwise the last one could not be
        // compared from frame to frame.
        ASSERT_EQ(now.size(), previous.size());
        EXPECT_NE(now.back(), previous.back()) << "frame " << i;
        previous = now;
    }
    EXPECT_EQ(collider->sharedMesh(), junction->generatedMesh);
    // Rebuilding reuses the one collider instead of adding another with each step.
    EXPECT_EQ(junction->GetComponents<MeshCollider>().size(), 1u);
}

TEST_F(Junction, ACartHeadingIntoTheJunctionFollowsTheOldLinkUntilTheSwingCompletes) {
    for (Track* t : {junction, left, right}) {
        SetDrive(t, 6, 2000);
        SetBrakes(t, 6, 3000);
    }
    TrackCart* cart = MakeCart(junction, SimpleTransform({0, 0, 3}, Quat::identity), 100);
    // The body rides above the rails, as a tram's does, clear of the other branch's rails.
    cart->GetComponent<BoxCollider>()->center = {0, 1.5f, 0};
    // The limit of 200 steps makes a cart that never gets going fail the next check instead of
    // looping forever. At z = 8.5 it is 1.5 short of the end of the 10-unit junction.
    for (int i = 0; i < 200 && cart->transform()->position().z < 8.5f; ++i) Steps(1);
    ASSERT_EQ(cart->CurrentTrack(), junction);
    // A slow swing: the end has hardly moved when the cart reaches it.
    switcher->switchSpeed = 10;
    switcher->Switch(1);
    for (int i = 0; i < 100 && cart->CurrentTrack() == junction; ++i) Steps(1);
    EXPECT_EQ(cart->CurrentTrack(), left) << "rolled on along the link the junction had";
    // The swing being unfinished proves that the cart crossed on the link the junction had kept,
    // not on a new one.
    EXPECT_TRUE(switcher->switching);
}

TEST_F(Junction, ACartBackingOntoTheJunctionFromACandidateFindsNoPreviousPieceDuringTheSwing) {
    left->outOfTrack = EndOfLineBehavior::EndStop;
    TrackCart* cart = MakeCart(left, SimpleTransform(left->TrackAbsoluteStart() * SimpleTransform({0, 0, 2}, Quat::identity)),
                               1, false);
    Steps(1);
    switcher->switchSpeed = 5;
    switcher->Switch(1);
    // Backing at 3 units per second for 1.5 s would cover 4.5 units, well past the 2 that separate
    // the cart from left's start. It therefore reaches the open start while the 5 s swing is still
    // under way.
    Body(cart)->SetVelocity(left->transform()->rotation() * Vector3(0, 0, -3));
    Seconds(1.5f);
    EXPECT_EQ(cart->CurrentTrack(), left) << "stopped at the open start instead of rolling onto the junction";
}

// The branches overlap the junction's end: whatever relinks them, every piece
// of the junction ignores every cart listed on another, from the next step on.
TEST_F(Junction, EveryPieceIgnoresTheCartsOfTheOthersThroughSwingsRelinksAndCartsComingAndGoing) {
    // With no swing time, a throw completes within the two steps that follow each event. The last
    // event sets a real duration to check the state in mid-swing.
    switcher->switchSpeed = 0;
    TrackCart* onRight = MakeCart(right, SimpleTransform(right->TrackAbsoluteStart() * SimpleTransform({0, 0, 5}, Quat::identity)),
                                  1, false);
    TrackCart* onLeft = nullptr;
    const std::vector<Track*> pieces{junction, left, right};
    // Returns a description of the first pair that fails. A piece is also paired with itself, so
    // it must ignore the carts in its own list too; entries whose collider is gone are skipped.
    auto everyPairIgnored = [&] {
        for (Track* a : pieces)
            for (Track* b : pieces)
                for (const Ref<Collider>& c : b->ignoredColliders)
                    if (c && !Physics::GetIgnoreCollision(a->GetComponent<MeshCollider>(), c.get()))
                        return a->name() + " collides with a cart of " + b->name();
        return std::string();
    };
    // The order matters: each event starts from the links and carts the one before it left, and
    // onLeft is set by the fourth and used by the sixth.
    const std::vector<std::pair<const char*, std::function<void()>>> events = {
        {"a cart on the unlinked branch", [] {}},
        {"thrown to the right: the left loses its link", [&] { switcher->Switch(1); }},
        {"back to the left", [&] { switcher->Switch(0); }},
        {"a second cart on the left", [&] {
             onLeft = MakeCart(left, SimpleTransform(left->TrackAbsoluteStart() * SimpleTransform({0, 0, 8}, Quat::identity)), 1,
                               false);
         }},
        {"relinked by hand, not by the junction", [&] { junction->Link(LinkSide::End, right, LinkSide::Start); }},
        {"the left's cart taken off and put on again", [&] {
             onLeft->RemoveFromTrack();
             onLeft->SetCurrentTrack(left);
         }},
        {"a swing under way", [&] {
             switcher->switchSpeed = 1;
             switcher->Switch(0);
         }},
    };
    for (const auto& [what, event] : events) {
        event();
        Steps(2);
        EXPECT_EQ(everyPairIgnored(), "") << what;
    }
    // Without listed colliders the pair check would have nothing to test and would pass for no
    // reason.
    EXPECT_FALSE(right->ignoredColliders.empty());
    EXPECT_EQ(onRight->CurrentTrack(), right);
}

TEST(TrackLink, LinkJoinsBothWaysAndTheOldNeighboursLoseTheirLinkBack) {
    World world;
    auto piece = [&](const char* name) { return world.CreateGameObject(name)->AddComponent<Track>(); };
    Track *a = piece("A"), *b = piece("B"), *c = piece("C"), *d = piece("D");
    // Each side is named with its piece: a's end to b's start sets a's next piece and b's previous
    // one.
    a->Link(LinkSide::End, b, LinkSide::Start);
    EXPECT_EQ(a->NextTrack(), b);
    EXPECT_EQ(b->PrevTrack(), a);

    // a's end moves on to c: b no longer points back at a.
    a->Link(LinkSide::End, c, LinkSide::Start);
    EXPECT_EQ(a->NextTrack(), c);
    EXPECT_EQ(c->PrevTrack(), a);
    EXPECT_EQ(b->PrevTrack(), nullptr);

    // d takes c's start: a loses its link to c.
    d->Link(LinkSide::Start, c, LinkSide::Start);
    EXPECT_EQ(c->PrevTrack(), d);
    // With two starts joined, each piece is the other's previous one, so a link need not pair an
    // end with a start.
    EXPECT_EQ(d->PrevTrack(), c);
    EXPECT_EQ(a->NextTrack(), nullptr);

    // Unlinking is both ways; detaching only this side.
    d->Link(LinkSide::Start, nullptr, LinkSide::Start);
    EXPECT_EQ(d->PrevTrack(), nullptr);
    EXPECT_EQ(c->PrevTrack(), nullptr);
    a->Link(LinkSide::End, b, LinkSide::Start);
    b->Detach(LinkSide::Start);
    EXPECT_EQ(b->PrevTrack(), nullptr);
    EXPECT_EQ(a->NextTrack(), b);
    EXPECT_EQ(a->Neighbour(LinkSide::End), b);
}

TEST_F(Junction, TriggerTrackSwitchTurnsAPieceToMeetAnotherStartToStartOnceTheCartReachesThePiece) {
    Track* spur = MakeRailPiece("Spur", {0, 0, 8});
    SimpleTransform({5, 0, 0}, Quat::identity).ApplyTo(*spur->transform());
    Track* before = MakeRailPiece("Before", {0, 0, 4});
    // Gives spur a neighbour at its start, so that the relink can be seen to cut it.
    before->ConnectTo(spur);
    TrackCart* cart = MakeCart(junction, SimpleTransform({0, 0, 3}, Quat::identity), 100);
    auto* relink = world.CreateGameObject("Relink")->AddComponent<TriggerTrackSwitch>();
    relink->triggerCart = cart;
    relink->triggerTrack = left;
    relink->switched = spur;
    relink->switchedTo = right;

    Steps(2);
    EXPECT_TRUE(relink->enabled()) << "armed while the cart is elsewhere";
    EXPECT_EQ(spur->PrevTrack(), before);

    // The cart put on the left branch's middle.
    cart->transform()->SetPosition(left->NearestPointAbsolute(left->Centeroid()).position);
    cart->SetCurrentTrack(left);
    Steps(1);
    ASSERT_EQ(cart->CurrentTrack(), left);
    EXPECT_FALSE(relink->enabled());
    // Joined start to start, the pieces run away from each other, so spur takes the pose of
    // right's start turned about.
    EXPECT_TRUE(Same(spur->TrackAbsoluteStart(), right->TrackAbsoluteStart().AboutFaced(), 1e-4f));
    EXPECT_EQ(spur->PrevTrack(), right);
    EXPECT_EQ(right->PrevTrack(), spur);
    EXPECT_EQ(before->NextTrack(), nullptr);
}

TEST_F(Junction, TouchSwitchThrowsTheJunctionOnATapOfItsObjectButNotOnADragOrElsewhere) {
    GameObject* camera = world.CreateGameObject("MainCamera");
    camera->tag = "MainCamera";
    camera->AddComponent<Camera>();
    // Above the junction's middle, looking straight down.
    SimpleTransform({0, 20, 5}, Quat::Euler(90, 0, 0)).ApplyTo(*camera->transform());
    auto* touch = junction->gameObject()->AddComponent<TouchSwitch>();
    touch->switcher = switcher;
    auto& input = world.Get<Input>();
    const Vector2 centre(640, 360);
    EXPECT_TRUE(touch->Hits(centre));
    EXPECT_FALSE(touch->Hits({40, 40}));

    // The press gets a step of its own before the move and release arrive together. The same
    // finger number ties the three events into one touch.
    auto tap = [&](Vector2 from, Vector2 to) {
        input.FeedTouch(3, TouchPhase::Began, from);
        Steps(1);
        input.FeedTouch(3, TouchPhase::Moved, to);
        input.FeedTouch(3, TouchPhase::Ended, to);
        Steps(2);
    };
    // A move of 60 makes the touch a drag, while the 3 further down still counts as a tap.
    tap(centre, centre + Vector2(60, 0));
    EXPECT_FALSE(switcher->switching) << "a drag is no tap";
    tap({40, 40}, {40, 40});
    EXPECT_FALSE(switcher->switching);
    tap(centre, centre + Vector2(3, 0));
    // Only two steps into a swing of one second, so it is still running.
    EXPECT_TRUE(switcher->switching);
    EXPECT_EQ(switcher->desiredPosition, 1);
}
