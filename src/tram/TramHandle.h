#pragma once
// The driver's lever: fires "Open" / "Close" on its own animation controller.

#include "engine/object.h"

namespace Halvorn::Track {

class TramHandle : public engine::Behaviour {
public:
    void OpenHandle();
    void CloseHandle();
};

}  // namespace Halvorn::Track
