/*
 * Tests the way from a finger on the screen to a turned view. TouchScreenVal places an area and
 * measures a drag inside it, RotationController turns an aim direction into smoothed and limited
 * angles, and the last test joins the two through InputControllerMobile on one object. Touches are
 * fed first and a frame is run before they are read. Most angle checks look at single frames,
 * because each frame moves the angle only part of the way to its target.
 */
#include "CameraWorld.h"

#include "camera/InputControllerMobile.h"
#include "camera/RotationController.h"
#include "camera/TouchScreenVal.h"
#include "engine/device.h"

#include <cmath>

using namespace Halvorn::Track;
using namespace Halvorn::Track::testing;
using engine::TouchPhase;
using engine::Vector2;

namespace {

class TouchLook : public CameraWorld {
protected:
    // The expected rectangles and drags in these tests are worked out for this size and change
    // with it.
    void SetUp() override { input().SetScreenSize(800, 600); }
    // Touch positions are fed bottom-up like a device's; areas measure y from the top.
    void Touch(int finger, TouchPhase phase, Vector2 fromTop) { input().FeedTouch(finger, phase, {fromTop.x, 600 - fromTop.y}); }
};

}  // namespace

TEST_F(TouchLook, AreasArePlacedFromTheirAnchor) {
    const engine::Rect b{10, 20, 100, 50};
    const struct {
        TouchPosition anchor;
        engine::Rect want;
    } rows[] = {
        {TouchPosition::Top, {360, 20, 100, 50}},         {TouchPosition::Middle, {360, 295, 100, 50}},
        {TouchPosition::Bottom, {360, 570, 100, 50}},     {TouchPosition::TopLeft, {10, 20, 100, 50}},
        {TouchPosition::TopRight, {710, 20, 100, 50}},    {TouchPosition::MiddleLeft, {0, 0, 640, 480}},
        {TouchPosition::MiddleRight, {710, 295, 100, 50}}, {TouchPosition::BottomLeft, {10, 570, 100, 50}},
        {TouchPosition::BottomRight, {710, 570, 100, 50}},
    };
    // The given x and y are added to the anchored place. Top centres 100 in 800, which gives 350 +
    // 10 = 360. Middle centres 50 in 600, which gives 275 + 20 = 295. The right side gives 700 +
    // 10 = 710 and the bottom 550 + 20 = 570. MiddleLeft does not follow this: it takes 640 by 480
    // from the corner, whatever x and y were given.
    for (const auto& row : rows) {
        TouchScreenVal area(row.anchor, b);
        EXPECT_EQ(area.AreaTouch, row.want) << static_cast<int>(row.anchor);
        EXPECT_EQ(area.buttonPositionInitial, row.want.center());
    }
    TouchScreenVal fractions(TouchPosition::MyPoint1, {0, 0, 0.25f, 0.1f});
    fractions.valx = 0.5f;
    fractions.valy = 0.25f;
    // The constructor placed the area before valx and valy were set, so it has to be placed again.
    // x is 0.5 × 800 = 400, y is 0.25 × 600 = 150, and the sides are 0.25 × 800 = 200 and 0.1 ×
    // 800 = 80.
    fractions.Initial();
    EXPECT_EQ(fractions.AreaTouch, engine::Rect(400, 150, 200, 80)) << "both sides scale by the width";
    TouchScreenVal fixed(TouchPosition::MyPoint2, b);
    EXPECT_EQ(fixed.AreaTouch, engine::Rect()) << "MyPoint2 keeps its area";
    EXPECT_EQ(TouchScreenVal().Position, TouchPosition::Middle);
}

