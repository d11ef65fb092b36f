/*
 * Checks when a World calls its behaviours and services while Frame advances time: callback order,
 * physics steps, delayed calls, sequences, cloning and destruction. Recorder writes each callback
 * as "label.Callback" through the journal pointer, which the LifecycleTest fixture aims at its own
 * log for the length of a test. The tests usually clear the log, change something, run frames and
 * compare the whole list, so order counts as well as presence. Timed keeps its own event list for
 * delayed calls and sequences.
 */
#include "engine/log.h"
#include "engine/scene.h"
#include "engine/sequence.h"
#include "engine/serialize.h"
#include "engine/time.h"
#include "engine/transform.h"
#include "engine/world.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

using namespace engine;

namespace {

// Null outside a running test, and Note then writes nothing. The fixture's log is destroyed before
// its world, so a callback during the world's destruction must not find this pointer still set.
std::vector<std::string>* journal = nullptr;

class Recorder : public Behaviour {
public:
    std::string label = "?";
    void Note(const std::string& what) {
        if (journal) journal->push_back(label + "." + what);
    }
    void Awake() override { Note("Awake"); }
    void OnEnable() override { Note("OnEnable"); }
    void Start() override { Note("Start"); }
    void Update() override { Note("Update"); }
    void LateUpdate() override { Note("LateUpdate"); }
    void FixedUpdate() override { Note("FixedUpdate"); }
    void OnDisable() override { Note("OnDisable"); }
    void OnDestroy() override { Note("OnDestroy"); }
};

// Makes label a registered field, which Instantiate copies. Without it the clone test would see
// "?" in place of "orig" and "child".
const auto recorderRegistration = RegisterComponent<Recorder>("TestRecorder").Field("label", &Recorder::label);

class LifecycleTest : public ::testing::Test {
public:
    void SetUp() override { journal = &log; }
    void TearDown() override { journal = nullptr; }
    // On an active object Awake and OnEnable run inside AddComponent, before the label is set.
    // Under an inactive parent they wait, and so are logged with the real label.
    Recorder* Make(const std::string& label, Transform* parent = nullptr, bool enabled = true) {
        GameObject* g = world.CreateGameObject(label, parent);
        auto* r = g->AddComponent<Recorder>();
        r->label = label;
        r->SetEnabled(enabled);
        return r;
    }
    World world;
    std::vector<std::string> log;
};

}  // namespace

TEST_F(LifecycleTest, FirstFrameRunsStartBeforeFixedUpdateAndUpdate) {
    Make("a");
    // Awake/OnEnable ran inside AddComponent, with the label still "?".
    EXPECT_EQ(log, (std::vector<std::string>{"?.Awake", "?.OnEnable"}));
    log.clear();
    // 0.02 s is exactly one physics step, hence the single FixedUpdate between Start and Update.
    world.Frame(0.02f);
    EXPECT_EQ(log, (std::vector<std::string>{"a.Start", "a.FixedUpdate", "a.Update", "a.LateUpdate"}));
}

TEST_F(LifecycleTest, DisabledComponentAwakesButNeitherEnablesNorStarts) {
    GameObject* g = world.CreateGameObject("g");
    // Built and configured before it is attached, so that Awake already sees the label and the
    // disabled state. Ownership passes to the object in AddComponent; r is only borrowed after
    // that.
    auto* r = std::make_unique<Recorder>().release();
    r->label = "d";
    r->SetEnabled(false);
    g->AddComponent(std::unique_ptr<Component>(r));
    world.Frame(0.02f);
    EXPECT_EQ(log, (std::vector<std::string>{"d.Awake"}));
    log.clear();
    r->SetEnabled(true);
    // The frame before used up a whole physics step, so these 0.01 s are half a step and no
    // FixedUpdate is expected.
    world.Frame(0.01f);
    EXPECT_EQ(log, (std::vector<std::string>{"d.OnEnable", "d.Start", "d.Update", "d.LateUpdate"}));
}

