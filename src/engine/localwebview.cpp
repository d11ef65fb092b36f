/*
 * Turns named web view calls into work inside the engine: toasts, shares, preloads and a pop-up
 * built from the page stored for a link. CallStatic is the entry point and picks the private step
 * by method name. SetPage and Preload should come before Show, because Show copies the page and
 * looks up the picture once, while it builds the view. Buttons answer through WebViews::Send, and
 * their listeners hold this object's address.
 */
#include "engine/localwebview.h"

#include "engine/device.h"
#include "engine/http.h"
#include "engine/localsocial.h"
#include "engine/log.h"
#include "engine/social.h"
#include "engine/uifactory.h"
#include "engine/uisystem.h"

namespace engine {

LocalWebViewBridge::LocalWebViewBridge(World& world) : world_(world) {}

// The load callbacks and the view's button listeners both capture this object, so the requests are
// cancelled and the view destroyed while the members still exist.
LocalWebViewBridge::~LocalWebViewBridge() {
    for (auto& load : loads_) load->Cancel();
    if (view_) world_.DestroyImmediate(view_.get());
}

// Takes the text between the first "id=" and the next '&' or the end. For "x?id=abc&h=1", at is 2
// and end is 8, so three characters from index 5 give "abc".
std::string LocalWebViewBridge::PackageOf(const std::string& link) {
    auto at = link.find("id=");
    if (at == std::string::npos) return link;
    auto end = link.find('&', at);
    return link.substr(at + 3, end == std::string::npos ? std::string::npos : end - at - 3);
}

void LocalWebViewBridge::SetPage(const std::string& link, WebPage page) { pages_[link] = std::move(page); }

std::shared_ptr<Texture> LocalWebViewBridge::preloadedPicture(const std::string& link) const {
    auto it = preloaded_.find(link);
    return it == preloaded_.end() ? nullptr : it->second;
}

void LocalWebViewBridge::CallStatic(const std::string& method, const std::vector<std::string>& args) {
    // A missing argument reads as an empty string, so each branch can ask for arg(0) without
    // checking the count.
    auto arg = [&](std::size_t i) { return i < args.size() ? args[i] : std::string(); };
    // Recorded before the dispatch, so unknown methods appear too, with the first argument only:
    // "showExitView(link)".
    calls_.push_back(method + (args.empty() ? "" : "(" + arg(0) + ")"));
    if (method == "SetToastObj") {
        toastReady_ = true;
    } else if (method == "ShowToastMessage") {
        ui::UISystem::Of(world_).ShowToast(arg(0));
    } else if (method == "LoadDummyExitView" || method == "LoadDummyMoreGamesView") {
        Preload(arg(0));
    } else if (method == "showMoreGamesView" || method == "showExitView") {
        Show(arg(0));
    } else if (method == "hideWebView") {
        Hide();
    } else if (method == "FBShare") {
        auto& social = Social::Of(world_).client();
        // The local client is given the link directly, as nobody waits for a result here; another
        // client gets the full ShareLink with no callback.
        if (auto* local = dynamic_cast<LocalSocialClient*>(&social)) local->Share(arg(0));
        else social.ShareLink(arg(0), "", "", "", nullptr);
    } else if (method == "shareIt") {
        // The platform's share sheet for the game's own link (the "shareUrl" setting).
        const std::string link = world_.Get<Device>().Setting("shareUrl");
        auto& social = Social::Of(world_).client();
        if (auto* local = dynamic_cast<LocalSocialClient*>(&social)) local->Share(link);
        else social.ShareLink(link, "", "", "", nullptr);
    } else {
        Log::Warning("web view: unknown method {}", method);
    }
}

void LocalWebViewBridge::Preload(const std::string& link) {
    // A link enters preloaded_ only when its request completes well, so one that failed can be
    // asked for again.
    if (link.empty() || preloaded_.count(link)) return;
    auto request = world_.Get<HttpService>().client.Get(link);
    request->onComplete = [this, link](const HttpRequest& r) {
        if (!r.ok()) {
            Log::Warning("web view: {} did not load: {}", link, r.error());
            return;
        }
        // A reply that is no picture is stored as null: the link counts as loaded and is not
        // fetched again, and Show leaves out the banner.
        if (auto picture = r.Picture()) preloaded_[link] = std::make_shared<Texture>(std::move(*picture));
        else preloaded_[link] = nullptr;
    };
    // Kept so that the destructor can reach the request and cancel it.
    loads_.push_back(request);
}

void LocalWebViewBridge::Show(const std::string& link) {
    using namespace ui;
    // One view at a time: the old one goes before view_ and shownLink_ are set anew.
    Hide();
    const auto it = pages_.find(link);
    // A link without a stored page still gets a view, titled with the link itself and without
    // entries.
    WebPage page = it != pages_.end() ? it->second : WebPage{link, {}, false};
    Canvas* canvas = MakeCanvas(world_, kViewName, 90);
    ScaleAsPopUp(*canvas);
    world_.KeepAcrossLoads(canvas->gameObject());
    view_ = canvas->gameObject();
    shownLink_ = link;
    ui::Image* panel = MakePanel(*canvas, "WebViewPanel", Placement::Fill(), {0.93f, 0.94f, 0.96f, 1});
    MakeText(*panel, "WebViewTitle", Placement::At({0.5f, 1}, {540, 60}, {0, -20}), page.title, 34,
             {0.1f, 0.1f, 0.15f, 1});
    if (auto banner = preloadedPicture(link)) {
        ui::Image* picture = MakePanel(*panel, "WebViewBanner", Placement::At({0.5f, 1}, {600, 200}, {0, -90}), Color::White());
        picture->texture = banner;
        picture->preserveAspect = true;
    }
    for (std::size_t i = 0; i < page.entries.size(); ++i) {
        // Four to a row within the pop-up square, two rows above the quit button.
        const float x = (static_cast<float>(i % 4) - 1.5f) * 170;
        // i / 4 is a whole-number division that gives the row. Entry 5 is in column 1 of row 1: x
        // = (1 - 1.5) * 170 = -85 and y = -300 - 170 = -470.
        const float y = -300 - 170 * static_cast<float>(i / 4);
        Button* tile = MakeButton(*panel, "WebViewEntry" + std::to_string(i), Placement::At({0.5f, 1}, {150, 150}, {x, y}),
                                  "", Color::White());
        if (auto* image = tile->GetComponent<ui::Image>()) image->texture = page.entries[i].picture;
        const std::string package = PackageOf(page.entries[i].link);
        // The package is captured by value because page is a local copy that ends with this call.
        tile->onClick.AddListener([this, package] { WebViews::Of(world_).Send(WebViews::kOpenLink, package); });
    }
    if (page.exitButtons) {
        MakeButton(*panel, kQuitName, Placement::At({0.5f, 0}, {260, 70}, {-150, 60}), "Quit", {0.7f, 0.2f, 0.2f, 1})
            ->onClick.AddListener([this] { WebViews::Of(world_).Send(WebViews::kExitApp, ""); });
    }
    MakeButton(*panel, kCloseName, Placement::At({1, 1}, {64, 64}, {-16, -16}), "X", {0.3f, 0.3f, 0.35f, 1})
        ->onClick.AddListener([this] {
            // shownLink_ is already empty when kHidden is sent. Only this button sends it;
            // hideWebView and a replacing Show take the view down without a message.
            Hide();
            WebViews::Of(world_).Send(WebViews::kHidden, "");
        });
    Log::Info("web view: showing {} ({} entries)", link, page.entries.size());
}

// This can run inside the close button's own listener, so the caller may sit under the very view
// being destroyed. Without a view it only clears the link.
void LocalWebViewBridge::Hide() {
    if (view_) {
        view_->SetActive(false);
        world_.Destroy(view_.get());
    }
    view_ = Ref<GameObject>();
    shownLink_.clear();
}

}  // namespace engine
