/*
 * Reports a broken joint twice, as a log warning and as a trace note for this world, both with the
 * force rounded to whole units.
 */
#include "track/CouplingReport.h"

#include "engine/log.h"
#include "engine/serialize.h"
#include "engine/trace.h"

#include <fmt/format.h>

namespace Halvorn::Track {

void CouplingReport::OnJointBreak(float breakForce) {
    engine::Log::Warning("coupling broken ({:.0f} N)", breakForce);
    engine::Trace::Note(world(), "coupling break", fmt::format("{:.0f}", breakForce));
}

}  // namespace Halvorn::Track

namespace {
const auto registration = engine::RegisterComponent<Halvorn::Track::CouplingReport>("CouplingReport");
}
