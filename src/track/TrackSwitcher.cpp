#include "track/TrackSwitcher.h"

#include "engine/serialize.h"

namespace {

const auto trackSwitcherRegistration =
    engine::RegisterComponent<Halvorn::Track::TrackSwitcher>("TrackSwitcher");

}  // namespace
