/*
 * Registers the component by name, with seconds as its registered field.
 */
#include "level/WreckEnd.h"

#include "engine/serialize.h"

namespace Halvorn::Track {

namespace {
const auto registration = engine::RegisterComponent<WreckEnd>("WreckEnd").Field("seconds", &WreckEnd::seconds);
}

}  // namespace Halvorn::Track
