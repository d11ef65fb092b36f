/*
 * Drives the Input service of a fresh World through its Feed calls and checks what the query
 * methods answer. Fed events wait in Input until world.Frame applies them, so the tests feed, run
 * a frame and then query. Down and up edges and mouse movement last for that one frame, while held
 * states carry on. Virtual axes and buttons are written directly, so their values can be read
 * before a frame has run.
 */
#include "engine/input.h"
#include "engine/log.h"
#include "engine/world.h"

#include <gtest/gtest.h>

using namespace engine;

namespace {

class InputTest : public ::testing::Test {
protected:
    World world;
    // Bound to a service that lives inside world, so world has to stay declared above it: members
    // are initialised in declaration order.
    Input& input = world.Get<Input>();
    void Frame(float dt = 0.02f) { world.Frame(dt); }
};

}  // namespace

TEST_F(InputTest, KeyDownAndUpLastOneFrameEach) {
    input.FeedKey(KeyCode::P, true);
    EXPECT_FALSE(input.GetKey(KeyCode::P)) << "events wait for the next frame";
    Frame();
    EXPECT_TRUE(input.GetKeyDown(KeyCode::P));
    EXPECT_TRUE(input.GetKey(KeyCode::P));
    Frame();
    EXPECT_FALSE(input.GetKeyDown(KeyCode::P));
    EXPECT_TRUE(input.GetKey(KeyCode::P));
    input.FeedKey(KeyCode::P, true);  // a held key repeating is not a new press
    input.FeedKey(KeyCode::P, false);
    // Both events land in this one frame. The key was already down, so the repeated press adds no
    // down edge and only the release shows.
    Frame();
    EXPECT_FALSE(input.GetKeyDown(KeyCode::P));
    EXPECT_TRUE(input.GetKeyUp(KeyCode::P));
    EXPECT_FALSE(input.GetKey(KeyCode::P));
    Frame();
    EXPECT_FALSE(input.GetKeyUp(KeyCode::P));
}

// GetKey gives the state after the last event of the frame, while the two edges are remembered
// separately. A tap shorter than a frame therefore still reaches code that polls GetKeyDown.
TEST_F(InputTest, KeyPressedAndReleasedBetweenFramesShowsBothOnce) {
    input.FeedKey(KeyCode::Escape, true);
    input.FeedKey(KeyCode::Escape, false);
    Frame();
    EXPECT_TRUE(input.GetKeyDown(KeyCode::Escape));
    EXPECT_TRUE(input.GetKeyUp(KeyCode::Escape));
    EXPECT_FALSE(input.GetKey(KeyCode::Escape));
    Frame();
    EXPECT_FALSE(input.GetKeyDown(KeyCode::Escape));
    EXPECT_FALSE(input.GetKeyUp(KeyCode::Escape));
}

TEST_F(InputTest, KeyNamesRoundTrip) {
    // Skips the enumerator with value 0 and stops before Count, so a key added between them is
    // tested without touching this loop.
    for (int i = 1; i < static_cast<int>(KeyCode::Count); ++i) {
        auto key = static_cast<KeyCode>(i);
        EXPECT_EQ(KeyCodeFromName(KeyCodeName(key)), key) << KeyCodeName(key);
    }
    // The lookup ignores the case of "f11"; a name that matches no key gives nullopt.
    EXPECT_EQ(KeyCodeFromName("f11"), KeyCode::F11);
    EXPECT_EQ(KeyCodeFromName("Hyper"), std::nullopt);
}

