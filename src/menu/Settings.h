#pragma once
// The settings page: the music and sound switches, persisted in "musicKey"
// and "soundKey" (1 = off), and the privacy-policy and terms-of-use links.

#include "engine/object.h"
#include "engine/ui.h"

#include <string>

namespace Halvorn::Track {

class Settings : public engine::Behaviour {
public:
    engine::Ref<engine::ui::Image> soundOnBtn;
    engine::Ref<engine::ui::Image> musicOnBtn;
    std::string onBtn = "switch_on";
    std::string offBtn = "switch_off";
    std::string musicOnTexture = "switch_on";
    std::string musicOffTexture = "switch_off";

    void Awake() override;
    void Start() override;

    void CheckMusicAndSoundAtStart();
    void CheckMusic();
    void CheckSound();
    void ShowPrivacyPolicy();
    void ShowTermsOfUse();

private:
    static void SetPicture(engine::ui::Image* image, const std::string& sprite, bool on);
};

}  // namespace Halvorn::Track
