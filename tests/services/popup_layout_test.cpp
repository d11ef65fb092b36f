// The framework's pop-ups, the web views, the game-services screen and the
// house networks' player and banners, each opened as the game opens it and
// laid out at each window size: inside the window, no two buttons over each
// other, every text readable and inside its box.

#include "ServicesRig.h"

#include "ads/LevelCompleteSample.h"
#include "ads/LevelFailSample.h"
#include "ads/MenuSample.h"
#include "ads/PreLFPage.h"
#include "engine/houseadnetworks.h"
#include "engine/input.h"
#include "engine/rect.h"
#include "engine/transform.h"
#include "engine/ui.h"

#include <functional>
#include <string_view>

namespace ServicesTest {
namespace {

struct Screen {
    int w, h;
};
// A 4:3 window, the reference, full HD and a phone held upright.
constexpr Screen kScreens[] = {{800, 600}, {1280, 720}, {1920, 1080}, {720, 1280}};
constexpr float kLeastTextPixels = 16;

bool Overlap(const engine::Rect& a, const engine::Rect& b) {
    return a.x < b.xMax() && b.x < a.xMax() && a.y < b.yMax() && b.y < a.yMax();
}
std::string Describe(const engine::Rect& r) {
    return "(" + std::to_string(static_cast<int>(r.x)) + ", " + std::to_string(static_cast<int>(r.y)) + ", " +
           std::to_string(static_cast<int>(r.width)) + " x " + std::to_string(static_cast<int>(r.height)) + ")";
}

// A generous guess of the text's width in the game's font (DejaVu Sans), so
// a label that passes here is not cut in the window: capitals and wide
// letters about 0.8 of the size, narrow ones 0.4, the rest 0.64. A text of
// several lines counts its longest.
float TextWidthGuess(std::string_view text, float pixels) {
    float widest = 0, ems = 0;
    for (char c : text) {
        if (c == '\n') ems = 0;
        else if (std::string_view("ilIjtfr.:, '").find(c) != std::string_view::npos) ems += 0.4f;
        else if ((c >= 'A' && c <= 'Z') || c == 'm' || c == 'w') ems += 0.8f;
        else ems += 0.64f;
        widest = std::max(widest, ems);
    }
    return widest * pixels;
}

engine::GameObject* Within(engine::GameObject* g, std::string_view name) {
    if (g->name == name) return g;
    for (engine::Transform* child : g->transform()->children())
        if (engine::GameObject* found = Within(child->gameObject(), name)) return found;
    return nullptr;
}

// Every shown button and text under a pop-up's root.
void Collect(engine::GameObject* g, std::vector<engine::GameObject*>& buttons, std::vector<engine::ui::Text*>& texts) {
    if (!g->activeInHierarchy()) return;
    if (g->GetComponent<engine::ui::Button>()) buttons.push_back(g);
    if (auto* t = g->GetComponent<engine::ui::Text>(); t && !t->text.empty()) texts.push_back(t);
    for (engine::Transform* child : g->transform()->children()) Collect(child->gameObject(), buttons, texts);
}

// The rig over the house networks, so that their player and banners show.
struct PopUpRig : ServicesRig {
    PopUpRig() {
        engine::HouseAdOptions options;
        options.loadSeconds = 0.5;
        options.closeDelaySeconds = 1;
        options.videoSeconds = 6;
        engine::InstallHouseNetworks(world, world.scenes().assetRoot(), options);
        MakeAll();
        world.CreateGameObject("PreLFHost")->AddComponent<PreLFPage>();
        world.CreateGameObject("LevelCompleteHost")->AddComponent<LevelCompleteSample>();
        world.CreateGameObject("LevelFailHost")->AddComponent<LevelFailSample>();
        RunFor(1);  // the house loads are ready
    }
    engine::GameObject* FindShown(std::string_view name) {
        for (auto* canvas : world.FindObjectsOfType<engine::ui::Canvas>())
            if (engine::GameObject* g = Within(canvas->gameObject(), name); g && g->activeInHierarchy()) return g;
        return nullptr;
    }
    void ShowRewardedVideo() {
        manager->RotationVideoAdsList = {kNetworkA};
        manager->SetInitialAdIndex();
        manager->RequestRewardVideo();
        RunFor(1);
        manager->ShowRewardVideo(100, RewardType::Coins);
        Frame();
    }
    void GiveMoreGames() {
        for (int i = 0; i < 4; ++i) {
            manager->MgImgList.push_back(std::make_shared<engine::Texture>());
            manager->MgLinkToList.push_back("market://details?id=game" + std::to_string(i));
        }
    }
};

struct PopUpCase {
    const char* name;  // also the root whose buttons and texts are checked
    std::function<void(PopUpRig&)> open;
};

const PopUpCase kPopUps[] = {
    {"WelcomeGiftPopUp", [](PopUpRig& r) { r.gift->Open(); }},
    {"RatePopUp", [](PopUpRig& r) { r.rate->Open(); }},
    {"RatePopUp",
     [](PopUpRig& r) {
         r.rate->Open();
         r.Frame();
         r.ui().Tap("RateStar5");  // the rate button instead of the thank-you one
     }},
    {"SharePopUp", [](PopUpRig& r) { r.share->Open(); }},
    {"CoinsAddedPopUp", [](PopUpRig& r) { r.popUp->Open(1000, RewardDescType::WelcomeGift); }},
    {"PreLFPage", [](PopUpRig&) { PreLFPage::instance->Open(); }},
    {"LevelCompleteSample", [](PopUpRig&) { LevelCompleteSample::instance->Open(); }},
    {"LevelFailSample", [](PopUpRig&) { LevelFailSample::instance->Open(); }},
    {"MenuSample", [](PopUpRig& r) { r.world.CreateGameObject("MenuSampleHost")->AddComponent<MenuSample>(); }},
    {"MenuAdPage",
     [](PopUpRig& r) {
         r.manager->menuAdImg = std::make_shared<engine::Texture>();
         r.menuAd->SetMenuAdTexture();
         r.menuAd->showMenuAd();
     }},
    {"LCMoreGames",
     [](PopUpRig& r) {
         r.GiveMoreGames();
         r.moreGames->CreateMGList(4);
         r.manager->ShowLCMoreGames();
     }},
    {"SocialBtns", [](PopUpRig& r) { r.strip->Open(); }},
    {"WebViewPanel",
     [](PopUpRig& r) {
         r.GiveMoreGames();
         r.manager->MgLink = "https://halvorn.example/more";
         r.manager->ShowMoreGames();
     }},
    {"WebViewPanel",
     [](PopUpRig& r) {
         r.manager->ExitLink = "https://halvorn.example/exit";
         r.webView->BackPressedAction();  // the exit view, with its quit button
     }},
    {"GameServicesPanel",
     [](PopUpRig& r) {
         auto& services = r.services();
         services.Authenticate(false, [](bool) {});
         r.Frame();
         services.ReportProgress("achievement_above_earth", 100, [](bool) {});
         services.ReportProgress("achievement_at_the_top", 40, [](bool) {});
         r.Frame();
         services.ShowAchievementsUI();
     }},
    {"HouseAd",
     [](PopUpRig& r) {
         r.manager->RotationAdsList = {kNetworkA};
         r.manager->SetInitialAdIndex();
         r.adapter->LoadInterstitialA();
         r.RunFor(1);
         r.manager->ShowAd();
     }},
    {"HouseAd", [](PopUpRig& r) { r.ShowRewardedVideo(); }},  // countdown, progress and skip
    {"HouseAd",
     [](PopUpRig& r) {
         r.ShowRewardedVideo();
         r.RunFor(3.2);  // over: the close button
     }},
    {"HouseBannerFrame",
     [](PopUpRig& r) {
         r.banner->showBanner();
         r.Frame();
     }},
    {"HouseMediumBannerFrame",
     [](PopUpRig& r) {
         r.banner->showMediumBanner();
         r.Frame();
     }},
};

}  // namespace

TEST(PopUpLayout, EveryPopUpFitsTheWindowAndKeepsItsTextReadableAtEverySize) {
    for (const PopUpCase& c : kPopUps) {
        SCOPED_TRACE(c.name);
        PopUpRig run;
        run.world.Get<engine::Input>().SetScreenSize(1280, 720);
        c.open(run);
        run.RunFor(3);  // the entrance tweens are over, the close buttons grown
        engine::GameObject* root = run.FindShown(c.name);
        ASSERT_TRUE(root) << "not shown";
        std::vector<engine::GameObject*> buttons;
        std::vector<engine::ui::Text*> texts;
        Collect(root, buttons, texts);
        ASSERT_FALSE(buttons.empty() && texts.empty());
        for (const Screen& s : kScreens) {
            SCOPED_TRACE(std::to_string(s.w) + "x" + std::to_string(s.h));
            run.world.Get<engine::Input>().SetScreenSize(s.w, s.h);
            run.ui().Layout();
            auto inside = [&](const std::string& name, const engine::Rect& r) {
                EXPECT_TRUE(r.x >= -0.5f && r.y >= -0.5f && r.xMax() <= s.w + 0.5f && r.yMax() <= s.h + 0.5f)
                    << name << " at " << Describe(r);
            };
            inside(c.name, root->GetComponent<engine::ui::UIRect>()->ScreenRect());
            std::vector<engine::Rect> placed;
            for (engine::GameObject* b : buttons) {
                const engine::Rect r = b->GetComponent<engine::ui::UIRect>()->ScreenRect();
                inside(b->name, r);
                for (size_t i = 0; i < placed.size(); ++i)
                    EXPECT_FALSE(Overlap(r, placed[i])) << b->name << " " << Describe(r) << " covers " << buttons[i]->name;
                placed.push_back(r);
            }
            for (engine::ui::Text* t : texts) {
                const std::string& name = t->gameObject()->name;
                const float pixels = static_cast<float>(t->fontSize) * t->canvas()->scaleFactor();
                const engine::Rect box = t->GetComponent<engine::ui::UIRect>()->ScreenRect();
                EXPECT_GE(pixels, kLeastTextPixels) << name << " \"" << t->text << "\"";
                EXPECT_LE(TextWidthGuess(t->text, pixels), box.width) << name << " \"" << t->text << "\"";
                inside(name, box);
            }
        }
    }
}

}  // namespace ServicesTest
