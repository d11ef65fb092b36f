#pragma once
// What pages report to the ad scheduler and what a reward is. Values are
// stored and passed as 32-bit integers.

#include <functional>
#include <string_view>

namespace Halvorn::Ads {

enum class PageType {
    Menu = 0,
    LvlSelection = 1,
    Upgrade = 2,
    InGame = 3,
    RequestNewAd = 4,
    ShowNewAd = 5,
    LC = 6,
    LF = 7,
    PreLF = 8,
};

enum class RewardType { WelcomeGift = 0, Coins = 1, DoubleCoins = 2, Resume = 3, WatchVideoAgain = 4 };

enum class RewardDescType { WelcomeGift = 0, WatchVideo = 1, Sharing = 2, Rating = 3, Notification = 4, Other = 5 };

// Chooses the menu-ad document.
enum class GameCategory { Driving = 0, Simulation = 1, Action = 2, Racing = 3, Casual = 4, Tapping = 5, Match3 = 6, Other = 7 };

// Told once when a rewarded video ends: true only when it was watched to the end.
using RewardVideoCallback = std::function<void(bool rewarded)>;

// Network codes of the rotation lists.
inline constexpr int kEmptySlot = 0;
inline constexpr int kNetworkA = 1;
inline constexpr int kNetworkB = 2;
inline constexpr int kNetworkC = 3;

std::string_view PageTypeName(PageType page);

}  // namespace Halvorn::Ads
