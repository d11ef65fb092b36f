/*
 * Passes open and close requests to the animator on the same object as triggers.
 */
#include "tram/TramHandle.h"

#include "engine/animation.h"
#include "engine/serialize.h"

namespace Halvorn::Track {

void TramHandle::OpenHandle() {
    // Without an animator the call does nothing.
    if (auto* a = GetComponent<engine::Animator>()) a->SetTrigger("Open");
}

void TramHandle::CloseHandle() {
    if (auto* a = GetComponent<engine::Animator>()) a->SetTrigger("Close");
}

namespace {
const auto registration = engine::RegisterComponent<TramHandle>("TramHandle");
}

}  // namespace Halvorn::Track
