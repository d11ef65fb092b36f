#pragma once
// The first-run switch to full screen: once per installation, one second
// after it is first created, and recorded in "EnableFullScreen".

#include "engine/object.h"

namespace Halvorn::Track {

class FullScreenController : public engine::Behaviour {
public:
    void Awake() override;
    void ShowFullScreen();
};

}  // namespace Halvorn::Track
