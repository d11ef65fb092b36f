/*
 * Runs tweens frame by frame in a World and compares the poses they write with curves computed
 * here. The easing functions are first checked on their own against the table of closed forms, and
 * MoveTo is then driven with the same table. The later tests cover delays, the two clocks,
 * callbacks, bad parameters and what ends or replaces a tween. Tweens advance only when the world
 * runs a frame, so each expected value follows from the number of frames and their length.
 */
#include "engine/log.h"
#include "engine/time.h"
#include "engine/transform.h"
#include "engine/tween.h"
#include "engine/world.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace engine;

namespace {

constexpr double kPi = 3.14159265358979323846;

// Textbook forms of the easing curves as fractions of the way at t in 0..1,
// written independently of the engine's (start, change) forms.
struct EaseCase {
    const char* name;
    // Gives 0 at the start and 1 at the end; in between, the back, elastic and spring curves may
    // leave that range.
    double (*fraction)(double t);
};

// Four parabolas, each shifted so that its lowest point lies at u = 0 with height top. As n is d
// squared, the first one reaches exactly 1 at t = 1/d. For t = 0.5 the second applies: u = 0.5 -
// 1.5/2.75 = -0.04545, and 7.5625 * u * u + 0.75 = 0.765625.
double OutBounce(double t) {
    const double n = 7.5625, d = 2.75;
    auto arc = [n](double u, double top) { return n * u * u + top; };
    if (t < 1 / d) return arc(t, 0);
    if (t < 2 / d) return arc(t - 1.5 / d, 0.75);
    if (t < 2.5 / d) return arc(t - 2.25 / d, 0.9375);
    return arc(t - 2.625 / d, 0.984375);
}

// The names are the strings the parser takes. The exponential curves pin one end by an exact
// comparison, because the power never reaches it: 1 - 2^-10 is about 0.99902, not 1.
const EaseCase kEaseCases[] = {
    {"linear", [](double t) { return t; }},
    {"easeInQuad", [](double t) { return t * t; }},
    {"easeOutQuad", [](double t) { return 1 - (1 - t) * (1 - t); }},
    {"easeInOutQuad", [](double t) { return t < 0.5 ? 2 * t * t : 1 - std::pow(-2 * t + 2, 2) / 2; }},
    {"easeInCubic", [](double t) { return t * t * t; }},
    {"easeOutCubic", [](double t) { return 1 - std::pow(1 - t, 3); }},
    {"easeInOutCubic", [](double t) { return t < 0.5 ? 4 * t * t * t : 1 - std::pow(-2 * t + 2, 3) / 2; }},
    {"easeOutQuart", [](double t) { return 1 - std::pow(1 - t, 4); }},
    {"easeInOutQuint", [](double t) { return t < 0.5 ? 16 * std::pow(t, 5) : 1 - std::pow(-2 * t + 2, 5) / 2; }},
    {"easeInSine", [](double t) { return 1 - std::cos(t * kPi / 2); }},
    {"easeInOutSine", [](double t) { return -(std::cos(kPi * t) - 1) / 2; }},
    {"easeOutExpo", [](double t) { return t == 1 ? 1 : 1 - std::pow(2, -10 * t); }},
    {"easeInExpo", [](double t) { return t == 0 ? 0 : std::pow(2, 10 * t - 10); }},
    {"easeOutCirc", [](double t) { return std::sqrt(1 - std::pow(t - 1, 2)); }},
    {"easeInBack", [](double t) { return 2.70158 * t * t * t - 1.70158 * t * t; }},
    {"easeOutBack", [](double t) { return 1 + 2.70158 * std::pow(t - 1, 3) + 1.70158 * std::pow(t - 1, 2); }},
    {"easeOutElastic",
     [](double t) {
         // The end is pinned because the wave has not died out there: at t = 1 it would still add
         // 2^-10 * sin(1110 degrees), about 0.0005.
         return t == 0 ? 0 : t == 1 ? 1 : std::pow(2, -10 * t) * std::sin((t * 10 - 0.75) * (2 * kPi / 3)) + 1;
     }},
    {"easeOutBounce", OutBounce},
    {"easeInBounce", [](double t) { return 1 - OutBounce(1 - t); }},
    {"spring",
     [](double t) {
         // The factor pow(1 - t, 2.2) fades the swing out, so at t = 1 only t * 1 is left and the
         // curve ends on 1.
         return (std::sin(t * kPi * (0.2 + 2.5 * t * t * t)) * std::pow(1 - t, 2.2) + t) * (1 + 1.2 * (1 - t));
     }},
};

// The expectation does not stop the test, so type is preset to linear to have a defined value even
// if the name is not recognised.
EaseType Parsed(const char* name) {
    EaseType type = EaseType::linear;
    EXPECT_TRUE(ParseEaseType(name, type)) << name;
    return type;
}

// Each TEST_F gets a new fixture and with it a new world, so no tweens are carried over from one
// test to the next.
class TweenTest : public ::testing::Test {
public:
    // The position is local: for an object with a parent it is an offset from that parent.
    GameObject* Make(const std::string& name, Vector3 position = {0, 0, 0}, Transform* parent = nullptr) {
        GameObject* g = world.CreateGameObject(name, parent);
        g->transform()->SetLocalPosition(position);
        return g;
    }
    // Runs frames of `dt` until the scaled clock reaches `time`.
    void RunUntil(double time, float dt = 0.1f) {
        // The 1e-6 keeps a rounding error in the summed frame times from costing an extra frame.
        // The guard ends the loop if the scaled clock stands still, as it does at time scale 0.
        for (int guard = 0; guard < 100000 && world.clock().time + 1e-6 < time; ++guard) world.Frame(dt);
    }
    World world;
};

}  // namespace

