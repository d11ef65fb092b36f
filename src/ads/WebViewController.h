#pragma once
// The game's side of the native web views: the more-games and exit views,
// toasts and share intents. Calls the native side by method name and hears
// its callbacks (OpenLink, ExitApp and the hide notification) by name.

#include "engine/object.h"

#include <string>

namespace Halvorn::Ads {

class WebViewController : public engine::Behaviour {
public:
    static WebViewController* instance;

    bool showWebView = false;   // the more-games view is up
    bool showExitView = false;  // the exit view is up

    void Awake() override;
    void Start() override;
    void OnDestroy() override;

    void LoadDummyUrls();
    void ShowToastMsg(const std::string& msg);
    void ShowMoreGames();
    void BackPressedAction();
    // Share intents (the scheduler's FacebookShare and ShareIT).
    void FBShare(const std::string& link);
    void ShareIt();

    // The native side's callbacks.
    void OpenLink(const std::string& packageIdentifier);
    void ExitApp(const std::string& unused);
    void OnWebViewHidden(const std::string& unused);

private:
    void Call(const std::string& method, std::initializer_list<std::string> args = {});
    void Receive(const std::string& method, const std::string& arg);
    void DescribePages();
};

}  // namespace Halvorn::Ads
