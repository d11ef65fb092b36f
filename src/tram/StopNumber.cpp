/*
 * Reads an object's stop through its component, and builds a label that carries the number when
 * there is one.
 */
#include "tram/StopNumber.h"

#include "engine/serialize.h"

namespace Halvorn::Track {

int StopNumber::Of(const engine::GameObject* g) {
    const StopNumber* own = g ? g->GetComponent<StopNumber>() : nullptr;
    return own ? own->stop : 0;
}

std::string StopNumber::Label(const engine::GameObject& g) {
    // A stop of zero or below leaves the name bare.
    const int stop = Of(&g);
    return stop > 0 ? g.name + " stop " + std::to_string(stop) : g.name;
}

namespace {
const auto registration = engine::RegisterComponent<StopNumber>("StopNumber").Field("stop", &StopNumber::stop);
}

}  // namespace Halvorn::Track
