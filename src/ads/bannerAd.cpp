/*
 * Holds two banners from one ad network, a standard one at the top and a medium rectangle at the
 * top left, both using the same bannerId. Start requests both and hides them at once, so they load
 * unseen until a show method is called. Showing one kind hides the other first.
 */
#include "ads/bannerAd.h"

#include "ads/DeploymentSettings.h"
#include "engine/log.h"
#include "engine/serialize.h"
#include "engine/world.h"

namespace Halvorn::Ads {

bannerAd* bannerAd::instance = nullptr;

void bannerAd::Awake() {
    instance = this;
    DeploymentSettings::Fill(bannerId, "bannerIdB");
}

void bannerAd::OnDestroy() {
    if (instance == this) instance = nullptr;
}

void bannerAd::Start() {
    instance = this;
    RequestMediumBannerAds();
    RequestBannerAds();
    if (adMediumBanner) adMediumBanner->Hide();
    if (adBanner) adBanner->Hide();
}

void bannerAd::RequestBannerAds() {
    auto* b = world().Get<engine::AdNetworks>().b.get();
    // Without this network the banner pointers stay null, and the null tests in the show and hide
    // methods turn those calls into no-ops.
    if (!b) return;
    adBanner = b->CreateBanner(bannerId, engine::BannerSize::Standard, engine::BannerPosition::Top);
    adBanner->LoadAd({});
}

void bannerAd::RequestMediumBannerAds() {
    auto* b = world().Get<engine::AdNetworks>().b.get();
    if (!b) return;
    adMediumBanner = b->CreateBanner(bannerId, engine::BannerSize::MediumRectangle, engine::BannerPosition::TopLeft);
    adMediumBanner->LoadAd({});
}

void bannerAd::showBanner() {
    if (adMediumBanner) adMediumBanner->Hide();
    // The standard banner follows 0.2 s later. bannerdelay tests the pointer again because
    // DestroyBanner may have run in between.
    Invoke(&bannerAd::bannerdelay, 0.2f);
}

void bannerAd::bannerdelay() {
    if (adBanner) adBanner->Show();
}

void bannerAd::HideBanner() {
    if (adBanner) adBanner->Hide();
}

void bannerAd::showMediumBanner() {
    if (adBanner) adBanner->Hide();
    IsMediumBanner = true;
    if (adMediumBanner) adMediumBanner->Show();
    engine::Log::Info("display banner");
}

void bannerAd::HideMediumBanner() {
    IsMediumBanner = false;
    if (adMediumBanner) adMediumBanner->Hide();
}

void bannerAd::DestroyBanner() {
    if (adBanner) adBanner->Destroy();
    // Dropping the pointer makes later show and hide calls skip the destroyed banner.
    adBanner.reset();
}

void bannerAd::DestroyMediumBanner() {
    if (adMediumBanner) adMediumBanner->Destroy();
    adMediumBanner.reset();
}

namespace {
const auto registration = engine::RegisterComponent<bannerAd>("bannerAd").Field("bannerId", &bannerAd::bannerId);
}

}  // namespace Halvorn::Ads