TEST(EaseTest, MatchesTheClosedFormCurves) {
    for (const EaseCase& c : kEaseCases) {
        EaseType type = Parsed(c.name);
        for (double t : {0.0, 0.1, 0.25, 0.4, 0.5, 0.6, 0.75, 0.9, 1.0}) {
            // The range runs from -3 to 5, a change of 8, so a form that confuses the end value
            // with the change shows up. Linear at 0.5 must give 1.
            double expected = -3.0 + 8.0 * c.fraction(t);
            EXPECT_NEAR(Ease(type, -3.0f, 5.0f, static_cast<float>(t)), expected, 2e-4) << c.name << " at " << t;
        }
    }
}

TEST(EaseTest, EveryNamedEaseRunsFromStartToEnd) {
    const char* names[] = {"linear", "easeInQuad", "easeOutQuad", "easeInOutQuad", "easeInCubic", "easeOutCubic",
                           "easeInOutCubic", "easeInQuart", "easeOutQuart", "easeInOutQuart", "easeInQuint",
                           "easeOutQuint", "easeInOutQuint", "easeInSine", "easeOutSine", "easeInOutSine",
                           "easeInExpo", "easeOutExpo", "easeInOutExpo", "easeInCirc", "easeOutCirc", "easeInOutCirc",
                           "easeInBack", "easeOutBack", "easeInOutBack", "easeInElastic", "easeOutElastic",
                           "easeInOutElastic", "easeInBounce", "easeOutBounce", "easeInOutBounce", "spring"};
    for (const char* name : names) {
        EaseType type = Parsed(name);
        EXPECT_EQ(EaseTypeName(type), name);
        EXPECT_NEAR(Ease(type, 2.0f, 7.0f, 0.0f), 2.0f, 1e-5) << name;
        EXPECT_NEAR(Ease(type, 2.0f, 7.0f, 1.0f), 7.0f, 1e-5) << name;
        // Symmetric in-out curves pass the midpoint halfway.
        if (std::string_view(name).starts_with("easeInOut")) {
            // Halfway between 2 and 7 is 4.5.
            EXPECT_NEAR(Ease(type, 2.0f, 7.0f, 0.5f), 4.5f, 1e-4) << name;
        }
    }
    // Out of range times are clamped.
    EXPECT_FLOAT_EQ(Ease(EaseType::easeInQuad, 0.0f, 4.0f, 2.0f), 4.0f);
    EXPECT_FLOAT_EQ(Ease(EaseType::easeInQuad, 0.0f, 4.0f, -1.0f), 0.0f);
    // Punch kicks towards the end and comes back to the start.
    EXPECT_GT(Ease(EaseType::punch, 0.0f, 1.0f, 0.05f), 0.1f);
    // At its end punch returns the start value 3, not the end value 9, which is why it is not
    // among the names looped over above.
    EXPECT_FLOAT_EQ(Ease(EaseType::punch, 3.0f, 9.0f, 1.0f), 3.0f);
    EaseType type;
    // Names are matched without regard to case.
    EXPECT_TRUE(ParseEaseType("EASEOUTEXPO", type));
    EXPECT_EQ(type, EaseType::easeOutExpo);
    EXPECT_FALSE(ParseEaseType("easeOutFoo", type));
}

