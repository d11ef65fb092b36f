#pragma once
// Network B's two banner views: the standard banner (320 x 50, top centre)
// and the medium rectangle (300 x 250, top left), shown on request of the pages.

#include "engine/adnetworks.h"
#include "engine/object.h"

#include <memory>
#include <string>

namespace Halvorn::Ads {

class bannerAd : public engine::Behaviour {
public:
    static bannerAd* instance;

    std::string bannerId;  // empty: the deployment setting "bannerIdB"
    std::shared_ptr<engine::BannerViewB> adBanner;
    std::shared_ptr<engine::BannerViewB> adMediumBanner;
    bool IsMediumBanner = false;

    void Awake() override;
    void Start() override;
    void OnDestroy() override;

    void showBanner();
    void HideBanner();
    void showMediumBanner();
    void HideMediumBanner();
    void RequestBannerAds();
    void RequestMediumBannerAds();
    void DestroyBanner();
    void DestroyMediumBanner();
    void bannerdelay();
};

}  // namespace Halvorn::Ads
