#pragma once
// Level data on a "levelFailedTrigger": the trigger handler freezes the
// wrecked train but schedules no end of its own, so a level that wants the
// failure shown soon after the crash says after how many seconds.

#include "engine/object.h"

namespace Halvorn::Track {

class WreckEnd : public engine::Behaviour {
public:
    float seconds = 3.0f;
};

}  // namespace Halvorn::Track
