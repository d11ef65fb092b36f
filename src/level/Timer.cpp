#include "level/Timer.h"

#include "engine/log.h"
#include "engine/serialize.h"
#include "level/GameManager.h"

#include <fmt/format.h>

namespace Halvorn::Track {

// The first tick at once, not a frame later: a countdown of n seconds then ends
// exactly n seconds after the start, and no frame shows the placeholder text.
void Timer::StartTime() {
    InvokeRepeating(&Timer::CountDown, 1.0f, 1.0f);
    CountDown();
}

void Timer::CountDown() {
    if (Seconds <= 0.0f) {
        Minutes -= 1.0f;
        Seconds = 60.0f;
    }
    if (Minutes >= 0.0f) MinusSeconds();
    if (Minutes <= 0.0f && Seconds <= 0.0f) {
        if (GameManager::_instance) GameManager::_instance->LevelFailed();
        engine::Log::Info("Time Up");
        CancelInvoke(&Timer::CountDown);
    }
}

void Timer::MinusSeconds() {
    Seconds -= 1.0f;
    if (timerTxt) timerTxt->text = Format(Minutes, Seconds);
}

void Timer::MinusMinute() { Minutes -= 1.0f; }

void Timer::StopTimer() {
    Minutes = 0.0f;
    Seconds = 0.0f;
}

std::string Timer::Format(float minutes, float seconds) {
    // Whole values in their shortest form: 2 and 5 read "2:05".
    auto whole = [](float v) { return fmt::format("{}", static_cast<long long>(v)); };
    return whole(minutes) + (seconds < 10.0f ? ":0" : ":") + whole(seconds);
}

namespace {
const auto registration = engine::RegisterComponent<Timer>("Timer")
                              .Field("timerTxt", &Timer::timerTxt)
                              .Field("Minutes", &Timer::Minutes)
                              .Field("Seconds", &Timer::Seconds);
}

}  // namespace Halvorn::Track
