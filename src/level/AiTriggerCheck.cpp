/*
 * Switches the referenced object off on waking and on again when ActivateAiTram is called, which
 * CartTriggerCheck does on entering the matching trigger.
 */
#include "level/AiTriggerCheck.h"

#include "engine/log.h"
#include "engine/serialize.h"
#include "engine/trace.h"

namespace Halvorn::Track {

void AiTriggerCheck::Awake() {
    if (aiToActivate) aiToActivate->SetActive(false);
}

void AiTriggerCheck::ActivateAiTram() {
    // With no object assigned, nothing is logged or traced either.
    if (!aiToActivate) return;
    aiToActivate->SetActive(true);
    engine::Log::Info("ai tram {} on its way", aiToActivate->name);
    engine::Trace::Note(world(), "ai tram", aiToActivate->name);
}

namespace {
const auto registration =
    engine::RegisterComponent<AiTriggerCheck>("AiTriggerCheck").Field("aiToActivate", &AiTriggerCheck::aiToActivate);
}

}  // namespace Halvorn::Track
