#include "level/HudReadout.h"

#include "engine/physics.h"
#include "engine/serialize.h"
#include "engine/time.h"
#include "engine/ui.h"

#include <cmath>

#include <fmt/format.h>

namespace Halvorn::Track {

namespace {
const std::string kStop = "Stop";

// Writes the label made by `format` unless the text already shows the one made
// from the same inputs: the readouts change a few times a second, the frames come faster.
template <class Format>
void SetText(engine::GameObject* g, HudReadout::Shown& shown, const HudReadout::Shown& now, Format format) {
    if (!g) return;
    auto* t = g->GetComponent<engine::ui::Text>();
    if (!t) return;
    if (now.keyed && shown.keyed && now.key == shown.key && now.stop == shown.stop && now.name == shown.name &&
        t->text == shown.text)
        return;
    shown = now;
    shown.text = format();
    t->text = shown.text;
}
}  // namespace

engine::Rigidbody* HudReadout::Body() const {
    engine::GameObject* g = cart.get();
    if (!g) return nullptr;
    engine::Rigidbody* body = body_.get();
    if (!body || body->gameObject() != g) body_ = body = g->GetComponent<engine::Rigidbody>();
    return body;
}

float HudReadout::Speed() const {
    engine::Rigidbody* body = Body();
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
    const float speed = Speed();
    SetText(speedText.get(), speedShown_, {true, std::lround(speed * 3.6f), 0, {}, {}}, [&] { return SpeedLabel(speed); });
    const int next = NextStop();
    const float metres = next < 0 ? 0.0f : stops[static_cast<size_t>(next)] - travelled;
    // Only whole metres have a key of their own; tenths of a kilometre are formatted each frame.
    const bool keyed = next < 0 || metres < 1000;
    const std::string& name = next >= 0 && next < static_cast<int>(stopNames.size()) ? stopNames[static_cast<size_t>(next)] : kStop;
    SetText(stopText.get(), stopShown_, {keyed, next >= 0 && keyed ? std::lround(metres) : 0, next, name, {}}, [&] {
        return next < 0 ? std::string() : StopLabel(name, metres);
    });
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
