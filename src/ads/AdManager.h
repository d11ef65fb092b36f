#pragma once
// The scheduler of everything around the game: opens the menu from the first
// scene (after the welcome gift on the very first start), decides when an
// interstitial may be requested and shown and from which network, rotates the
// rewarded-video networks and routes their result, offers the rate and share
// pop-ups after configured levels, and forwards requests to the components
// that serve them. Every scene reaches it through `instance`.

#include "ads/AdTypes.h"
#include "engine/object.h"
#include "engine/sequence.h"
#include "engine/texture.h"

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Halvorn::Ads {

class AdManager : public engine::Behaviour {
public:
    static AdManager* instance;

    // Scene values.
    engine::Ref<engine::GameObject> Loading;  // loading overlay of the first scene
    GameCategory Game_Category = GameCategory::Driving;
    float menuAdDelay = 1;
    std::string AdsHost;       // the configuration file host; empty: the deployment setting "adsHost"
    std::string AllCommonUrl;  // empty: AdsHost + "/ads2018/allcomman.xml"
    std::string MenuAdUrl;     // chosen from Game_Category when created
    std::string ShareUrl;
    int WelcomeGiftReward = 500;
    int RewardToWatchAnotherVideo = 50;
    std::string RateDesc = "Do you like the game? Rate it and get coins!";
    std::string ShareDesc = "Share the game with your friends and get coins!";
    float LcAdDelay = 1.5f, LfAdDelay = 1.5f, PreLfAdDelay = 1, LsAdDelay = 1;
    int RateCoins = 200, ShareCoins = 200;
    // A run that starts in another scene (a level from the command line)
    // keeps the scheduler but does not open the menu or the welcome gift.
    bool openMenuOnStart = true;

    // Values the remote configuration replaces.
    std::vector<int> RatingPopInLevels, SharingPopInLevels;
    std::array<int, 6> AdInPages{1, 0, 0, 4, 0, 6};
    std::vector<int> RotationAdsList{1, 2, 3};
    std::vector<int> RotationVideoAdsList{1, 2, 3};
    int AdDelay = 90;
    double LastAdShownTime = -90;
    int VideoRewardCoins = 0;
    RewardType VideoRewardType = RewardType::WelcomeGift;
    std::shared_ptr<engine::Texture> menuAdImg;
    std::string MenuAdImgLink, MenuAdLinkTo, MgLink, ExitLink;
    bool IsMenuLoaded = false;
    std::vector<std::shared_ptr<engine::Texture>> MgImgList;
    std::vector<std::string> MgImgLinkList, MgLinkToList;
    RewardVideoCallback RewardSuccessEvent;

    // The pages and services of other rooms plug in here when they awake;
    // until one does, its call logs and is skipped.
    struct Hooks {
        std::function<void()> openWelcomeGift;
        std::function<bool()> isWelcomeGiftShowing;
        std::function<void()> openMenuAd;
        std::function<void(std::shared_ptr<engine::Texture>)> setMenuAdTexture;
        std::function<void()> showRatePopUp, showSharePopUp;
        std::function<void(int slots)> createMGList;
        std::function<void()> loadDummyUrls;
        std::function<void()> signIn, showLeaderBoards, showAchievements, showMoreGames;
        std::function<void(int)> submitScore, unlockAchievements, facebookShare;
        std::function<void()> shareIt, showSocialBtns, hideSocialBtns, showLCMoreGames, hideLCMoreGames;
    } hooks;

    void Awake() override;
    void Start() override;
    void OnDestroy() override;

    // Pages.
    void RunActions(PageType CurrentPage, int LvlNo, int score);
    void RequestAd();
    void ShowAd();
    void RequestRewardVideo();
    void ShowRewardVideo(int coins, RewardType type);
    void ShowRewardVideoWithCallback(RewardVideoCallback SuccessCallback);
    bool CheckAndDisplayPopUp(int LvlNo);
    void ShowToast(const std::string& msg);
    void AddCoinsWithDelay(float waitTime, int coins, RewardDescType TypeofDesc);
    // Forwards.
    void ShowLeaderBoards();
    void ShowAchievements();
    void SubmitScore(int score);
    void UnlockAchievements(int LvlNo);
    void ShowMoreGames();
    void ShowRatePopUp();
    void ShowSharePopUp();
    void FacebookShare(int coins);
    void ShareIT();
    void ShowSocialBtns();
    void HideSocialBtns();
    void ShowLCMoreGames();
    void HideLCMoreGames();
    // Follows: open the maker's page on the service, mark it followed, and pay
    // `rewardCoins` (when above 0) 2 s later, whether or not the page opened.
    void FBLike(int rewardCoins);
    void YoutubeSubscribe(int rewardCoins);
    void TwitterFollow(int rewardCoins);
    void InstagramFollow(int rewardCoins);

    // From the adapter, the reader and the welcome-gift page.
    void VideoWatchedSuccessfully(bool isRewarded);
    void SetInitialAdIndex();
    void OpenMenuScene(float waitTime, bool IsFromXml);
    void LoadFirstScene();
    bool isWifi_OR_Data_Availble() const;

    // Seconds since the application started: the cool-down clock.
    static double Now();

    int adIndexAtRAdsList() const { return AdIndexAtRAdsList; }
    int adIndexAtVideoRAdsList() const { return AdIndexAtVideoRAdsList; }
    int sessionCount() const { return SessionCount; }
    bool isMenuAdOpened() const { return IsMenuAdOpened; }

    // The path of the menu-ad document for a category; empty for a value outside the table.
    static std::string MenuAdPath(GameCategory category);

private:
    void RequestAdWithDelay();
    void setNextInterstitialAdIndex();
    void setNextVideoAdIndex();
    void ShowRewardVideoAtSlot();
    void OnSceneLoaded(const std::string& sceneName);
    engine::Sequence OpenMenuSceneAfter(float waitTime, bool IsFromXml);
    engine::Sequence PayAfter(float waitTime, int coins, RewardDescType TypeofDesc);
    void SetLoadingVisible(bool visible);
    void FollowPage(const char* pageSetting, const char* usedKey, int rewardCoins);

    bool IsMenuAdOpened = false;
    float PopUpDelayTime = 1;
    int SessionCount = 0;
    int AdIndexAtRAdsList = -1;
    int AdIndexAtVideoRAdsList = -1;
    int RotationAdCheckCount = 0;
    int RotationVideoAdCheckCount = 0;
};

}  // namespace Halvorn::Ads
