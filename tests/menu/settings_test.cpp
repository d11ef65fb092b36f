/*
 * Drives the settings page and several small menu components, and checks what they leave in the
 * preferences, the audio sources, the device and the materials. The page tests load the whole menu
 * through MenuFixture, open the settings and let time run before they look at anything. The
 * remaining tests build a bare World, add one component and step a frame so that it can start.
 * Preferences are the shared state throughout, so values meant to be read at start must be stored
 * before the menu loads.
 */
#include "MenuFixture.h"

#include "engine/device.h"
#include "engine/mesh.h"
#include "menu/FullScreenController.h"
#include "menu/MusicPlayList.h"
#include "menu/PrefKeys.h"
#include "menu/SetRenderQueue.h"
#include "menu/Settings.h"
#include "menu/WatchToUnlockWeapon.h"

using namespace Halvorn::Track;
using namespace Halvorn::Track::testing;
using engine::Preferences;

namespace {

class SettingsPage : public MenuFixture {
protected:
    // Stored preferences have to be in place before this call, because it loads the menu. The
    // short run gives the page time to appear before it is looked up. The returned object belongs
    // to the world, so a later load of the menu ends its use.
    Settings& Open() {
        LoadMenu();
        menu().ShowSettings();
        Run(0.2);
        auto* s = world.FindObjectOfType<Settings>();
        EXPECT_TRUE(s);
        return *s;
    }
};

}  // namespace

TEST_F(SettingsPage, MusicSwitchMutesWithoutStoppingAndRestartsWhenOn) {
    Settings& s = Open();
    engine::AudioSource* music = Sound(0);
    ASSERT_TRUE(music->isPlaying());
    EXPECT_EQ(Text("musicBtn"), "ON");
    // Playback has to be well past 0.1 before the switch is used, or the later check on time()
    // could not tell a restart from music that simply went on.
    Run(1.0);
    s.CheckMusic();
    EXPECT_EQ(Int(PrefKeys::MusicKey), 1);
    EXPECT_TRUE(music->isPlaying()) << "it keeps playing silently";
    EXPECT_EQ(music->volume, 0.0f);
    EXPECT_EQ(s.musicOnBtn->sprite, s.musicOffTexture);
    EXPECT_EQ(Text("musicBtn"), "OFF");
    Run(0.5);
    s.CheckMusic();
    EXPECT_EQ(Int(PrefKeys::MusicKey), 0);
    EXPECT_EQ(music->volume, 1.0f);
    EXPECT_LT(music->time(), 0.1) << "played from the start";
    EXPECT_EQ(s.musicOnBtn->sprite, s.musicOnTexture);
}

TEST_F(SettingsPage, SoundSwitchSilencesOnlyTheClicks) {
    Settings& s = Open();
    Settle();
    ASSERT_TRUE(Tap("soundBtn"));
    EXPECT_EQ(Int(PrefKeys::SoundKey), 1);
    EXPECT_EQ(s.soundOnBtn->sprite, s.offBtn);
    // A click that is still sounding would hide the result, so it is stopped first; after that
    // only PlayBtnSound could make the source play.
    menu().btnSnd->Stop();
    menu().PlayBtnSound();
    EXPECT_FALSE(menu().btnSnd->isPlaying());
    EXPECT_TRUE(Sound(0)->isPlaying()) << "the music is another switch";
    ASSERT_TRUE(Tap("soundBtn"));
    EXPECT_EQ(Int(PrefKeys::SoundKey), 0);
    menu().PlayBtnSound();
    EXPECT_TRUE(menu().btnSnd->isPlaying());
}

TEST_F(SettingsPage, StoredSwitchesShowAtStartAndDamagedValuesReadAsSet) {
    // The last row holds values the switch itself does not write: 7 and -3 both show OFF, so any
    // nonzero number counts as set, not just 1.
    const struct {
        int music, sound;
        const char *musicText, *soundText;
    } cases[] = {{1, 0, "OFF", "ON"}, {0, 1, "ON", "OFF"}, {7, -3, "OFF", "OFF"}};
    for (auto c : cases) {
        // The cases share one world, so the menu's static state is cleared and both keys are
        // rewritten before Open loads the menu again.
        MainMenu::ResetStatics();
        Preferences::SetInt(PrefKeys::MusicKey, c.music);
        Preferences::SetInt(PrefKeys::SoundKey, c.sound);
        Open();
        EXPECT_EQ(Text("musicBtn"), c.musicText) << c.music;
        EXPECT_EQ(Text("soundBtn"), c.soundText) << c.sound;
    }
}

TEST_F(SettingsPage, SettingsOfTheWrongKindReadAsAbsent) {
    // A string where an integer belongs: the store reads its absent value.
    Preferences::SetString(PrefKeys::MusicKey, "garbage");
    // The unreadable value counts as absent, so loading the menu writes the starting value, which
    // is the 1 expected below.
    Preferences::SetString(PrefKeys::UnlockedLevels, "x");
    Open();
    EXPECT_TRUE(Sound(0)->isPlaying()) << "music on, as for an absent key";
    EXPECT_EQ(Int(PrefKeys::UnlockedLevels), 1);
}