// GetAxisRaw jumps straight to the target, while GetAxis moves towards it at a fixed rate.
TEST_F(InputTest, HorizontalFollowsArrowsAndWasdWithSmoothing) {
    input.FeedKey(KeyCode::RightArrow, true);
    Frame(0.1f);
    EXPECT_FLOAT_EQ(input.GetAxisRaw("Horizontal"), 1.0f);
    EXPECT_NEAR(input.GetAxis("Horizontal"), 0.3f, 1e-5f);  // 3 units per second
    // Without a limit, five more steps of 0.3 would reach 1.8; the value has to stop at the target
    // of 1.
    for (int i = 0; i < 5; ++i) Frame(0.1f);
    EXPECT_FLOAT_EQ(input.GetAxis("Horizontal"), 1.0f);
    // Reversing snaps through zero instead of gliding back.
    input.FeedKey(KeyCode::RightArrow, false);
    input.FeedKey(KeyCode::A, true);
    // Gliding back would read 1.0 - 0.3 = 0.7 here. The value is first set to 0 and then moves 0.3
    // towards -1, which gives -0.3.
    Frame(0.1f);
    EXPECT_FLOAT_EQ(input.GetAxisRaw("Horizontal"), -1.0f);
    EXPECT_NEAR(input.GetAxis("Horizontal"), -0.3f, 1e-5f);
    input.FeedKey(KeyCode::A, false);
    input.FeedKey(KeyCode::W, true);
    // W feeds only the vertical axis, so with A released the raw horizontal value falls to 0 in
    // the same frame.
    Frame(0.1f);
    EXPECT_FLOAT_EQ(input.GetAxisRaw("Horizontal"), 0.0f);
    EXPECT_FLOAT_EQ(input.GetAxisRaw("Vertical"), 1.0f);
}

TEST_F(InputTest, KeyAxesMoveOnUnscaledTime) {
    // Game time stands still from here on, so the 0.3 below (3 units per second for 0.1 s) can
    // only come from the unscaled frame time.
    world.clock().timeScale = 0;
    input.FeedKey(KeyCode::UpArrow, true);
    Frame(0.1f);
    EXPECT_NEAR(input.GetAxis("Vertical"), 0.3f, 1e-5f);
}

TEST_F(InputTest, VirtualAxisRegisterSetQueryUnregister) {
    // Must exist before the duplicate registration and the unknown reads below, or their messages
    // would not be captured.
    ScopedLogCapture log;
    auto axis = input.CreateVirtualAxis("Steer");
    ASSERT_TRUE(axis);
    EXPECT_TRUE(input.AxisExists("Steer"));
    axis->Update(0.25f);
    EXPECT_FLOAT_EQ(input.GetAxis("Steer"), 0.25f);
    EXPECT_TRUE(input.SetAxis("Steer", -0.5f));
    EXPECT_FLOAT_EQ(input.GetAxisRaw("Steer"), -0.5f);
    EXPECT_EQ(input.CreateVirtualAxis("Steer"), nullptr) << "a name is registered once";
    EXPECT_TRUE(log->Contains("already a virtual axis named Steer"));
    input.UnRegisterVirtualAxis("Steer");
    EXPECT_FALSE(input.AxisExists("Steer"));
    // Setting an unregistered name fails and returns false. Reading one gives 0, and the two reads
    // together leave a single message in the log.
    EXPECT_FALSE(input.SetAxis("Steer", 1));
    EXPECT_FLOAT_EQ(input.GetAxis("Steer"), 0.0f);
    EXPECT_FLOAT_EQ(input.GetAxis("Steer"), 0.0f);
    EXPECT_EQ(log->Count("Input axis 'Steer' is not set up"), 1) << "an unknown name is reported once";
}

TEST_F(InputTest, VirtualAxisWithAStandardNameCombinesWithTheKeys) {
    auto stick = input.CreateVirtualAxis("Horizontal");
    // The value stays until the next Update call, so it still takes part in the second frame
    // below.
    stick->Update(-0.4f);
    Frame();
    EXPECT_FLOAT_EQ(input.GetAxisRaw("Horizontal"), -0.4f);
    input.FeedKey(KeyCode::RightArrow, true);
    // The sources are compared by magnitude and not added: 1.0 beats -0.4, where a sum would have
    // read 0.6.
    Frame();
    EXPECT_FLOAT_EQ(input.GetAxisRaw("Horizontal"), 1.0f) << "the one further from zero wins";
}

