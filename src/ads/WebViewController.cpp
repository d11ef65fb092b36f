/*
 * Sends requests to the native web views by method name and routes the callbacks that return by
 * name. Awake registers the receiver and fills the scheduler's hooks, so other code reaches this
 * object through AdManager. Two flags remember which view was asked for, and the back action reads
 * them to choose between hiding a view and showing the exit view. Links are read from AdManager at
 * the time of each call, so a newly read configuration counts from the next call on.
 */
#include "ads/WebViewController.h"

#include "ads/AdManager.h"
#include "ads/RatePage.h"
#include "engine/device.h"
#include "engine/localwebview.h"
#include "engine/log.h"
#include "engine/serialize.h"
#include "engine/trace.h"
#include "engine/webview.h"

#include <vector>

namespace Halvorn::Ads {

using engine::Log;

WebViewController* WebViewController::instance = nullptr;

void WebViewController::Awake() {
    instance = this;
    engine::Ref<WebViewController> self(this);
    engine::WebViews::Of(world()).SetReceiver([self](const std::string& method, const std::string& arg) {
        if (self) self->Receive(method, arg);
    });
    // The hooks are set only here, so AdManager must have set its instance before this Awake runs.
    if (auto* manager = AdManager::instance) {
        auto& h = manager->hooks;
        h.loadDummyUrls = [self] { if (self) self->LoadDummyUrls(); };
        h.showMoreGames = [self] { if (self) self->ShowMoreGames(); };
        h.shareIt = [self] { if (self) self->ShareIt(); };
        h.facebookShare = [self](int rewardCoins) {
            auto* m = AdManager::instance;
            if (!self || !m) return;
            self->FBShare(m->ShareUrl);
            // A reward of zero or less shares the link and pays nothing.
            if (rewardCoins > 0) m->AddCoinsWithDelay(2, rewardCoins, RewardDescType::Sharing);
        };
    }
}

void WebViewController::Start() { Call("SetToastObj"); }

void WebViewController::OnDestroy() {
    if (instance == this) instance = nullptr;
}

void WebViewController::Call(const std::string& method, std::initializer_list<std::string> args) {
    engine::WebViews::Of(world()).bridge().CallStatic(method, std::vector<std::string>(args));
}

void WebViewController::Receive(const std::string& method, const std::string& arg) {
    if (method == engine::WebViews::kOpenLink)
        OpenLink(arg);
    else if (method == engine::WebViews::kExitApp)
        ExitApp(arg);
    else if (method == engine::WebViews::kHidden)
        OnWebViewHidden(arg);
    else
        Log::Warning("---- web view: unknown callback {}", method);
}

void WebViewController::DescribePages() {
    // The desktop's views draw what the configuration lists for their links.
    auto* local = dynamic_cast<engine::LocalWebViewBridge*>(&engine::WebViews::Of(world()).bridge());
    auto* manager = AdManager::instance;
    // With any bridge other than the local one the cast gives null, and there are no pages to
    // describe.
    if (!local || !manager) return;
    engine::WebPage games{"More games", {}, false};
    // The link list may be shorter than the picture list: with three pictures and two links the
    // third entry gets an empty link.
    for (std::size_t i = 0; i < manager->MgImgList.size(); ++i)
        games.entries.push_back({manager->MgImgList[i], i < manager->MgLinkToList.size() ? manager->MgLinkToList[i] : ""});
    // The exit page is a copy of the more-games page with another title and buttons, so it must be
    // taken before games is moved from below.
    engine::WebPage exit = games;
    exit.title = "Do you really want to quit?";
    exit.exitButtons = true;
    local->SetPage(manager->MgLink, std::move(games));
    local->SetPage(manager->ExitLink, std::move(exit));
}

void WebViewController::LoadDummyUrls() {
    auto* manager = AdManager::instance;
    if (!manager) return;
    // The local views need their page contents set before they are asked to load these links.
    DescribePages();
    Call("LoadDummyExitView", {manager->ExitLink});
    Call("LoadDummyMoreGamesView", {manager->MgLink});
}

void WebViewController::ShowToastMsg(const std::string& msg) {
    Log::Info("----------- callToShowToastMsg");
    Call("ShowToastMessage", {msg});
}

void WebViewController::ShowMoreGames() {
    auto* manager = AdManager::instance;
    if (!manager) return;
    DescribePages();
    showWebView = true;
    Call("showMoreGamesView", {manager->MgLink, world().Get<engine::Device>().packageIdentifier()});
}

// With both flags false the first press asks for the exit view and sets showExitView; the next
// press hides that view and clears the flag. The more-games flag is tested first.
void WebViewController::BackPressedAction() {
    if (showWebView) {
        Call("hideWebView");
        showWebView = false;
    } else if (showExitView) {
        Call("hideWebView");
        showExitView = false;
    } else {
        auto* manager = AdManager::instance;
        DescribePages();
        // Without a scheduler the exit view is still asked for, with an empty link.
        Call("showExitView", {manager ? manager->ExitLink : std::string(), world().Get<engine::Device>().packageIdentifier()});
        showExitView = true;
    }
}

void WebViewController::FBShare(const std::string& link) {
    engine::Trace::Note(world(), "share", link);
    Call("FBShare", {link});
}

void WebViewController::ShareIt() {
    // Arguments travel as text, so the enum goes out as its decimal number.
    Call("shareIt", {std::to_string(static_cast<int>(RewardDescType::Sharing))});
}

void WebViewController::OpenLink(const std::string& packageIdentifier) {
    Log::Info("---------- OpenLink={}", packageIdentifier);
    world().Get<engine::Device>().OpenURL(RatePage::kStoreDetails + packageIdentifier);
}

void WebViewController::ExitApp(const std::string&) {
    Log::Info("----------ExitApp---");
    world().Get<engine::Device>().Quit();
}

// Clears both flags when the native side reports the view hidden; otherwise the next back press
// would hide a view that is already gone instead of showing the exit view.
void WebViewController::OnWebViewHidden(const std::string&) {
    showWebView = false;
    showExitView = false;
}

namespace {
const auto registration = engine::RegisterComponent<WebViewController>("WebViewController");
}

}  // namespace Halvorn::Ads
