#include "menu/LevelSelection.h"

#include "engine/prefs.h"
#include "engine/serialize.h"
#include "engine/transform.h"
#include "menu/AdHooks.h"
#include "menu/PrefKeys.h"

namespace Halvorn::Track {

std::optional<float> LevelSelection::StripX(int u) {
    std::optional<float> x;
    if (u >= 4) x = 627.0f;
    if (u >= 7) x = 213.0f;
    if (u >= 10) x = -184.0f;
    if (u >= 13) x = -591.0f;
    return x;
}

void LevelSelection::Awake() {
    if (auto x = StripX(engine::Preferences::GetInt(PrefKeys::UnlockedLevels))) {
        engine::Vector3 p = transform()->localPosition();
        transform()->SetLocalPosition({*x, p.y, 0.0f});
    }
    AdHooks::RunActions("LvlSelection", 0, 0);
}

namespace {
const auto registration = engine::RegisterComponent<LevelSelection>("LevelSelection");
}  // namespace

}  // namespace Halvorn::Track