TEST_F(InputTest, VirtualButtonPressShowsDownForTheNextFrameOnly) {
    auto jump = input.CreateVirtualButton("Jump");
    // The held state changes at once, but the down edge waits for the next frame, so everything
    // polling during that frame sees the same edge.
    jump->Pressed();
    EXPECT_TRUE(input.GetButton("Jump"));
    EXPECT_FALSE(input.GetButtonDown("Jump"));
    Frame();
    EXPECT_TRUE(input.GetButtonDown("Jump"));
    Frame();
    EXPECT_FALSE(input.GetButtonDown("Jump"));
    EXPECT_TRUE(input.GetButton("Jump"));
    jump->Released();
    Frame();
    EXPECT_TRUE(input.GetButtonUp("Jump"));
    EXPECT_FALSE(input.GetButton("Jump"));
    input.UnRegisterVirtualButton("Jump");
    EXPECT_FALSE(input.ButtonExists("Jump"));
}

// The button is held while either source is held, and its edges come from that combined state. A
// second source pressed, or one of two released, gives no edge, although GetMouseButtonUp still
// reports the mouse on its own.
TEST_F(InputTest, Fire1IsTheLeftMouseButtonOrLeftControl) {
    input.FeedMouseButton(0, true);
    Frame();
    EXPECT_TRUE(input.GetButtonDown("Fire1"));
    EXPECT_TRUE(input.GetMouseButtonDown(0));
    input.FeedKey(KeyCode::LeftControl, true);
    Frame();
    EXPECT_FALSE(input.GetButtonDown("Fire1")) << "already held by the mouse";
    input.FeedMouseButton(0, false);
    Frame();
    EXPECT_TRUE(input.GetMouseButtonUp(0));
    EXPECT_FALSE(input.GetButtonUp("Fire1")) << "still held by control";
    EXPECT_TRUE(input.GetButton("Fire1"));
    input.FeedKey(KeyCode::LeftControl, false);
    Frame();
    EXPECT_TRUE(input.GetButtonUp("Fire1"));
}

TEST_F(InputTest, MouseDeltaDrivesMouseAxes) {
    input.FeedMouseMove({100, 100});
    // This frame uses up the first move, so the next delta is measured from (100, 100).
    Frame();
    input.FeedMouseMove({120, 90});
    input.FeedMouseMove({130, 80});
    // The two moves add up: from (100, 100) to (130, 80) is (30, -20). The mouse axes read a tenth
    // of that, 3.0 and -2.0.
    Frame();
    EXPECT_EQ(input.mousePosition(), Vector2(130, 80));
    EXPECT_EQ(input.mouseDelta(), Vector2(30, -20));
    EXPECT_FLOAT_EQ(input.GetAxis("Mouse X"), 3.0f);
    EXPECT_FLOAT_EQ(input.GetAxis("Mouse Y"), -2.0f);
    Frame();
    EXPECT_FLOAT_EQ(input.GetAxis("Mouse X"), 0.0f);
}

TEST_F(InputTest, TouchGoesThroughItsPhases) {
    input.FeedTouch(3, TouchPhase::Began, {10, 10});
    Frame();
    ASSERT_EQ(input.touchCount(), 1);
    EXPECT_EQ(input.GetTouch(0).fingerId, 3);
    EXPECT_EQ(input.GetTouch(0).phase, TouchPhase::Began);
    // No event arrived for the finger, so its phase changes from Began to Stationary by itself.
    Frame();
    EXPECT_EQ(input.GetTouch(0).phase, TouchPhase::Stationary);
    input.FeedTouch(3, TouchPhase::Moved, {15, 10});
    input.FeedTouch(3, TouchPhase::Moved, {20, 14});
    // Several moves in one frame merge into one, with the delta taken from the last frame's
    // position: (20, 14) - (10, 10) = (10, 4).
    Frame();
    EXPECT_EQ(input.GetTouch(0).phase, TouchPhase::Moved);
    EXPECT_EQ(input.GetTouch(0).deltaPosition, Vector2(10, 4));
    input.FeedTouch(3, TouchPhase::Ended, {20, 14});
    // An ended touch stays in the list for this frame so that its end can be read, and is dropped
    // by the next one.
    Frame();
    ASSERT_EQ(input.touchCount(), 1);
    EXPECT_EQ(input.GetTouch(0).phase, TouchPhase::Ended);
    Frame();
    EXPECT_EQ(input.touchCount(), 0);
}