TEST_F(TouchLook, ADragHalvesEachFrameWhenTheFingerStopsAndASecondFingerIsIgnored) {
    TouchScreenVal area(TouchPosition::TopLeft, {0, 0, 800, 600});
    // Reading the drag also moves its reference point, so it is read exactly once per frame. A
    // second reading would halve the value again.
    auto drag = [&] {
        Frames(1);
        return area.OnDragDirectionMultiTouch(true);
    };
    Touch(1, TouchPhase::Began, {100, 100});
    EXPECT_EQ(drag(), Vector2(0, 0));
    EXPECT_TRUE(area.IsPressed);
    Touch(1, TouchPhase::Moved, {120, 100});
    Touch(2, TouchPhase::Began, {500, 500});
    // The reference point goes half the way to the finger at each reading. From 100 towards 120 it
    // moves to 110, 115 and 117.5, leaving 20, 10, 5 and then 2.5 to report.
    for (float want : {20.0f, 10.0f, 5.0f, 2.5f}) EXPECT_EQ(drag(), Vector2(want, 0));
    EXPECT_EQ(area.tempFingerId, 1);
    // The second finger moving changes nothing; the tracked one moving up gives a negative y.
    Touch(2, TouchPhase::Moved, {600, 500});
    Touch(1, TouchPhase::Moved, {120, 60});
    Vector2 d = drag();
    // The x part is the earlier drag still dying away, half of 2.5. The y part is new: 60 - 100 =
    // -40.
    EXPECT_FLOAT_EQ(d.x, 1.25f);
    EXPECT_FLOAT_EQ(d.y, -40.0f);
}

TEST_F(TouchLook, LiftingAFingerLetsGoAndTouchesOutsideTheAreaAreIgnored) {
    TouchScreenVal area(TouchPosition::TopLeft, {0, 0, 400, 300});
    // The finger lands beyond the 400 by 300 area, so it must not be taken up.
    Touch(1, TouchPhase::Began, {600, 500});
    Frames(1);
    area.OnDragDirectionMultiTouch(true);
    EXPECT_FALSE(area.IsPressed) << "outside the area";
    Touch(1, TouchPhase::Ended, {600, 500});
    Touch(3, TouchPhase::Began, {50, 50});
    Frames(1);
    area.OnDragDirectionMultiTouch(true);
    Touch(3, TouchPhase::Ended, {70, 50});
    Frames(1);
    area.OnDragDirectionMultiTouch(true);
    area.Update();
    EXPECT_FALSE(area.IsPressed);
    // The same id touching down elsewhere later is a new finger, not the old drag.
    Touch(3, TouchPhase::Began, {600, 500});
    Frames(1);
    Touch(3, TouchPhase::Moved, {100, 100});
    Frames(1);
    // A finger has to touch down inside the area to count, and sliding in later is not enough. If
    // the place of the earlier touch had been kept, this would report a drag from there to (100,
    // 100).
    EXPECT_EQ(area.OnDragDirectionMultiTouch(true), Vector2(0, 0));
}

namespace {

class Rotation : public CameraWorld {
protected:
    // This hides the fixture's own Make, hence the qualified call inside. It sets the same soft
    // limits on both axes, from -clamp to clamp.
    RotationController* Make(float clamp) {
        auto* r = CameraWorld::Make("Cam")->AddComponent<RotationController>();
        r->clamXMin = r->clamYMin = -clamp;
        r->clamXMax = r->clamYMax = clamp;
        return r;
    }
};

}  // namespace

TEST_F(Rotation, SoftLimitsLeftAtZeroKeepTheViewStill) {
    auto* r = Make(0);
    // A full aim would add 15 degrees a frame, but a band from 0 to 0 leaves no room for it.
    r->Aim({1, 0});
    Frames(30);
    EXPECT_EQ(r->rotationX, 0);
    EXPECT_EQ(r->rotationXtemp, 0);
    EXPECT_TRUE(engine::Quat::Approximately(r->transform()->localRotation(), r->originalRotation, 1e-5f));
}

TEST_F(Rotation, AnglesFollowTheInputSmoothlyWithinTheirBands) {
    auto* r = Make(40);
    r->transform()->SetLocalRotation(engine::Quat::Euler(0, 30, 0));
    // One call to Aim keeps acting on the frames that follow, so the test does not repeat it.
    r->Aim({0.1f, 0});  // 1.5 degrees a frame
    Frames(1);
    // A third of the way to the target each frame.
    EXPECT_FLOAT_EQ(r->rotationXtemp, 1.5f);
    EXPECT_FLOAT_EQ(r->rotationX, 0.5f);
    Frames(100);
    // 100 frames at 1.5 degrees would come to 150, so the target has long been stopped at 40.
    // Added to the 30 degrees the object started with, that gives the 70 checked below.
    EXPECT_EQ(r->rotationX, 40) << "held at the soft limit";
    EXPECT_EQ(r->rotationXtemp, 40);
    // The object turns about its up axis from where it started.
    EXPECT_NEAR(r->transform()->localEulerAngles().y, 70, 1e-3f);

    // Leaving the vertical band snaps to the hard limit on that side.
    r->Aim({0, -0.2f});
    Frames(40);
    EXPECT_EQ(r->rotationY, -60.0f) << "past -40 the angle snaps to the hard limit";
}

