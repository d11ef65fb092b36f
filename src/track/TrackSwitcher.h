#pragma once
// A junction of the line. Only the interface the throttle controller forwards
// to exists yet; the junction's behaviour is still to be filled in, and until
// then the three operations do nothing.

#include "engine/object.h"

namespace Halvorn::Track {

class TrackSwitcher : public engine::Behaviour {
public:
    // To the next position.
    virtual void Switch() {}
    // To position 0 / position 1.
    virtual void Switch0() {}
    virtual void Switch1() {}
};

}  // namespace Halvorn::Track
