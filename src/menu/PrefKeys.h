#pragma once
// Every key of the preference store, with its kind and the value an absent key
// reads as. Components read and write the store directly through these names.

#include <string>

namespace Halvorn::Track::PrefKeys {

// Integers.
inline constexpr const char* UnlockedLevels = "unlockedLevels";      // absent 0; highest level that may start
inline constexpr const char* TotalMoney = "totalmoney";              // absent 0; coin balance
inline constexpr const char* TotalScore = "totalScore";              // absent 0
inline constexpr const char* CurrentTram = "currentTram";            // absent 0; zero-based tram index
inline constexpr const char* MusicKey = "musicKey";                  // absent 0; 1 = music and level effects off
inline constexpr const char* SoundKey = "soundKey";                  // absent 0; 1 = button sounds off
inline constexpr const char* EnableFullScreen = "EnableFullScreen";  // default 0 given
inline constexpr const char* SessionCount = "SessionCount";          // default 0 given
inline constexpr const char* ScocialBtnType = "ScocialBtnType";      // default 0 given; 0 … 3
inline constexpr const char* LastShownMGIndex = "LastShownMGIndex";  // default -1 given
inline constexpr const char* MyCoins = "MyCoins";                    // default 100 given
inline constexpr int LastShownMGIndexDefault = -1;
inline constexpr int MyCoinsDefault = 100;

// Strings; yes/no flags hold exactly "true" or "false".
inline constexpr const char* IsGotWelcomeGift = "IsGotWelcomeGift";  // presence test
inline constexpr const char* IsRated = "IsRated";                    // default "false"
inline constexpr const char* IsFBShared = "IsFBShared";              // default "false"
inline constexpr const char* YoutubeUsed = "YoutubeUsed";            // default "false"
inline constexpr const char* TwitterUsed = "TwitterUsed";            // default "false"
inline constexpr const char* FacebookUsed = "FacebookUsed";          // default "false"
inline constexpr const char* InstagramUsed = "InstagramUsed";        // default "false"
inline constexpr const char* IsGoogleAuthenticate = "IsGoogleAuthenticate";  // default "false"
inline constexpr const char* UnlockTest = "unlockTest";              // written, never read

inline constexpr const char* True = "true";
inline constexpr const char* False = "false";
inline constexpr const char* Unlocked = "unlocked";

// "tramUnlocked" + index in plain decimal: "unlocked" means owned.
std::string TramUnlocked(int index);

}  // namespace Halvorn::Track::PrefKeys

namespace Halvorn::Track::Progress {

// Level unlock rule on completing `selectedLevel`: raise "unlockedLevels" to
// selectedLevel + 1 when selectedLevel >= the stored value; never lower it,
// never cap it.
void UnlockAfterCompleting(int selectedLevel);
// A level is locked while "unlockedLevels" < n.
bool IsLevelLocked(int n);
// Tram ownership: only the exact value "unlocked" counts.
bool IsTramOwned(int index);
// "musicKey" reads 0: music and the in-level effects may play.
bool LevelSoundsOn();

}  // namespace Halvorn::Track::Progress
