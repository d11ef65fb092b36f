#pragma once
// What the throttle asks of the level it drives in, behind one seam so that
// the track folder knows nothing of the level controller: whether the first
// level's throttle rules apply, and that level's two help steps (a hand asks
// for the throttle's middle, another for 0). The level controller provides it.

namespace Halvorn::Track {

class ThrottleHelp {
public:
    virtual ~ThrottleHelp() = default;
    // Moving the throttle changes no target, except to end a help step.
    virtual bool FirstLevelRules() const = 0;
    virtual bool AccelHelpShowing() const = 0;
    // Hides the hand and lets the level run again.
    virtual void EndAccelHelp() = 0;
    virtual bool BrakeHelpShowing() const = 0;
    virtual void EndBrakeHelp() = 0;

    // The help of the level being played; none without a level controller.
    static inline ThrottleHelp* current = nullptr;
};

}  // namespace Halvorn::Track