TEST_F(LifecycleTest, InactiveObjectWaitsForActivationToAwake) {
    GameObject* parent = world.CreateGameObject("p");
    parent->SetActive(false);
    Make("c", parent->transform());
    world.Frame(0.01f);
    EXPECT_TRUE(log.empty());
    // The waiting callbacks run inside SetActive itself, without a frame, and so does OnDisable
    // further down.
    parent->SetActive(true);
    EXPECT_EQ(log, (std::vector<std::string>{"c.Awake", "c.OnEnable"}));
    log.clear();
    parent->SetActive(false);
    EXPECT_EQ(log, (std::vector<std::string>{"c.OnDisable"}));
    log.clear();
    world.Frame(0.01f);
    EXPECT_TRUE(log.empty()) << "an inactive object gets no Start or Update";
}

// Waiting behaviours are skipped while nothing changes; each kind of change
// must still bring its Start on the next frame, however long it waited.
TEST_F(LifecycleTest, BehaviourWaitingManyFramesStartsAfterEachKindOfChange) {
    struct Case {
        const char* what;
        // wait puts the behaviour in a state where it cannot start, and release ends that state by
        // one kind of change.
        std::function<void(GameObject& holder, Recorder& r)> wait, release;
    };
    const std::vector<Case> cases{
        {"parent switched on", [](GameObject& h, Recorder&) { h.SetActive(false); },
         [](GameObject& h, Recorder&) { h.SetActive(true); }},
        {"component enabled", [](GameObject&, Recorder& r) { r.SetEnabled(false); },
         [](GameObject&, Recorder& r) { r.SetEnabled(true); }},
        {"moved under an active parent", [](GameObject& h, Recorder&) { h.SetActive(false); },
         [this](GameObject&, Recorder& r) { r.transform()->SetParent(world.CreateGameObject("open")->transform()); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GameObject* holder = world.CreateGameObject("holder");
        // The holder is still active here, so Awake and OnEnable have already run when wait is
        // called. Only Start is outstanding, which is what the search below looks for.
        Recorder* r = Make("w", holder->transform());
        c.wait(*holder, *r);
        for (int i = 0; i < 5; ++i) world.Frame(0.01f);
        log.clear();
        c.release(*holder, *r);
        world.Frame(0.01f);
        EXPECT_NE(std::find(log.begin(), log.end(), "w.Start"), log.end());
        // Takes the recorder along in the first two cases. In the third it has moved to another
        // parent and outlives the holder.
        world.DestroyImmediate(holder);
    }
}

TEST_F(LifecycleTest, ComponentAddedDuringAFrameStartsNextFrame) {
    class Spawner : public Behaviour {
    public:
        LifecycleTest* test;
        void Update() override {
            // The new object gets Awake and OnEnable at once, in the middle of the Update pass,
            // but no Start, Update or LateUpdate until the next frame. The flag limits this to one
            // spawn.
            if (!done) test->Make("late");
            done = true;
        }
        bool done = false;
    };
    auto* s = world.CreateGameObject("s")->AddComponent<Spawner>();
    // Update follows this pointer, which has no initial value, so it must be set before the first
    // frame.
    s->test = this;
    world.Frame(0.01f);
    EXPECT_EQ(log, (std::vector<std::string>{"?.Awake", "?.OnEnable"}));
    log.clear();
    world.Frame(0.01f);  // the second 0.01 s completes a physics step
    EXPECT_EQ(log, (std::vector<std::string>{"late.Start", "late.FixedUpdate", "late.Update", "late.LateUpdate"}));
}

TEST_F(LifecycleTest, DestroyDuringFrameTakesEffectAtTheEndWithChildren) {
    Recorder* p = Make("p");
    Make("c", p->transform());
    // Gets Start out of the way and leaves half a physics step over, which the next frame
    // completes. That is why FixedUpdate appears in the expected list.
    world.Frame(0.01f);
    log.clear();
    Ref<GameObject> ref(p->gameObject());
    class Killer : public Behaviour {
    public:
        GameObject* target;
        // Only queues the object. Parent and child still get their LateUpdate in this frame; then
        // the whole hierarchy is disabled, parent first, before any of it receives OnDestroy.
        void Update() override { Destroy(target); }
    };
    world.CreateGameObject("k")->AddComponent<Killer>()->target = p->gameObject();
    world.Frame(0.01f);
    EXPECT_EQ(log, (std::vector<std::string>{"p.FixedUpdate", "c.FixedUpdate", "p.Update", "c.Update", "p.LateUpdate", "c.LateUpdate", "p.OnDisable",
                                             "c.OnDisable", "p.OnDestroy", "c.OnDestroy"}));
    // The Ref turns false once its object is gone, where a plain pointer would dangle.
    EXPECT_FALSE(ref);
    EXPECT_EQ(world.Find("c"), nullptr);
}

TEST_F(LifecycleTest, FixedStepsFollowScaledTimeAndStopAtScaleZero) {
    Make("a");
    world.Frame(0.05f);  // 2.5 steps: two now, the half carries over
    EXPECT_EQ(world.physicsStepCount(), 2);
    // 0.01 s left over plus 0.01 s new make the third step of 0.02 s.
    world.Frame(0.01f);
    EXPECT_EQ(world.physicsStepCount(), 3);
    world.clock().timeScale = 0.0f;
    // These ten frames add 0.5 s of unscaled time and no game time: 0.05 + 0.01 + 0.5 = 0.56
    // against 0.06. The frame count still grows, from 2 to 12.
    for (int i = 0; i < 10; ++i) world.Frame(0.05f);
    EXPECT_EQ(world.physicsStepCount(), 3);
    EXPECT_EQ(world.clock().frameCount, 12);
    EXPECT_NEAR(world.clock().unscaledTime, 0.56, 1e-6);
    EXPECT_NEAR(world.clock().time, 0.06, 1e-6);
}

namespace {
class Timed : public Behaviour {
public:
    std::vector<std::string> events;
    void Ping() { events.push_back("ping@" + std::to_string(Time::time())); }
    void Tick() { events.push_back("tick"); }
    // Each wait is followed by an event, so the list shows how far the sequence has got. Wait
    // counts game time, WaitRealtime counts unscaled time, and NextFrame gives up control for one
    // frame.
    Sequence Run() {
        co_await Wait(1.0f);
        events.push_back("waited");
        co_await WaitRealtime(0.5f);
        events.push_back("real");
        co_await NextFrame();
        events.push_back("frame");
    }
};
}  // namespace

TEST_F(LifecycleTest, InvocationsAndWaitsHoldAtTimeScaleZero) {
    auto* t = world.CreateGameObject("t")->AddComponent<Timed>();
    t->Invoke(&Timed::Ping, 0.5f);
    t->StartSequence(t->Run());
    world.clock().timeScale = 0.0f;
    // Ten seconds of unscaled time pass, yet neither the call due after 0.5 s nor the one-second
    // wait moves on.
    for (int i = 0; i < 100; ++i) world.Frame(0.1f);
    EXPECT_TRUE(t->events.empty());
    EXPECT_TRUE(t->IsInvoking(&Timed::Ping));
    world.clock().timeScale = 1.0f;
    // 0.6 s of game time, one frame more than the 0.5 s delay, so that rounding in the summed
    // steps cannot decide the result.
    for (int i = 0; i < 6; ++i) world.Frame(0.1f);
    ASSERT_GE(t->events.size(), 1u);
    EXPECT_EQ(t->events[0].substr(0, 4), "ping");
    // Game time is now 1.1 s, past the one-second wait, but the 0.5 s real-time wait that follows
    // is still running.
    for (int i = 0; i < 5; ++i) world.Frame(0.1f);
    EXPECT_EQ(t->events.size(), 2u);  // "waited"
    world.clock().timeScale = 0.0f;   // the real-time wait goes on
    // 0.6 s of real time covers the rest of that wait and the extra frame NextFrame asks for.
    for (int i = 0; i < 6; ++i) world.Frame(0.1f);
    // The first event contains a time that varies with rounding, so it is compared with itself and
    // only its prefix was checked above.
    EXPECT_EQ(t->events, (std::vector<std::string>{t->events[0], "waited", "real", "frame"}));
}

TEST_F(LifecycleTest, RepeatingInvokeAndCancel) {
    auto* t = world.CreateGameObject("t")->AddComponent<Timed>();
    // The first call comes after 0.1 s and the others 0.2 s apart. The sixth would be due at 1.1
    // s, after the cancel.
    t->InvokeRepeating(&Timed::Tick, 0.1f, 0.2f);
    for (int i = 0; i < 10; ++i) world.Frame(0.1f);  // 1.0 s: at 0.1, 0.3, 0.5, 0.7, 0.9
    EXPECT_EQ(t->events.size(), 5u);
    t->CancelInvoke(&Timed::Tick);
    for (int i = 0; i < 10; ++i) world.Frame(0.1f);
    EXPECT_EQ(t->events.size(), 5u);
}

TEST_F(LifecycleTest, SequenceStopsWhenObjectDeactivatedButNotWhenDisabled) {
    auto* t = world.CreateGameObject("t")->AddComponent<Timed>();
    t->StartSequence(t->Run());
    t->SetEnabled(false);
    // 1.1 s finish the one-second wait although the component is disabled, and leave the real-time
    // wait unfinished.
    for (int i = 0; i < 11; ++i) world.Frame(0.1f);
    EXPECT_EQ(t->events, (std::vector<std::string>{"waited"}));
    // Deactivating the object drops the sequence for good. Reactivating does not resume it, or the
    // two seconds below would add "real" and "frame".
    t->gameObject()->SetActive(false);
    t->gameObject()->SetActive(true);
    for (int i = 0; i < 20; ++i) world.Frame(0.1f);
    EXPECT_EQ(t->events, (std::vector<std::string>{"waited"}));
}

TEST_F(LifecycleTest, InstantiateCopiesRegisteredFieldsAndRunsAwake) {
    Recorder* r = Make("orig");
    Make("child", r->transform());
    r->transform()->SetLocalPosition({1, 2, 3});
    log.clear();
    // The logged names show that the fields are copied before Awake runs. Each object gets Awake
    // and OnEnable together, the parent before its child.
    GameObject* copy = world.Instantiate(*r->gameObject());
    EXPECT_EQ(log, (std::vector<std::string>{"orig.Awake", "orig.OnEnable", "child.Awake", "child.OnEnable"}));
    EXPECT_EQ(copy->transform()->childCount(), 1);
    EXPECT_EQ(copy->transform()->position(), Vector3(1, 2, 3));
    EXPECT_NE(copy->GetComponent<Recorder>(), r);
}

TEST_F(LifecycleTest, DestroyedThenFreedAtOnceInTheSameFrameIsSafe) {
    Recorder* r = Make("gone");
    Recorder* child = Make("child", r->transform());
    world.Frame(0.01f);
    world.Destroy(child);             // queued for the end of the frame
    world.DestroyImmediate(r->gameObject());  // frees the child's component with it
    // Cleared only now, so that callbacks from the immediate destruction do not count. The next
    // frame has to pass over the queued entry, whose component no longer exists.
    log.clear();
    world.Frame(0.01f);
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(world.Find("child"), nullptr);
}

namespace {

// Each kind adds the next one from its BeginFrame, enough of them to move the
// service list while the frame walks it.
template <int N>
struct ChainService : Service {
    std::vector<std::string>* seen = nullptr;
    void BeginFrame(World& world) override {
        if (seen) seen->push_back("begin" + std::to_string(N));
        // Ends the template recursion at 12. The lookup below keeps each kind from being added
        // again on every later frame.
        if constexpr (N < 12) {
            if (!world.FindService<ChainService<N + 1>>()) world.AddService<ChainService<N + 1>>().seen = seen;
        }
    }
};

}  // namespace

TEST_F(LifecycleTest, AServiceAddedWhileTheHooksRunJoinsAtTheNextHook) {
    std::vector<std::string> seen;
    world.AddService<ChainService<0>>().seen = &seen;
    world.Frame(0.1f);
    // Service 1 was added during this frame's BeginFrame pass but is not called in it.
    EXPECT_EQ(seen, std::vector<std::string>{"begin0"});
    world.Frame(0.1f);
    EXPECT_EQ(seen, (std::vector<std::string>{"begin0", "begin0", "begin1"}));
    // One service joins per frame, so number 12 first runs in frame 13. With 14 frames in all it
    // is called twice, and last in the final frame.
    for (int i = 0; i < 12; ++i) world.Frame(0.1f);
    EXPECT_EQ(seen.back(), "begin12");
    EXPECT_EQ(std::count(seen.begin(), seen.end(), "begin12"), 2);
}
