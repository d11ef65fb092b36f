/*
 * Reads the music preference once at start and plays or stops the audio source on its own object
 * accordingly.
 */
#include "menu/MusicBgCheck.h"

#include "engine/audio.h"
#include "engine/log.h"
#include "engine/prefs.h"
#include "engine/serialize.h"
#include "menu/PrefKeys.h"

namespace Halvorn::Track {

void MusicBgCheck::Start() {
    int key = engine::Preferences::GetInt(PrefKeys::MusicKey);
    engine::Log::Info("current music Key {}", key);
    auto* source = GetComponent<engine::AudioSource>();
    if (!source) return;
    // Any nonzero value means off; an absent key reads 0, so music plays by default.
    if (key != 0)
        source->Stop();
    else
        source->Play();
}

namespace {
const auto registration = engine::RegisterComponent<MusicBgCheck>("MusicBgCheck");
}  // namespace

}  // namespace Halvorn::Track
