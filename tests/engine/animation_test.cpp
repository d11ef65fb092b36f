/*
 * Runs an animator through world frames of 0.1 s and checks what it does to the objects below it.
 * The scene is JSON registered as a named source, so its clips and transitions go through the
 * scene loader's field checks. Tests set a trigger, run frames, then read the lever, the knob and
 * the animator's records. The frame that uses a trigger starts its clip at 0, so n frames after a
 * lone SetTrigger the clip stands at (n - 1) * 0.1 s. The last test loads broken clip data and
 * expects a logged message.
 */
#include "engine/animation.h"
#include "engine/log.h"
#include "engine/scene.h"
#include "engine/transform.h"
#include "engine/world.h"

#include <gtest/gtest.h>

using namespace engine;

namespace {

// A handle with a lever child, as the trams have: "Open" pulls the lever back
// over 0.5 s, "Close" pushes it home and then slides the knob out.
const char* kHandleScene = R"({"objects": [{
    "name": "Handle",
    "children": [{"name": "Lever", "children": [{"name": "Knob"}]}],
    "components": [{"type": "Animator", "fields": {
        "clips": [
            {"name": "HandleOpen", "keys": [{"path": "Lever", "euler": [-40, 0, 0], "duration": 0.5}]},
            {"name": "HandleClose", "keys": [
                {"path": "Lever", "euler": [0, 0, 0], "duration": 0.5},
                {"path": "Lever/Knob", "position": [0, 0.2, 0], "time": 0.5, "duration": 0.2}]}],
        "transitions": [{"trigger": "Open", "clip": "HandleOpen"}, {"trigger": "Close", "clip": "HandleClose"}]}}]
}]})";

class AnimatorTest : public ::testing::Test {
public:
    void SetUp() override {
        world.scenes().RegisterSource("Handle", [](std::string*) { return nlohmann::json::parse(kHandleScene); });
        ASSERT_TRUE(world.scenes().LoadSceneNow("Handle"));
        handle = world.Find("Handle");
        animator = handle->GetComponent<Animator>();
        lever = handle->transform()->Find("Lever");
        knob = handle->transform()->Find("Lever/Knob");
        // A fatal failure in SetUp keeps the test body from running, so the tests use these
        // pointers unchecked.
        ASSERT_TRUE(animator && lever && knob);
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) world.Frame(0.1f);
    }
    // Measured as a signed difference from 0, so a lever pulled back by 40 degrees reads -40 and
    // not 320.
    float LeverAngle() const { return Scalar::DeltaAngle(0.0f, lever->localEulerAngles().x); }

    World world;
    GameObject* handle = nullptr;
    Animator* animator = nullptr;
    Transform* lever = nullptr;
    Transform* knob = nullptr;
};

}  // namespace

TEST_F(AnimatorTest, ATriggerPlaysItsClipAndIsRecorded) {
    EXPECT_FALSE(animator->isPlaying());
    animator->SetTrigger("Open");
    EXPECT_TRUE(animator->IsTriggerSet("Open"));
    Frames(1);  // the trigger is used; the clip starts at 0
    EXPECT_FALSE(animator->IsTriggerSet("Open"));
    EXPECT_EQ(animator->currentClip(), "HandleOpen");
    EXPECT_TRUE(animator->isPlaying());
    Frames(2);
    // The clip is at 0.2 s of 0.5 s and moves linearly: -40 * 0.4 = -16.
    EXPECT_NEAR(LeverAngle(), -16.0f, 0.05f);
    Frames(3);
    EXPECT_NEAR(LeverAngle(), -40.0f, 1e-3f);
    EXPECT_FALSE(animator->isPlaying());
    EXPECT_EQ(animator->firedTriggers(), std::vector<std::string>{"Open"});
    EXPECT_EQ(animator->playedClips(), std::vector<std::string>{"HandleOpen"});
}

