#pragma once
// The framework's single instances with the game-services, social and
// web-view components and the pop-up pages on top.

#include "ads/AdsFixture.h"
#include "ads/LCMoreGames.h"
#include "ads/MenuAdPage.h"
#include "ads/RatePage.h"
#include "ads/SharePage.h"
#include "ads/WebViewController.h"
#include "ads/WelcomeGiftPage.h"
#include "engine/device.h"
#include "engine/gameservices.h"
#include "engine/localgameservices.h"
#include "engine/localwebview.h"
#include "engine/social.h"
#include "engine/webview.h"
#include "services/FacebookController.h"
#include "services/PlayServicesController.h"
#include "services/SocialBtnsController.h"

#include <filesystem>

namespace ServicesTest {

using namespace Halvorn::Ads;
using namespace Halvorn::Services;
namespace Keys = Halvorn::Track::PrefKeys;

struct ServicesRig : AdsTest::AdsRig {
    PlayServicesController* play = nullptr;
    SocialBtnsController* strip = nullptr;
    WebViewController* webView = nullptr;
    RatePage* rate = nullptr;
    SharePage* share = nullptr;
    WelcomeGiftPage* gift = nullptr;
    MenuAdPage* menuAd = nullptr;
    LCMoreGames* moreGames = nullptr;

    // An empty prefsPath keeps the preferences and the game services in memory.
    explicit ServicesRig(const std::string& prefsPath = {}) {
        // Done before MakeAll, so the components it adds work with the preferences of this path.
        // The game services put their file in the same folder.
        if (!prefsPath.empty()) engine::Preferences::Install(engine::PreferenceStore::Open(prefsPath));
    }

    // The controllers share the manager's object, while the pages get objects of their own. The
    // closing frame means a test begins with components that have already been through one.
    void MakeAll(bool openMenu = false) {
        MakeFramework(openMenu, false);
        engine::GameObject* g = manager->gameObject();
        webView = g->AddComponent<WebViewController>();
        play = g->AddComponent<PlayServicesController>();
        g->AddComponent<FacebookController>();
        rate = Page<RatePage>("RatePage");
        share = Page<SharePage>("SharePage");
        gift = Page<WelcomeGiftPage>("WelcomeGiftPage");
        menuAd = Page<MenuAdPage>("MenuAdPage");
        moreGames = Page<LCMoreGames>("LCMoreGames");
        strip = Page<SocialBtnsController>("SocialBtns");
        Frame();
    }

    // An empty first scene and menu, so that the scheduler can open the menu.
    void UseScenes() {
        // A valid scene with no objects in it. It cannot fail, so the error string is left alone.
        auto empty = [](std::string*) {
            return std::optional<nlohmann::json>(nlohmann::json{{"objects", nlohmann::json::array()}});
        };
        world.scenes().SetBuildList({"Start", "Menu"});
        world.scenes().RegisterSource("Start", empty);
        world.scenes().RegisterSource("Menu", empty);
        // Loaded at once, so that Start is the active scene when the test goes on.
        world.scenes().LoadSceneNow("Start");
    }
    bool InMenu() { return world.scenes().GetActiveScene()->name == "Menu"; }

    // DontDestroyOnLoad keeps the page's object through the change from Start to Menu, so the
    // pointer returned here stays usable afterwards.
    template <class T>
    T* Page(const char* name) {
        engine::GameObject* g = world.CreateGameObject(name);
        g->AddComponent<DontDestroyOnLoad>();
        return g->AddComponent<T>();
    }

    engine::Device& device() { return world.Get<engine::Device>(); }
    // The cast is to a reference, so any other client throws std::bad_cast here instead of giving
    // a null pointer.
    engine::LocalGameServices& services() {
        return dynamic_cast<engine::LocalGameServices&>(engine::GameServices::Of(world).client());
    }
    engine::LocalWebViewBridge& bridge() {
        return dynamic_cast<engine::LocalWebViewBridge&>(engine::WebViews::Of(world).bridge());
    }
    engine::ui::UISystem& ui() { return engine::ui::UISystem::Of(world); }

    // Picks the opened addresses out of everything the device recorded, in that order and with
    // repeats kept.
    std::vector<std::string> Opened() {
        std::vector<std::string> urls;
        for (const auto& r : device().recorded())
            if (r.what == "OpenURL") urls.push_back(r.value);
        return urls;
    }
};

// A folder of its own for a test that needs files to outlast a run.
struct TempDir {
    std::filesystem::path path;
    // Needs a running test, whose name makes the folder's name. Two of these in one test would
    // share a folder, and the second would empty it.
    TempDir() {
        path = std::filesystem::temp_directory_path() /
               ("tramline-services-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        std::filesystem::remove_all(path);
        std::filesystem::create_directories(path);
    }
    // Declare the folder before the rigs that use it: locals are destroyed in reverse, so the rigs
    // are gone before their files are removed.
    ~TempDir() { std::filesystem::remove_all(path); }
    std::string Prefs() const { return (path / "prefs.sqlite3").string(); }
};

}  // namespace ServicesTest
