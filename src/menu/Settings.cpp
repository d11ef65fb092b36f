/*
 * Runs two switches whose state lives in preferences and not in the object: each press reads the
 * stored value, flips it and repaints the picture. Awake attaches the click handlers, and a
 * delayed call from Start brings the pictures and the music volume into line with the stored
 * values. The music is the first source in the main menu's sound list, looked up again at each
 * use.
 */
#include "menu/Settings.h"

#include "engine/device.h"
#include "engine/log.h"
#include "engine/prefs.h"
#include "engine/serialize.h"
#include "engine/world.h"
#include "menu/MainMenu.h"
#include "menu/MenuWiring.h"
#include "menu/PrefKeys.h"
#include "menu/SiteLinks.h"

namespace Halvorn::Track {

using engine::Preferences;

namespace {
// Gives null when there is no menu or its list is empty; callers check for that and still store
// and show the setting.
engine::AudioSource* MenuMusic() {
    MainMenu* menu = MainMenu::_instance;
    if (!menu || menu->allSounds.empty()) return nullptr;
    return menu->allSounds[0].get();
}
}  // namespace

void Settings::Awake() {
    if (musicOnBtn) MenuWiring::OnClick(musicOnBtn->gameObject(), [this] { CheckMusic(); });
    if (soundOnBtn) MenuWiring::OnClick(soundOnBtn->gameObject(), [this] { CheckSound(); });
    MenuWiring::OnClick(gameObject(), "privacyBtn", [this] { ShowPrivacyPolicy(); });
    MenuWiring::OnClick(gameObject(), "termsBtn", [this] { ShowTermsOfUse(); });
}

// The check looks up the menu and its sounds when it runs, so the delay decides which state of
// them it finds.
void Settings::Start() { Invoke(&Settings::CheckMusicAndSoundAtStart, 0.1f); }

// A null image is skipped, so callers pass their fields unchecked.
void Settings::SetPicture(engine::ui::Image* image, const std::string& sprite, bool on) {
    if (!image) return;
    image->sprite = sprite;
    // Without the pictures on disk the switch still reads as on or off.
    image->color = on ? engine::Color{0.2f, 0.65f, 0.3f, 1} : engine::Color{0.6f, 0.2f, 0.2f, 1};
    if (auto* label = image->GetComponentInChildren<engine::ui::Text>(true)) label->text = on ? "ON" : "OFF";
}

// Only reads the keys, so unlike CheckMusic and CheckSound it can run again without flipping
// anything. A stored value other than 0 counts as off.
void Settings::CheckMusicAndSoundAtStart() {
    const bool musicOff = Preferences::GetInt(PrefKeys::MusicKey) != 0;
    if (engine::AudioSource* music = MenuMusic()) music->volume = musicOff ? 0.0f : 1.0f;
    SetPicture(musicOnBtn, musicOff ? musicOffTexture : musicOnTexture, !musicOff);
    const bool soundOff = Preferences::GetInt(PrefKeys::SoundKey) != 0;
    SetPicture(soundOnBtn, soundOff ? offBtn : onBtn, !soundOff);
}

void Settings::CheckMusic() {
    engine::AudioSource* music = MenuMusic();
    if (Preferences::GetInt(PrefKeys::MusicKey) != 0) {
        Preferences::SetInt(PrefKeys::MusicKey, 0);
        if (music) {
            // Switching off only sets the volume to 0 and does not stop the source; switching on
            // calls Play as well as restoring the volume.
            music->Play();
            music->volume = 1.0f;
        }
        SetPicture(musicOnBtn, musicOnTexture, true);
    } else {
        Preferences::SetInt(PrefKeys::MusicKey, 1);
        if (music) music->volume = 0.0f;
        SetPicture(musicOnBtn, musicOffTexture, false);
    }
    engine::Log::Info("musicKey {}", Preferences::GetInt(PrefKeys::MusicKey));
}

// No audio source is touched here: the effect is the stored key and the picture.
void Settings::CheckSound() {
    if (Preferences::GetInt(PrefKeys::SoundKey) != 0) {
        Preferences::SetInt(PrefKeys::SoundKey, 0);
        SetPicture(soundOnBtn, onBtn, true);
    } else {
        Preferences::SetInt(PrefKeys::SoundKey, 1);
        SetPicture(soundOnBtn, offBtn, false);
    }
    engine::Log::Info("soundKey {}", Preferences::GetInt(PrefKeys::SoundKey));
}

void Settings::ShowPrivacyPolicy() { world().Get<engine::Device>().OpenURL(SiteLinks::PrivacyPolicy(world())); }

void Settings::ShowTermsOfUse() { world().Get<engine::Device>().OpenURL(SiteLinks::TermsOfUse(world())); }

namespace {
const auto registration = engine::RegisterComponent<Settings>("Settings")
                              .Field("soundOnBtn", &Settings::soundOnBtn)
                              .Field("musicOnBtn", &Settings::musicOnBtn)
                              .Field("onBtn", &Settings::onBtn)
                              .Field("offBtn", &Settings::offBtn)
                              .Field("musicOnTexture", &Settings::musicOnTexture)
                              .Field("musicOffTexture", &Settings::musicOffTexture);
}  // namespace

}  // namespace Halvorn::Track