TEST_F(AnimatorTest, KeysStartAtTheirTimeFromWhereTheObjectIs) {
    animator->SetTrigger("Open");
    Frames(3);
    animator->SetTrigger("Close");  // interrupts: the lever comes back from where it is
    Frames(1);                      // the opening moves once more (0.3 s in), then the closing takes over
    EXPECT_EQ(animator->currentClip(), "HandleClose");
    EXPECT_NEAR(LeverAngle(), -24.0f, 0.05f);
    Frames(3);
    // At 0.3 s of a 0.5 s key 0.4 of the way is left, counted from the -24 degrees where the key
    // began: -9.6.
    EXPECT_NEAR(LeverAngle(), -24.0f * 0.4f, 0.05f);
    Frames(2);
    EXPECT_NEAR(LeverAngle(), 0.0f, 1e-3f);
    EXPECT_EQ(knob->localPosition(), Vector3(0, 0, 0)) << "the knob's key waits for 0.5 s";
    EXPECT_TRUE(animator->isPlaying());
    // At 0.6 s the knob's key, started at 0.5 s, is halfway through its 0.2 s; the clip plays on
    // until that key ends at 0.7 s.
    Frames(1);
    EXPECT_NEAR(knob->localPosition().y, 0.1f, 1e-4f);
    Frames(1);
    EXPECT_NEAR(knob->localPosition().y, 0.2f, 1e-5f);
    EXPECT_FALSE(animator->isPlaying());
}

TEST_F(AnimatorTest, TriggersWaitForAnActiveAnimatorAndCanBeReset) {
    handle->SetActive(false);
    animator->SetTrigger("Open");
    // An inactive animator neither uses nor drops the trigger, so the first frame after activation
    // starts the clip.
    Frames(3);
    EXPECT_TRUE(animator->playedClips().empty());
    handle->SetActive(true);
    Frames(1);
    EXPECT_EQ(animator->currentClip(), "HandleOpen");

    animator->SetTrigger("Close");
    animator->ResetTrigger("Close");
    animator->SetTrigger("Wave");  // no transition uses it: it stays set
    Frames(10);
    EXPECT_EQ(animator->playedClips(), std::vector<std::string>{"HandleOpen"});
    EXPECT_TRUE(animator->IsTriggerSet("Wave"));
    // Triggers are recorded when set, not when used: Close is listed although it was reset before
    // a frame could use it.
    EXPECT_EQ(animator->firedTriggers(), (std::vector<std::string>{"Open", "Close", "Wave"}));
}

TEST_F(AnimatorTest, OneTriggerIsUsedPerFrame) {
    animator->SetTrigger("Open");
    animator->SetTrigger("Close");
    // Open comes first both in the calls and in the scene's transitions; Close stays set and is
    // used one frame later.
    Frames(1);
    EXPECT_EQ(animator->currentClip(), "HandleOpen");
    Frames(1);
    EXPECT_EQ(animator->currentClip(), "HandleClose");
    animator->SetBool("busy", true);
    animator->SetInteger("gear", 3);
    EXPECT_TRUE(animator->GetBool("busy"));
    EXPECT_FALSE(animator->GetBool("other"));
    EXPECT_EQ(animator->GetInteger("gear"), 3);
}

TEST(AnimatorSceneTest, BadClipDataIsReportedWithTheField) {
    struct Case {
        const char* fields;
        const char* message;
    };
    const Case cases[] = {
        {R"({"clips": [{"keys": []}]})", "missing \"name\""},
        {R"({"clips": [{"name": "A", "keys": [{"path": "x", "duration": -1}]}]})", "\"duration\""},
        {R"({"clips": [{"name": "A", "keys": [{"rotation": [0, 0, 0]}]}]})", "unknown key field \"rotation\""},
        {R"({"transitions": [{"trigger": "Open"}]})", "missing \"clip\""},
    };
    for (const Case& c : cases) {
        World world;
        ScopedLogCapture log;
        // The text appended after the fields closes the component, the components list, the
        // object, the objects list and the document, in that order.
        std::string doc = std::string(R"({"objects": [{"name": "H", "components": [{"type": "Animator", "fields": )") +
                          c.fields + "}]}]}";
        // The lambda holds its own copy of the text, because the world is declared before doc and
        // so outlives it.
        world.scenes().RegisterSource("Bad", [doc](std::string*) { return nlohmann::json::parse(doc); });
        EXPECT_FALSE(world.scenes().LoadSceneNow("Bad")) << c.fields;
        EXPECT_TRUE(log->Contains(c.message)) << c.fields;
    }
}
