/*
 * Registers Light by name, with colour and intensity as its fields.
 */
#include "engine/light.h"

#include "engine/serialize.h"

namespace engine {

namespace {
const auto lightRegistration =
    RegisterComponent<Light>("Light").Field("color", &Light::color).Field("intensity", &Light::intensity);
}

}  // namespace engine
