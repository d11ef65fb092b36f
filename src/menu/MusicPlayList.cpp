/*
 * Plays one track of a list at a time by stopping every source before starting the one at
 * musicIndx.
 */
#include "menu/MusicPlayList.h"

#include "engine/serialize.h"
#include "menu/PrefKeys.h"

namespace Halvorn::Track {

void MusicPlayList::Start() {
    // Runs even with music off, so sources that are already playing fall silent too.
    StopAll();
    if (Progress::LevelSoundsOn()) PlayCurrent();
}

void MusicPlayList::ChangeMusic() {
    if (!Progress::LevelSoundsOn() || allSounds.empty()) return;
    // Wraps at the end: with three tracks, index 2 goes to 0.
    musicIndx = musicIndx + 1 >= static_cast<int>(allSounds.size()) ? 0 : musicIndx + 1;
    StopAll();
    PlayCurrent();
}

void MusicPlayList::StopAll() {
    for (auto& s : allSounds)
        if (s) s->Stop();
}

void MusicPlayList::PlayCurrent() {
    // The index is a registered field, so it may be out of range; that or an empty entry plays
    // nothing.
    if (musicIndx >= 0 && musicIndx < static_cast<int>(allSounds.size()) && allSounds[static_cast<size_t>(musicIndx)])
        allSounds[static_cast<size_t>(musicIndx)]->Play();
}

namespace {
const auto registration = engine::RegisterComponent<MusicPlayList>("MusicPlayList")
                              .Field("allSounds", &MusicPlayList::allSounds)
                              .Field("musicIndx", &MusicPlayList::musicIndx);
}  // namespace

}  // namespace Halvorn::Track
