#pragma once
// Background music of a scene as a list of tracks; the HUD's music button
// steps to the next one. Silent while "musicKey" says music is off.

#include "engine/audio.h"
#include "engine/object.h"

#include <vector>

namespace Halvorn::Track {

class MusicPlayList : public engine::Behaviour {
public:
    std::vector<engine::Ref<engine::AudioSource>> allSounds;
    int musicIndx = 0;

    void Start() override;
    void ChangeMusic();

private:
    void StopAll();
    void PlayCurrent();
};

}  // namespace Halvorn::Track