// A touch has one phase per frame, so an Ended that arrives together with its Began is held back a
// frame. Only that finger is delayed: finger 1, fed after it, still begins on time.
TEST_F(InputTest, TapWithinOneFrameBeginsThenEndsAFrameLater) {
    input.FeedTouch(0, TouchPhase::Began, {5, 5});
    input.FeedTouch(0, TouchPhase::Ended, {5, 5});
    input.FeedTouch(1, TouchPhase::Began, {50, 50});
    Frame();
    ASSERT_EQ(input.touchCount(), 2);
    EXPECT_EQ(input.GetTouch(0).phase, TouchPhase::Began);
    EXPECT_EQ(input.GetTouch(1).phase, TouchPhase::Began);
    Frame();
    EXPECT_EQ(input.GetTouch(0).phase, TouchPhase::Ended);
    EXPECT_EQ(input.GetTouch(1).phase, TouchPhase::Stationary);
}

TEST_F(InputTest, MouseAppearsAsATouchWhileTheLeftButtonIsHeld) {
    input.FeedMouseMove({40, 60});
    input.FeedMouseButton(0, true);
    Frame();
    ASSERT_EQ(input.touchCount(), 1);
    EXPECT_EQ(input.GetTouch(0).fingerId, Input::kMouseFingerId);
    EXPECT_EQ(input.GetTouch(0).position, Vector2(40, 60));
    input.FeedMouseMove({50, 60});
    Frame();
    EXPECT_EQ(input.GetTouch(0).phase, TouchPhase::Moved);
    EXPECT_EQ(input.GetTouch(0).deltaPosition, Vector2(10, 0));
    input.FeedMouseButton(0, false);
    Frame();
    EXPECT_EQ(input.GetTouch(0).phase, TouchPhase::Ended);
    // With this off, the new press makes no touch and the ended one is gone after the frame, while
    // the mouse button queries keep working.
    input.mouseAsTouch = false;
    input.FeedMouseButton(0, true);
    Frame();
    EXPECT_EQ(input.touchCount(), 0);
    EXPECT_TRUE(input.GetMouseButton(0));
}

TEST_F(InputTest, GamepadSticksAndTriggersReadAsNamedAxesFromTheNextFrame) {
    const struct {
        Input::GamepadAxis axis;
        const char* name;
        float fed, read;
    } cases[] = {
        {Input::GamepadAxis::LeftX, "Gamepad LeftX", -0.6f, -0.6f},
        {Input::GamepadAxis::LeftY, "Gamepad LeftY", 0.3f, 0.3f},
        {Input::GamepadAxis::RightX, "Gamepad RightX", 2.0f, 1.0f},  // clamped
        {Input::GamepadAxis::RightY, "Gamepad RightY", -0.25f, -0.25f},
        {Input::GamepadAxis::TriggerLeft, "Gamepad TriggerLeft", 0.5f, 0.5f},
        {Input::GamepadAxis::TriggerRight, "Gamepad TriggerRight", 1.0f, 1.0f},
    };
    for (auto& c : cases) {
        input.FeedGamepadAxis(c.axis, c.fed);
        EXPECT_EQ(input.GetAxisRaw(c.name), 0.0f) << c.name << " waits for the frame";
        Frame();
        EXPECT_FLOAT_EQ(input.GetAxisRaw(c.name), c.read) << c.name;
        // Easing at the key rate of 3 units per second would have reached only 0.06 in this 0.02 s
        // frame.
        EXPECT_FLOAT_EQ(input.GetAxis(c.name), c.read) << c.name << " is not eased";
    }
}
