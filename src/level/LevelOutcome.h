#pragma once
// How the last level ended, kept for the life of the process so that the
// results page, the autopilot, the trace and tests read it as state instead
// of parsing log lines. The level controller writes it; the level-complete
// page adds the coins it paid.

#include <string>

namespace Halvorn::Track {

struct LevelOutcome {
    enum class State { None, Running, Completed, Failed };
    State state = State::None;
    int level = 0;          // `selectedLevel` when the level started
    std::string reason;     // why it failed ("time up", a trigger's name, ...); empty otherwise
    float timeLeft = 0.0f;  // seconds left on the countdown when it ended
    int coins = 0;          // reward paid by the level-complete page; 0 until it has paid

    bool completed() const { return state == State::Completed; }
    bool failed() const { return state == State::Failed; }
    static const char* StateName(State s);
};

}  // namespace Halvorn::Track