TEST_F(TweenTest, MoveToFollowsTheEaseOverTime) {
    for (const EaseCase& c : kEaseCases) {
        World w;
        GameObject* g = w.CreateGameObject(c.name);
        g->transform()->SetPosition({4, 1, -2});
        // The parameter list takes integers, floats and strings side by side; y is left out on
        // purpose to see that it stays at 1.
        Tween::MoveTo(g, {{"x", 14}, {"z", 2.0f}, {"time", 2.0f}, {"easetype", c.name}});
        for (int frame = 1; frame <= 20; ++frame) {
            w.Frame(0.1f);
            // Twenty frames of 0.1 s make up the 2 s. At frame 10 the fraction is taken at 0.5, so
            // the linear case expects x = 4 + 10 * 0.5 = 9.
            double f = c.fraction(std::min(1.0, frame * 0.1 / 2.0));
            Vector3 p = g->transform()->position();
            ASSERT_NEAR(p.x, 4 + 10 * f, 2e-3) << c.name << " frame " << frame;
            ASSERT_NEAR(p.z, -2 + 4 * f, 2e-3) << c.name << " frame " << frame;
            ASSERT_FLOAT_EQ(p.y, 1.0f) << "a missing axis keeps its value";
        }
        // Exact equality, unlike the checks on the way: the last step must leave the target
        // itself, not a rounded value of the curve.
        EXPECT_EQ(g->transform()->position(), Vector3(14, 1, 2)) << c.name << " ends exactly on the target";
        EXPECT_EQ(Tween::Count(g), 0);
    }
}

TEST_F(TweenTest, MoveFromJumpsAtOnceWaitsOutTheDelayAndComesBack) {
    GameObject* g = Make("button", {1, 2, 3});
    Tween::MoveFrom(g, {{"x", 500}, {"time", 1.0f}, {"delay", 0.5f}, {"easetype", "linear"}});
    // The given x is where the tween starts, and the pose held before the call becomes its target.
    EXPECT_EQ(g->transform()->position(), Vector3(500, 2, 3)) << "placed before any frame";
    RunUntil(0.5);
    EXPECT_FLOAT_EQ(g->transform()->position().x, 500.0f) << "held during the delay";
    RunUntil(1.0);
    // Half of the 1 s has passed since the delay ended: 500 - 499 * 0.5 = 250.5.
    EXPECT_NEAR(g->transform()->position().x, 250.5f, 1e-2);
    RunUntil(1.5);
    EXPECT_EQ(g->transform()->position(), Vector3(1, 2, 3));
    EXPECT_EQ(Tween::Count(g), 0);
}

TEST_F(TweenTest, ScaleFromGrowsFromZeroAfterItsDelay) {
    GameObject* g = Make("close");
    Tween::ScaleFrom(g, {{"x", 0}, {"y", 0}, {"time", 0.5f}, {"delay", 2.5f}, {"easetype", "spring"}});
    // The z scale was not given and stays 1.
    EXPECT_EQ(g->transform()->localScale(), Vector3(0, 0, 1));
    RunUntil(2.4);
    EXPECT_EQ(g->transform()->localScale(), Vector3(0, 0, 1));
    RunUntil(2.7);
    // The delay ended at 2.5, so at 2.7 the tween is 0.2 / 0.5 = 0.4 of the way through.
    EXPECT_NEAR(g->transform()->localScale().x, Ease(EaseType::spring, 0, 1, 0.4f), 1e-4);
    RunUntil(3.0);
    EXPECT_EQ(g->transform()->localScale(), Vector3(1, 1, 1));
}

