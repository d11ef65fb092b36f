#include "menu/LevelSelection.h"

#include "engine/prefs.h"
#include "engine/serialize.h"
#include "engine/transform.h"
#include "engine/ui.h"
#include "menu/AdHooks.h"
#include "menu/MenuWiring.h"
#include "menu/PrefKeys.h"

#include <algorithm>
#include <array>

namespace Halvorn::Track {

namespace {
// The arrows' stops, first levels first: the strip's scene position and the
// opening positions, so every level comes fully on screen also in a narrow
// (portrait) window, which shows five buttons.
constexpr std::array<float, 5> kStops{900.0f, 627.0f, 213.0f, -184.0f, -591.0f};

void SetInteractable(engine::GameObject* button, bool on) {
    if (!button) return;
    if (auto* b = button->GetComponent<engine::ui::Button>()) b->interactable = on;
}
}  // namespace

std::optional<float> LevelSelection::StripX(int u) {
    // A page of three levels per stop; the first page keeps the scene's position.
    if (u < 4) return std::nullopt;
    return kStops[static_cast<size_t>(std::min((u - 1) / 3, static_cast<int>(kStops.size()) - 1))];
}

std::optional<float> LevelSelection::StepX(float x, int step) {
    constexpr float slack = 1.0f;
    if (step > 0) {
        for (float s : kStops)
            if (s < x - slack) return s;
    } else if (step < 0) {
        for (auto it = kStops.rbegin(); it != kStops.rend(); ++it)
            if (*it > x + slack) return *it;
    }
    return std::nullopt;
}

void LevelSelection::Awake() {
    if (auto x = StripX(engine::Preferences::GetInt(PrefKeys::UnlockedLevels))) {
        engine::Vector3 p = transform()->localPosition();
        transform()->SetLocalPosition({*x, p.y, 0.0f});
    }
    MenuWiring::OnClick(prevBtn.get(), [this] { Scroll(-1); });
    MenuWiring::OnClick(nextBtn.get(), [this] { Scroll(1); });
    RefreshArrows();
    AdHooks::RunActions("LvlSelection", 0, 0);
}

void LevelSelection::Scroll(int step) {
    engine::Vector3 p = transform()->localPosition();
    if (auto x = StepX(p.x, step)) transform()->SetLocalPosition({*x, p.y, 0.0f});
    RefreshArrows();
}

void LevelSelection::RefreshArrows() {
    const float x = transform()->localPosition().x;
    SetInteractable(prevBtn.get(), StepX(x, -1).has_value());
    SetInteractable(nextBtn.get(), StepX(x, 1).has_value());
}

namespace {
const auto registration = engine::RegisterComponent<LevelSelection>("LevelSelection")
                              .Field("prevBtn", &LevelSelection::prevBtn)
                              .Field("nextBtn", &LevelSelection::nextBtn);
}  // namespace

}  // namespace Halvorn::Track