TEST_F(MenuFixture, PrivacyAndTermsOpenTheSitePages) {
    LoadMenu();
    menu().ShowSettings();
    Run(0.2);
    auto* s = world.FindObjectOfType<Settings>();
    s->ShowPrivacyPolicy();
    s->ShowTermsOfUse();
    // The device keeps a record of what it was asked to do, so no browser is needed. Other kinds
    // of request may be in the list, hence the filter, and the order of the two calls is kept.
    const auto& requests = world.Get<engine::Device>().recorded();
    std::vector<std::string> urls;
    for (const auto& r : requests)
        if (r.what == "OpenURL") urls.push_back(r.value);
    ASSERT_EQ(urls.size(), 2u);
    EXPECT_TRUE(urls[0].ends_with("/privacy-policy/")) << urls[0];
    EXPECT_TRUE(urls[1].ends_with("/terms-of-use/")) << urls[1];
}

TEST_F(MenuFixture, FullScreenOnceThePerInstallationSwitch) {
    LoadMenu();
    auto& device = world.Get<engine::Device>();
    EXPECT_FALSE(device.fullScreen());
    Run(1.1);
    EXPECT_TRUE(device.fullScreen());
    EXPECT_EQ(Int(PrefKeys::EnableFullScreen), 1);
    // Full screen is turned off by hand while the stored key stays 1. The second load runs longer
    // than the first did, so a repeated switch would have had time to show.
    device.SetFullScreen(false);
    ASSERT_TRUE(world.scenes().LoadSceneNow(SceneNames::Menu));
    Run(1.5);
    EXPECT_FALSE(device.fullScreen()) << "only the first creation switches";
}

TEST(MusicPlayList, ChangeMusicWrapsAndIsSilencedByTheMusicKey) {
    engine::Preferences::Install(engine::PreferenceStore::OpenInMemory());
    engine::World world;
    auto* holder = world.CreateGameObject("Music");
    auto* list = holder->AddComponent<MusicPlayList>();
    for (int i = 0; i < 3; ++i) {
        auto* track = world.CreateGameObject("Track")->AddComponent<engine::AudioSource>();
        // With playOnAwake off, a track that plays can only have been started by the list.
        track->playOnAwake = false;
        track->clip = engine::SynthesizeClip("t", {});
        list->allSounds.push_back(track);
    }
    // The index is set before the first frame, which starts that track. Being the last of three,
    // it makes ChangeMusic wrap: 2 + 1 = 3 goes back to 0.
    list->musicIndx = 2;
    world.Frame(0.02f);
    EXPECT_TRUE(list->allSounds[2]->isPlaying());
    list->ChangeMusic();
    EXPECT_EQ(list->musicIndx, 0);
    EXPECT_TRUE(list->allSounds[0]->isPlaying());
    EXPECT_FALSE(list->allSounds[2]->isPlaying());
    engine::Preferences::SetInt(PrefKeys::MusicKey, 1);
    list->ChangeMusic();
    EXPECT_EQ(list->musicIndx, 0) << "muted: not even the index moves";
}

TEST(SetRenderQueue, QueuesOverrideTheFirstAndUnsetChangesNothing) {
    engine::World world;
    // With no list, even the single queue value 5 is ignored. An empty list lets 5 reach the first
    // material only. A filled list replaces 5 and is applied by position, so {3100} leaves the
    // second material at 2000 and the third entry of {10, 20, 30} has no material to go to.
    const struct {
        std::optional<std::vector<int>> queues;
        std::vector<int> expected;
    } cases[] = {{std::nullopt, {2000, 2000}},
                 {std::vector<int>{}, {5, 2000}},
                 {std::vector<int>{3100}, {3100, 2000}},
                 {std::vector<int>{10, 20, 30}, {10, 20}}};
    for (const auto& c : cases) {
        auto* g = world.CreateGameObject("Thing");
        auto* r = g->AddComponent<engine::MeshRenderer>();
        r->materials = {std::make_shared<engine::Material>(), std::make_shared<engine::Material>()};
        auto* q = g->AddComponent<SetRenderQueue>();
        q->queue = 5;
        q->queues = c.queues;
        world.Frame(0.02f);
        EXPECT_EQ(r->materials[0]->renderQueue, c.expected[0]);
        EXPECT_EQ(r->materials[1]->renderQueue, c.expected[1]);
    }
}

TEST(WatchToUnlock, TheLastVideoUnlocksAndRecordsIt) {
    engine::Preferences::Install(engine::PreferenceStore::OpenInMemory());
    engine::World world;
    engine::ScopedLogCapture log;
    auto* g = world.CreateGameObject("Watch");
    auto* w = g->AddComponent<WatchToUnlockWeapon>();
    // Each CheckCount call counts one video: the first leaves 2 - 1 = 1 and shows the toast, the
    // second leaves none, so the object is switched off and the unlock is stored.
    w->TotalViews = 2;
    world.Frame(0.02f);
    w->CheckCount();
    EXPECT_EQ(engine::ui::UISystem::Of(world).toastText(), "Watch 1 more videosto unlock");
    EXPECT_TRUE(g->activeSelf());
    w->CheckCount();
    EXPECT_FALSE(g->activeSelf());
    EXPECT_EQ(engine::Preferences::GetString(PrefKeys::UnlockTest), "true");
    EXPECT_TRUE(log->Contains("toast: Succefully Unlocked Train"));
    EXPECT_EQ(WatchToUnlockWeapon::WatchLine(3), "Watch 3 videos\nto unlock");
}