TEST_F(TweenTest, ZeroTimeScaleHoldsScaledTweensButNotUnscaledOnes) {
    GameObject* scaled = Make("scaled");
    GameObject* unscaled = Make("unscaled");
    Tween::MoveTo(scaled, {{"y", 10}, {"time", 1.0f}, {"easetype", "linear"}});
    Tween::MoveTo(unscaled, {{"y", 10}, {"time", 1.0f}, {"easetype", "linear"}, {"ignoretimescale", true}});
    world.Frame(0.1f);
    world.Frame(0.1f);
    Time::SetTimeScale(0.0f);
    for (int i = 0; i < 5; ++i) world.Frame(0.1f);
    // The scaled tween has had two frames (0.2 s, y = 2), while the other has also used the five
    // at scale 0 (0.7 s, y = 7). The three frames below bring them to 5 and 10.
    EXPECT_NEAR(scaled->transform()->position().y, 2.0f, 1e-4);
    EXPECT_NEAR(unscaled->transform()->position().y, 7.0f, 1e-4);
    Time::SetTimeScale(1.0f);
    for (int i = 0; i < 3; ++i) world.Frame(0.1f);
    EXPECT_NEAR(scaled->transform()->position().y, 5.0f, 1e-4);
    EXPECT_FLOAT_EQ(unscaled->transform()->position().y, 10.0f);
}

TEST_F(TweenTest, OnCompleteRunsOnceAtTheEndAndMayChainAnotherTween) {
    GameObject* g = Make("door");
    int calls = 0;
    float xAtCall = 0;
    Tween::MoveTo(g, {{"x", 2}, {"time", 0.3f}, {"oncomplete", [&] {
                          ++calls;
                          xAtCall = g->transform()->position().x;
                          // Starts a tween while the service is still finishing this one, so
                          // adding to the running tweens from a callback has to work. The object
                          // already stands on its target at this point.
                          Tween::MoveTo(g, {{"x", 0}, {"time", 0.3f}});
                      }}});
    world.Frame(0.1f);
    world.Frame(0.1f);
    EXPECT_EQ(calls, 0);
    world.Frame(0.1f);
    EXPECT_EQ(calls, 1);
    EXPECT_FLOAT_EQ(xAtCall, 2.0f);
    for (int i = 0; i < 10; ++i) world.Frame(0.1f);
    EXPECT_EQ(calls, 1);
    EXPECT_FLOAT_EQ(g->transform()->position().x, 0.0f);
}

TEST_F(TweenTest, BadParametersAreLoggedAndIgnored) {
    ScopedLogCapture log;
    GameObject* g = Make("pop");
    Tween::MoveTo(g, {{"x", 10}, {"time", 1.0f}, {"easetype", "easeOutFoo"}, {"speed", 3.0f}, {"delay", "soon"},
                      {"rotation", Vector3(1, 2, 3)}});
    // Each bad parameter must give exactly one error line that also names the object. The escaped
    // quotes make the search match the quoted key rather than the bare word.
    for (const char* name : {"easeOutFoo", "\"speed\"", "\"delay\"", "\"rotation\""}) {
        int lines = 0;
        for (const LogLine& l : log->lines)
            if (l.level == LogLevel::Error && l.text.find(name) != std::string::npos &&
                l.text.find("'pop'") != std::string::npos)
                ++lines;
        EXPECT_EQ(lines, 1) << name;
    }
    RunUntil(0.5);
    // A wrong parameter does not cancel the tween: after 0.5 of its 1 s a linear run without delay
    // stands at 5.
    EXPECT_NEAR(g->transform()->position().x, 5.0f, 1e-3) << "an unknown ease runs linear, without the bad delay";
    Tween::MoveTo(nullptr, {{"x", 1}});
    EXPECT_TRUE(log->Contains("no target"));
}

TEST_F(TweenTest, IsLocalMovesInTheParentsSpace) {
    GameObject* parent = Make("tram", {100, 0, 0});
    GameObject* local = Make("door", {0, 1, 0}, parent->transform());
    GameObject* world_ = Make("other", {0, 1, 0}, parent->transform());
    Tween::MoveTo(local, {{"x", 5}, {"time", 0.5f}, {"islocal", true}});
    Tween::MoveTo(world_, {{"x", 5}, {"time", 0.5f}});
    world.Frame(0.1f);
    // The local tween was given only x, so it must not write back the y it saw at its start; the 3
    // set here has to survive to the end.
    local->transform()->SetLocalPosition({local->transform()->localPosition().x, 3, 0});  // someone else moves y
    RunUntil(1.0);
    EXPECT_EQ(local->transform()->localPosition(), Vector3(5, 3, 0));
    EXPECT_EQ(world_->transform()->position(), Vector3(5, 1, 0));
    // With the parent at x = 100, a world x of 5 is a local x of -95.
    EXPECT_EQ(world_->transform()->localPosition(), Vector3(-95, 1, 0));
}