TEST_F(Rotation, VerticalAngleLeavingItsBandGoesToTheHardLimit) {
    auto* r = Make(40);
    // The two hard limits differ in size, so the result shows which side was used. The lower one
    // even lies inside the soft band of 40.
    r->minimumY = -25;
    r->maximumY = 50;
    r->Aim({0, 1});  // 15 degrees of target a frame
    Frames(1);
    // The first target is 15 and the angle covers a third of the way, which is 5.
    EXPECT_FLOAT_EQ(r->rotationY, 5);
    Frames(2);
    // The target (45) left the band (40): it snapped to 360, then to the hard 50.
    EXPECT_EQ(r->rotationYtemp, 50);
    // The target drops by 150 in one frame, from 50 to -100, and so jumps right across the band.
    r->Aim({0, -10});
    Frames(1);
    EXPECT_EQ(r->rotationYtemp, -25) << "below the band: -360, clamped to the hard -25";
    EXPECT_LT(r->rotationY, 0) << "the angle itself follows a third of the way";
}

TEST_F(Rotation, StunKicksAndDecaysByATwentiethPerFrame) {
    auto* r = Make(40);
    // One frame runs first, so the controller has started before the kick arrives.
    Frames(1);
    r->Stun(10);
    Frames(1);
    // The decay is applied in the same frame, before the value is used: 10 × 0.95 = 9.5, and then
    // 9.5 × 0.95 = 9.025.
    EXPECT_FLOAT_EQ(r->stunY, 9.5f);
    EXPECT_NEAR(r->transform()->localEulerAngles().x, 360 - 9.5f, 1e-3f) << "a kick about the left axis tips the view up";
    Frames(1);
    EXPECT_FLOAT_EQ(r->stunY, 9.025f);
}

TEST_F(Rotation, NoiseWandersOnlyWhileSwitchedOnAndHoldingBreathRemovesIt) {
    world.random().InitState(3);
    auto* r = Make(40);
    r->Noise = true;
    r->noiseX = r->noiseY = 5;
    Frames(200);
    EXPECT_NE(r->noisedeltaX, 0);
    r->Holdbreath(0);
    // The breath value fades towards the 0 it was given and does not jump there, so it needs these
    // frames to arrive.
    Frames(100);
    EXPECT_NEAR(r->breathHolderVal, 0, 1e-3f);
    r->Noise = false;
    Frames(1);
    // Switching the noise off clears both offsets within one frame, with no fading, so exact zeros
    // are expected.
    EXPECT_EQ(r->noisedeltaX, 0);
    EXPECT_EQ(r->noisedeltaY, 0);
}

TEST_F(TouchLook, DraggingUpOnTheScreenRaisesTheView) {
    engine::GameObject* cam = Make("Cam");
    auto* r = cam->AddComponent<RotationController>();
    r->clamXMin = r->clamYMin = -30;
    r->clamXMax = r->clamYMax = 30;
    auto* in = cam->AddComponent<InputControllerMobile>();
    in->touchAim = TouchScreenVal(TouchPosition::TopLeft, {0, 0, 800, 600});
    // The input component finds the rotation controller on its own object as soon as it is added,
    // before any frame runs. The controller is therefore added first.
    ASSERT_EQ(in->RController.get(), r);
    Touch(1, TouchPhase::Began, {400, 300});
    Frames(1);
    Touch(1, TouchPhase::Moved, {420, 280});  // right and up
    Frames(1);
    // A drag of 20 pixels becomes an aim of 1. Upward drags are negative on the screen, so y
    // changes its sign on the way to the controller.
    EXPECT_FLOAT_EQ(r->mouseDirection.x, 1.0f);
    EXPECT_FLOAT_EQ(r->mouseDirection.y, 1.0f);
    Frames(30);
    EXPECT_GT(r->rotationX, 0);
    EXPECT_GT(r->rotationY, 0);
    EXPECT_EQ(world.Get<engine::Device>().targetFrameRate(), 60);
}
