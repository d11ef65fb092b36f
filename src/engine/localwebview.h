#pragma once
// Web views on a desktop: the more-games and exit views are overlays drawn in
// the window from the pages the game describes for their links (pictures and
// the store links they lead to); their buttons send the native callbacks.
// Preloading fetches the page's link through the HTTP layer and keeps its
// picture when it is one. Toasts are the engine's toasts; share intents go to
// the social client's share.

#include "engine/texture.h"
#include "engine/webview.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace engine {

class HttpRequest;

struct WebPageEntry {
    std::shared_ptr<Texture> picture;
    std::string link;  // a store link; its button sends OpenLink with the package identifier
};

struct WebPage {
    std::string title;
    std::vector<WebPageEntry> entries;
    bool exitButtons = false;  // "quit" and "stay" buttons of the exit view
};

class LocalWebViewBridge final : public WebViewBridge {
public:
    static constexpr const char* kViewName = "WebView";
    static constexpr const char* kCloseName = "WebViewClose";
    static constexpr const char* kQuitName = "WebViewQuit";

    explicit LocalWebViewBridge(World& world);
    ~LocalWebViewBridge() override;

    void CallStatic(const std::string& method, const std::vector<std::string>& args) override;

    // What a link's view shows.
    void SetPage(const std::string& link, WebPage page);
    // The package identifier of a store or web link ("id=" parameter), else the link itself.
    static std::string PackageOf(const std::string& link);

    bool toastReady() const { return toastReady_; }
    // The link of the view up now, or empty.
    const std::string& shownLink() const { return shownLink_; }
    const std::vector<std::string>& calls() const { return calls_; }
    std::shared_ptr<Texture> preloadedPicture(const std::string& link) const;

private:
    void Preload(const std::string& link);
    void Show(const std::string& link);
    void Hide();

    World& world_;
    bool toastReady_ = false;
    std::map<std::string, WebPage> pages_;
    std::map<std::string, std::shared_ptr<Texture>> preloaded_;
    std::vector<std::shared_ptr<HttpRequest>> loads_;
    std::vector<std::string> calls_;
    std::string shownLink_;
    Ref<GameObject> view_;
};

}  // namespace engine