TEST_F(TweenTest, RotateToTurnsEachAxisTheShortWay) {
    GameObject* g = Make("cam");
    g->transform()->SetEulerAngles({0, 350, 0});
    Tween::RotateTo(g, {{"y", 30}, {"time", 1.0f}, {"easetype", "linear"}});
    RunUntil(0.5);
    // From 350 to 30 is a turn of +40, so halfway is 370, which reads as 10. The long way round
    // would show 190.
    EXPECT_NEAR(g->transform()->eulerAngles().y, 10.0f, 1e-2) << "through 0, not back through 180";
    RunUntil(1.0);
    EXPECT_TRUE(Quat::Approximately(g->transform()->rotation(), Quat::Euler(0, 30, 0), 1e-4));
}

TEST_F(TweenTest, StopAndDestroyDropTweensWithoutCallingBack) {
    GameObject* a = Make("a");
    GameObject* b = Make("b");
    int calls = 0;
    Tween::MoveTo(a, {{"x", 1}, {"time", 0.2f}, {"oncomplete", [&] { ++calls; }}});
    // Still waiting out its delay when Stop is called, so both waiting and running tweens have to
    // be dropped.
    Tween::ScaleTo(a, {{"x", 2}, {"time", 0.2f}, {"delay", 1.0f}, {"oncomplete", [&] { ++calls; }}});
    Tween::MoveTo(b, {{"x", 1}, {"time", 1.0f}, {"oncomplete", [&] { ++calls; }}});
    world.Frame(0.1f);
    Tween::Stop(a);
    EXPECT_EQ(Tween::Count(a), 0);
    world.Destroy(b);
    world.Frame(0.1f);
    EXPECT_EQ(world.Get<TweenService>().Count(), 0);
    // Runs past 1.2 s, when the last of the dropped tweens would have ended, so a late callback
    // would be counted.
    RunUntil(2.0);
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(a->transform()->localScale(), Vector3(1, 1, 1));
}

TEST_F(TweenTest, ANewTweenReplacesARunningOneOfTheSameKindWhenItBegins) {
    GameObject* g = Make("cam");
    int firstDone = 0;
    Tween::MoveTo(g, {{"x", 10}, {"time", 1.0f}, {"easetype", "linear"}, {"oncomplete", [&] { ++firstDone; }}});
    Tween::MoveTo(g, {{"x", -10}, {"time", 1.0f}, {"delay", 0.5f}, {"easetype", "linear"}});
    Tween::RotateTo(g, {{"y", 90}, {"time", 1.0f}});
    RunUntil(0.5);
    EXPECT_NEAR(g->transform()->position().x, 5.0f, 1e-3) << "the first runs until the second begins";
    RunUntil(1.0);
    // The second tween starts from where the first had got to, x = 5. Half of its 1 s later it is
    // at 5 - 15 * 0.5 = -2.5.
    EXPECT_NEAR(g->transform()->position().x, -2.5f, 1e-3);
    RunUntil(2.0);
    EXPECT_FLOAT_EQ(g->transform()->position().x, -10.0f);
    // A replaced tween does not count as completed; the rotation, being another kind, runs on to
    // its end.
    EXPECT_EQ(firstDone, 0);
    EXPECT_TRUE(Quat::Approximately(g->transform()->rotation(), Quat::Euler(0, 90, 0), 1e-4));
}

TEST_F(TweenTest, TweensOfAnInactiveObjectWait) {
    GameObject* g = Make("page");
    Tween::MoveTo(g, {{"x", 1}, {"time", 1.0f}, {"easetype", "linear"}});
    world.Frame(0.1f);
    g->SetActive(false);
    for (int i = 0; i < 5; ++i) world.Frame(0.1f);
    g->SetActive(true);
    world.Frame(0.1f);
    // Only the two active frames count: 0.2 s of 1 s. The five inactive ones are not caught up
    // afterwards.
    EXPECT_NEAR(g->transform()->position().x, 0.2f, 1e-4);
}
