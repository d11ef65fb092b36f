/*
 * Runs a Timer by itself and checks its text and its "Time Up" log line at chosen moments.
 * StartTime makes the first tick immediately, so a countdown of n seconds shows n - 1 at once and
 * fails after n - 1 seconds. The tests cover that schedule, a zero start, a stop and a pause
 * through the clock's time scale.
 */
#include "LevelFixture.h"

#include "engine/ui.h"
#include "level/Timer.h"

using namespace Halvorn::Track;
using namespace Halvorn::Track::testing;

namespace {

// A countdown on its own: a Timer with a text, started at once.
class Countdown : public LevelFixture {
protected:
    Timer* Start(float minutes, float seconds) {
        auto* g = world.CreateGameObject("Timer");
        text = g->AddComponent<engine::ui::Text>();
        timer = g->AddComponent<Timer>();
        // Text and start values must be set before StartTime, because its immediate tick already
        // uses them.
        timer->timerTxt = text;
        timer->Minutes = minutes;
        timer->Seconds = seconds;
        timer->StartTime();  // the first tick at once
        return timer;
    }
    // Both point into the object made by the latest Start and must not be used between its
    // DestroyImmediate and the next Start.
    engine::ui::Text* text = nullptr;
    Timer* timer = nullptr;
};

}  // namespace

TEST(TimerFormat, ShortestWholeNumbers) {
    // Seconds are padded to two digits, minutes are not.
    EXPECT_EQ(Timer::Format(2, 5), "2:05");
    EXPECT_EQ(Timer::Format(12, 30), "12:30");
    EXPECT_EQ(Timer::Format(0, 0), "0:00");
    EXPECT_EQ(Timer::Format(1, 10), "1:10");
    EXPECT_EQ(Timer::Format(0, 9), "0:09");
}

TEST_F(Countdown, TextAtEachMomentAndFailureOneSecondEarly) {
    const struct {
        float minutes, seconds;
        // From 2:00 the text shows 119 - t seconds: 60 at t = 59, which reads 1:00, and 1 at t =
        // 118.
        std::vector<std::pair<double, const char*>> texts;  // seconds after start, text
        double failsAfter;
    } cases[] = {
        {2, 0, {{0, "1:59"}, {59, "1:00"}, {60, "0:59"}, {118, "0:01"}}, 119},
        {1, 30, {{0, "1:29"}, {29, "1:00"}, {30, "0:59"}}, 89},
        {0, 10, {{0, "0:09"}, {8, "0:01"}}, 9},
    };
    for (auto& c : cases) {
        SetUp();
        // Removes the "Time Up" of the case before, which would make the check for no early
        // failure go wrong.
        log->Clear();
        Start(c.minutes, c.seconds);
        double at = 0;
        for (auto& [t, expected] : c.texts) {
            Run(t - at);
            at = t;
            EXPECT_EQ(text->text, expected) << c.minutes << ":" << c.seconds << " after " << t << " s";
        }
        // Stops half a second short of the failure; the next half second lands exactly on it.
        Run(c.failsAfter - 0.5 - at);
        EXPECT_FALSE(log->Contains("Time Up")) << c.minutes << ":" << c.seconds;
        Run(0.5);
        EXPECT_TRUE(log->Contains("Time Up")) << c.minutes << ":" << c.seconds;
        EXPECT_EQ(text->text, "0:00");
        world.DestroyImmediate(timer->gameObject());
    }
}

TEST_F(Countdown, TheFirstTickComesWithTheStartAndTheLastExactlyOnTime) {
    // Failing one second early, 0:02 fails one second after its start.
    Start(0, 2);
    EXPECT_EQ(text->text, "0:01");  // no frame has run yet
    EXPECT_FALSE(log->Contains("Time Up"));
    // Stops one frame before the second tick is due, which pins the failure down to a single
    // frame.
    Run(1.0 - kDt);
    EXPECT_FALSE(log->Contains("Time Up"));
    Run(kDt);
    EXPECT_TRUE(log->Contains("Time Up")) << "at " << now();
}

TEST_F(Countdown, ZeroOrStoppedNeverTimesOut) {
    Start(0, 0);
    // The first tick borrows a minute from zero, giving -1 and 60, and the countdown then stays
    // there.
    EXPECT_EQ(timer->Minutes, -1.0f);
    EXPECT_EQ(timer->Seconds, 60.0f);
    Run(200);
    EXPECT_FALSE(log->Contains("Time Up"));
    EXPECT_EQ(timer->Minutes, -1.0f);

    world.DestroyImmediate(timer->gameObject());
    Start(3, 0);
    Run(5);
    std::string shown = text->text;
    timer->StopTimer();
    // Longer than the whole three minutes, so a timer still running would have failed by now.
    Run(300);
    EXPECT_FALSE(log->Contains("Time Up"));
    EXPECT_EQ(text->text, shown) << "the text keeps its last value";
}

TEST_F(Countdown, APauseAddsExactlyItsLength) {
    Start(0, 30);
    Run(10);
    EXPECT_EQ(text->text, "0:19");
    world.clock().timeScale = 0.0f;
    Run(45);
    EXPECT_EQ(text->text, "0:19");
    world.clock().timeScale = 1.0f;
    // Without the 45 paused seconds this makes 28.5 s of the 29 s until failure; one more second
    // passes it.
    Run(18.5);
    EXPECT_FALSE(log->Contains("Time Up"));
    Run(1);
    EXPECT_TRUE(log->Contains("Time Up"));
}
