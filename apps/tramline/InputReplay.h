#pragma once
// Plays a parsed input script into a world: each action at its unscaled
// time, through the same UI routing and key input a player's fingers use.

#include "tramline/InputScript.h"

#include "engine/input.h"
#include "engine/world.h"

#include <deque>
#include <vector>

namespace tramline {

class InputReplay : public engine::Service {
public:
    explicit InputReplay(InputScript script);
    // Before the input and UI services read their queues for the frame.
    int order() const override { return -300; }
    void BeginFrame(engine::World& world) override;
    bool finished() const { return next_ >= actions_.size() && keysDown_.empty() && lookSteps_.empty(); }

    // Frames a look drag moves over before its finger lifts.
    static constexpr int kLookFrames = 8;
    // The finger a look drag uses: clear of the mouse and the UI's own pointers.
    static constexpr int kLookFinger = 900;

private:
    struct TouchStep {
        engine::TouchPhase phase;
        engine::Vector2 position;
    };
    void Run(engine::World& world, const InputAction& a);
    void Look(engine::World& world, const InputAction& a);
    std::deque<TouchStep> lookSteps_;  // one per frame
    std::vector<InputAction> actions_;  // sorted by time, file order kept for ties
    size_t next_ = 0;
    // Keys pressed by "key" lines, let go in the next frame.
    std::vector<engine::KeyCode> keysDown_;
};

}  // namespace tramline
