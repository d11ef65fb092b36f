/*
 * Counts down rewarded videos: a tap asks for one, a success lowers the counter, and when none are
 * left the object hides itself and the unlock is stored. The count lives only in the field; what
 * goes to preferences is the final unlock.
 */
#include "menu/WatchToUnlockWeapon.h"

#include "engine/prefs.h"
#include "engine/serialize.h"
#include "menu/AdHooks.h"
#include "menu/MenuWiring.h"
#include "menu/PrefKeys.h"

namespace Halvorn::Track {

std::string WatchToUnlockWeapon::WatchLine(int views) {
    return "Watch " + std::to_string(views) + " videos\nto unlock";
}

void WatchToUnlockWeapon::Awake() {
    MenuWiring::OnClick(gameObject(), [this] { OnTap(); });
}

void WatchToUnlockWeapon::Start() {
    if (WatchText) WatchText->text = WatchLine(TotalViews);
}

void WatchToUnlockWeapon::OnTap() {
    // The result may arrive after this object is gone, so the callback holds a Ref and tests it
    // instead of capturing this.
    engine::Ref<WatchToUnlockWeapon> self(this);
    AdHooks::ShowRewardVideoWithCallback([self](bool success) {
        if (success && self) self->CheckCount();
    });
}

void WatchToUnlockWeapon::CheckCount() {
    TotalViews -= 1;
    if (WatchText) WatchText->text = WatchLine(TotalViews);
    // A counter that starts at 0 falls to -1 on the first success and unlocks too, which a test
    // for exactly 0 would miss.
    if (TotalViews <= 0) {
        gameObject()->SetActive(false);
        engine::Preferences::SetString(PrefKeys::UnlockTest, PrefKeys::True);
        AdHooks::ShowToast("Succefully Unlocked Train");
    } else {
        AdHooks::ShowToast("Watch " + std::to_string(TotalViews) + " more videosto unlock");
    }
}

namespace {
const auto registration = engine::RegisterComponent<WatchToUnlockWeapon>("WatchToUnlockWeapon")
                              .Field("TotalViews", &WatchToUnlockWeapon::TotalViews)
                              .Field("WatchText", &WatchToUnlockWeapon::WatchText);
}  // namespace

}  // namespace Halvorn::Track
