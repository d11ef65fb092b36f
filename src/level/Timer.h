#pragma once
// The level's countdown on the HUD, in minutes and seconds; reaching zero
// fails the level.

#include "engine/object.h"
#include "engine/ui.h"

#include <string>

namespace Halvorn::Track {

class Timer : public engine::Behaviour {
public:
    engine::Ref<engine::ui::Text> timerTxt;
    float Minutes = 0.0f;
    float Seconds = 0.0f;

    void StartTime();
    void CountDown();
    void MinusSeconds();
    void MinusMinute();
    void StopTimer();

    // "2:05", "12:30", "0:00".
    static std::string Format(float minutes, float seconds);
};

}  // namespace Halvorn::Track
