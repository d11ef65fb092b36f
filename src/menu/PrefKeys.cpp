/*
 * Derives level, tram and sound state from the preference store on each call, keeping no copy of
 * its own.
 */
#include "menu/PrefKeys.h"

#include "engine/prefs.h"

namespace Halvorn::Track {

std::string PrefKeys::TramUnlocked(int index) { return "tramUnlocked" + std::to_string(index); }

void Progress::UnlockAfterCompleting(int selectedLevel) {
    int unlocked = engine::Preferences::GetInt(PrefKeys::UnlockedLevels);
    // With 3 stored, completing level 3 writes 4; replaying level 2 then changes nothing.
    if (selectedLevel >= unlocked) engine::Preferences::SetInt(PrefKeys::UnlockedLevels, selectedLevel + 1);
}

bool Progress::IsLevelLocked(int n) { return engine::Preferences::GetInt(PrefKeys::UnlockedLevels) < n; }

bool Progress::IsTramOwned(int index) {
    return engine::Preferences::GetString(PrefKeys::TramUnlocked(index)) == PrefKeys::Unlocked;
}

bool Progress::LevelSoundsOn() { return engine::Preferences::GetInt(PrefKeys::MusicKey) == 0; }

}  // namespace Halvorn::Track
