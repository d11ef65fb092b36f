#pragma once
// Plays its object's music when it starts, unless "musicKey" says music is off.

#include "engine/object.h"

namespace Halvorn::Track {

class MusicBgCheck : public engine::Behaviour {
public:
    void Start() override;
};

}  // namespace Halvorn::Track
