#pragma once
// A directional light: it shines along its object's +z. The renderer uses the
// first active one it finds, and the defaults of RenderSettings without one.

#include "engine/object.h"

namespace engine {

class Light : public Behaviour {
public:
    Color color{1.0f, 0.96f, 0.88f, 1.0f};
    float intensity = 1.0f;
};

}  // namespace engine
