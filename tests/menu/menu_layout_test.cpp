#include "MenuFixture.h"

#include "engine/input.h"
#include "engine/rect.h"
#include "engine/transform.h"
#include "engine/ui.h"
#include "menu/ExitPopUp.h"

#include <algorithm>
#include <string_view>
#include <vector>

using namespace Halvorn::Track;
using namespace Halvorn::Track::testing;

namespace {

struct Screen {
    int w, h;
};
// A 4:3 window, the reference, full HD and a phone held upright.
constexpr Screen kScreens[] = {{800, 600}, {1280, 720}, {1920, 1080}, {720, 1280}};

bool Overlap(const engine::Rect& a, const engine::Rect& b) {
    return a.x < b.xMax() && b.x < a.xMax() && a.y < b.yMax() && b.y < a.yMax();
}

constexpr float kLeastTextPixels = 16;

// Every shown button and text of a page, leaving out the level strip, which
// scrolls its buttons on and off the screen by design.
void Collect(engine::GameObject* g, std::vector<engine::GameObject*>& buttons, std::vector<engine::ui::Text*>& texts) {
    if (!g->activeInHierarchy() || g->name == "LevelStrip") return;
    if (g->GetComponent<engine::ui::Button>()) buttons.push_back(g);
    if (auto* t = g->GetComponent<engine::ui::Text>(); t && !t->text.empty()) texts.push_back(t);
    for (engine::Transform* child : g->transform()->children()) Collect(child->gameObject(), buttons, texts);
}

// What a text takes on screen: its box's height, and across a generous guess
// of its width in the game's font (capitals and wide letters 0.8 of the
// size, narrow ones 0.4, the rest 0.64), placed by its alignment.
engine::Rect Extent(const engine::ui::Text& t) {
    const engine::Rect box = t.GetComponent<engine::ui::UIRect>()->ScreenRect();
    const float pixels = static_cast<float>(t.fontSize) * t.canvas()->scaleFactor();
    float ems = 0;
    for (char c : t.text) {
        if (std::string_view("ilIjtfr.:, '").find(c) != std::string_view::npos) ems += 0.4f;
        else if ((c >= 'A' && c <= 'Z') || c == 'm' || c == 'w') ems += 0.8f;
        else ems += 0.64f;
    }
    const float width = std::min(box.width, ems * pixels);
    const int column = static_cast<int>(t.alignment) % 3;
    const float x = column == 0 ? box.x : column == 1 ? box.center().x - width / 2 : box.xMax() - width;
    return {x, box.y, width, box.height};
}

class MenuLayout : public MenuFixture {};

}  // namespace

// Each page of the menu, reached as a player reaches it and settled, at each
// window size, with the pop-ups over them: its buttons and texts lie inside
// the window (a text by the width it takes, which may be less than its box),
// no two buttons cover each other and every text is readable.
TEST_F(MenuLayout, EveryPageFitsTheWindowAtEverySize) {
    const struct {
        const char* page;
        bool fromComplete, fromFailed;
        std::vector<const char*> taps;
        bool backKey = false;  // the exit pop-up
    } pages[] = {{"MenuPage", false, false, {}},
                 {"TramSelectionPage", false, false, {"playButton"}},
                 {"LevelSelectionPage", false, false, {"playButton", "continueBtn"}},
                 {"SettingsPage", false, false, {"settingsBtn"}},
                 {"LevelCompletePage", true, false, {}},
                 {"LevelFailedPage", false, true, {}},
                 {"ExitPanel", false, false, {}, true},
                 {"BuyBox", false, false, {"playButton", "nextTramBtn", "buyBtn"}}};
    for (const auto& p : pages) {
        SCOPED_TRACE(p.page);
        MainMenu::ResetStatics();
        MainMenu::fromLevelComplete = p.fromComplete;
        MainMenu::fromLevelFailed = p.fromFailed;
        world.Get<engine::Input>().SetScreenSize(1280, 720);
        LoadMenu();
        Settle();
        for (const char* tap : p.taps) {
            ASSERT_TRUE(Tap(tap)) << tap;
            Settle();
        }
        if (p.backKey) {
            ASSERT_TRUE(ExitPopUp::instance);
            ExitPopUp::instance->BackPressed();
            Settle();
        }
        engine::GameObject* page = world.Find(p.page);
        ASSERT_TRUE(page && page->activeInHierarchy());
        std::vector<engine::GameObject*> buttons;
        std::vector<engine::ui::Text*> texts;
        Collect(page, buttons, texts);
        ASSERT_FALSE(buttons.empty());
        for (const Screen& s : kScreens) {
            SCOPED_TRACE(std::to_string(s.w) + "x" + std::to_string(s.h));
            world.Get<engine::Input>().SetScreenSize(s.w, s.h);
            ui().Layout();
            auto inside = [&](const std::string& name, const engine::Rect& r) {
                EXPECT_TRUE(r.x >= -0.5f && r.y >= -0.5f && r.xMax() <= s.w + 0.5f && r.yMax() <= s.h + 0.5f)
                    << name << " at (" << r.x << ", " << r.y << ", " << r.width << " x " << r.height << ")";
            };
            std::vector<engine::Rect> placed;
            for (engine::GameObject* b : buttons) {
                const engine::Rect r = b->GetComponent<engine::ui::UIRect>()->ScreenRect();
                inside(b->name, r);
                for (size_t i = 0; i < placed.size(); ++i)
                    EXPECT_FALSE(Overlap(r, placed[i])) << b->name << " covers " << buttons[i]->name;
                placed.push_back(r);
            }
            for (engine::ui::Text* t : texts) {
                inside(t->gameObject()->name, Extent(*t));
                EXPECT_GE(static_cast<float>(t->fontSize) * t->canvas()->scaleFactor(), kLeastTextPixels)
                    << t->gameObject()->name << " \"" << t->text << "\"";
            }
        }
    }
}
