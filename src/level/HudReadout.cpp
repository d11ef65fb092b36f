#include "level/HudReadout.h"

#include "engine/physics.h"
#include "engine/serialize.h"
#include "engine/time.h"
#include "engine/ui.h"

#include <cmath>

#include <fmt/format.h>

namespace Halvorn::Track {

namespace {
void SetText(engine::GameObject* g, const std::string& text) {
    if (!g) return;
    if (auto* t = g->GetComponent<engine::ui::Text>()) t->text = text;
}
}  // namespace

float HudReadout::Speed() const {
    if (!cart) return 0;
    auto* body = cart->GetComponent<engine::Rigidbody>();
    return body ? engine::Vec3::Magnitude(body->velocity()) : 0.0f;
}

void HudReadout::FixedUpdate() { travelled += Speed() * engine::Time::fixedDeltaTime(); }

int HudReadout::NextStop() const {
    // A stop counts as reached within half a metre: the train comes to rest about there.
    for (size_t i = 0; i < stops.size(); ++i)
        if (stops[i] - travelled > 0.5f) return static_cast<int>(i);
    return -1;
}

std::string HudReadout::SpeedLabel(float metresPerSecond) {
    return fmt::format("{} km/h", static_cast<int>(std::lround(metresPerSecond * 3.6f)));
}

std::string HudReadout::StopLabel(const std::string& name, float metres) {
    return metres >= 1000 ? fmt::format("{} {:.1f} km", name, metres / 1000) : fmt::format("{} {} m", name, static_cast<int>(std::lround(metres)));
}

void HudReadout::Update() {
    SetText(speedText.get(), SpeedLabel(Speed()));
    const int next = NextStop();
    const std::string name = next >= 0 && next < static_cast<int>(stopNames.size()) ? stopNames[static_cast<size_t>(next)] : "Stop";
    SetText(stopText.get(), next < 0 ? std::string() : StopLabel(name, stops[static_cast<size_t>(next)] - travelled));
}

namespace {
const auto registration = engine::RegisterComponent<HudReadout>("HudReadout")
                              .Field("cart", &HudReadout::cart)
                              .Field("speedText", &HudReadout::speedText)
                              .Field("stopText", &HudReadout::stopText)
                              .Field("stops", &HudReadout::stops)
                              .Field("stopNames", &HudReadout::stopNames)
                              .Field("travelled", &HudReadout::travelled);
}

}  // namespace Halvorn::Track
