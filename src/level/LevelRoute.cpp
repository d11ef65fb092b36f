/*
 * Registers LevelRoute with the serializer, so that scene data can fill its junction positions and
 * cruise speed.
 */
#include "level/LevelRoute.h"

#include "engine/serialize.h"

namespace {
const auto registration = engine::RegisterComponent<Halvorn::Track::LevelRoute>("LevelRoute")
                              .Field("positions", &Halvorn::Track::LevelRoute::positions)
                              .Field("cruiseSpeed", &Halvorn::Track::LevelRoute::cruiseSpeed);
}
