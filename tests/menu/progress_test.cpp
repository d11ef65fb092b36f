/*
 * Checks the rules that turn stored preferences into progress: which levels are locked, which
 * trams are owned and whether level sounds play. The fixture tests write raw values through
 * Preferences and then ask Progress, so the store is the only link between the two. The last test
 * needs no store and checks how level numbers and scene names map to each other.
 */
#include "engine/prefs.h"
#include "menu/PrefKeys.h"
#include "menu/SceneNames.h"

#include <gtest/gtest.h>

using namespace Halvorn::Track;
using engine::Preferences;

class ProgressKeys : public ::testing::Test {
protected:
    // Preferences is reached through static calls, so without a new store here the values of one
    // test would leak into the next.
    void SetUp() override { Preferences::Install(engine::PreferenceStore::OpenInMemory()); }
};

TEST_F(ProgressKeys, FreshInstallOpensOnlyTheFirstLevelOnceTheMenuWroteIt) {
    EXPECT_TRUE(Halvorn::Track::Progress::IsLevelLocked(1)) << "nothing is open before the menu writes unlockedLevels = 1";
    Preferences::SetInt(PrefKeys::UnlockedLevels, 1);
    EXPECT_FALSE(Halvorn::Track::Progress::IsLevelLocked(1));
    for (int n = 2; n <= SceneNames::LevelCount; ++n) EXPECT_TRUE(Halvorn::Track::Progress::IsLevelLocked(n)) << n;
    EXPECT_EQ(Preferences::GetInt(PrefKeys::TotalMoney), 0);
    EXPECT_TRUE(Halvorn::Track::Progress::LevelSoundsOn());
}

// The result is the larger of the stored value and completed + 1: 7 stored with 3 completed stays
// 7, while 15 with 15 gives 16.
TEST_F(ProgressKeys, UnlockRuleNeverLowersAndNeverCaps) {
    const struct {
        int stored, completed, expected;
    } cases[] = {{7, 3, 7}, {7, 7, 8}, {15, 15, 16}, {16, 15, 16}, {1, 1, 2}, {0, 1, 2}};
    for (auto c : cases) {
        Preferences::SetInt(PrefKeys::UnlockedLevels, c.stored);
        Halvorn::Track::Progress::UnlockAfterCompleting(c.completed);
        EXPECT_EQ(Preferences::GetInt(PrefKeys::UnlockedLevels), c.expected) << c.completed << " with " << c.stored;
    }
}

TEST_F(ProgressKeys, OnlyTheExactWordUnlockedOwnsATram) {
    EXPECT_EQ(PrefKeys::TramUnlocked(2), "tramUnlocked2");
    EXPECT_EQ(PrefKeys::TramUnlocked(10), "tramUnlocked10");
    EXPECT_FALSE(Halvorn::Track::Progress::IsTramOwned(2)) << "absent";
    for (const char* value : {"locked", "", "Unlocked", "unlocked "}) {
        Preferences::SetString(PrefKeys::TramUnlocked(2), value);
        EXPECT_FALSE(Halvorn::Track::Progress::IsTramOwned(2)) << '"' << value << '"';
    }
    Preferences::SetString(PrefKeys::TramUnlocked(2), "unlocked");
    EXPECT_TRUE(Halvorn::Track::Progress::IsTramOwned(2));
}

TEST_F(ProgressKeys, MusicKeyMutesLevelEffectsButSoundKeyDoesNot) {
    Preferences::SetInt(PrefKeys::SoundKey, 1);
    EXPECT_TRUE(Halvorn::Track::Progress::LevelSoundsOn());
    // SoundKey is still 1 here, so the change in the answer comes from MusicKey alone.
    Preferences::SetInt(PrefKeys::MusicKey, 1);
    EXPECT_FALSE(Halvorn::Track::Progress::LevelSoundsOn());
}

TEST(SceneNames, LevelNamesRoundTrip) {
    EXPECT_EQ(SceneNames::Level(1), "Level1");
    EXPECT_EQ(SceneNames::Level(15), "Level15");
    const struct {
        const char* name;
        // 0 stands for "not a level name"; a leading zero, a lower-case first letter or trailing
        // text is enough for that.
        int number;
    } cases[] = {{"Level1", 1}, {"Level15", 15}, {"Level", 0}, {"Level01", 0}, {"level3", 0}, {"Level3x", 0}, {"Menu", 0}};
    for (auto c : cases) EXPECT_EQ(SceneNames::LevelNumber(c.name), c.number) << c.name;
}
