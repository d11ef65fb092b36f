/*
 * Turns a button's object name into a menu action through one table of names. A RoutedButton finds
 * its router when it awakes and passes its name on each click. CheckButtonEvent stores the name
 * and runs ButtonClickEvents at once or after a delay, and that method looks the name up. The name
 * travels in currentButtonName, not as an argument, so the delayed call acts on whatever the field
 * holds when it runs.
 */
#include "menu/CanvasEvents.h"

#include "engine/log.h"
#include "engine/scene.h"
#include "engine/serialize.h"
#include "engine/transform.h"
#include "engine/world.h"
#include "menu/AdHooks.h"
#include "menu/MainMenu.h"
#include "menu/MenuWiring.h"
#include "menu/SceneNames.h"

#include <functional>

namespace Halvorn::Track {

namespace {

struct Route {
    std::string_view name;
    std::function<void(MainMenu&)> action;
};

const std::vector<Route>& Routes() {
    // Built on first use and then shared. The names view string literals, so the views that
    // RoutedNames hands out stay valid.
    static const std::vector<Route> routes = {
        {"playButton",
         [](MainMenu& m) {
             AdHooks::RunActions("ShowNewAd", 1, 0);
             m.ShowTramSelection();
         }},
        {"lbBtn", [](MainMenu&) { engine::Log::Info("lb button pressed"); }},
        {"levelSelectionBtn", [](MainMenu& m) { m.ShowLevelSelection(); }},
        {"backToMenu", [](MainMenu& m) { m.ShowMenu(); }},
        {"tramSelectionBtn",
         [](MainMenu& m) {
             // This button serves as a way back: it returns to the menu if that was the last open
             // page, and otherwise to the tram selection.
             if (MainMenu::lastOpenPage == "Menu")
                 m.ShowMenu();
             else
                 m.ShowTramSelection();
         }},
        {"tsBackBtn", [](MainMenu& m) { m.ShowMenu(); }},
        {"retry",
         [](MainMenu& m) {
             m.world().scenes().LoadScene(SceneNames::Loading);
             Loading::nextlevel = SceneNames::Level(MainMenu::selectedLevel);
         }},
        {"nextBtn", [](MainMenu& m) { m.ShowTramSelection(); }},
        {"replayBtn", [](MainMenu& m) { m.ReplayLevel(); }},
    };
    return routes;
}

}  // namespace

std::vector<std::string_view> CanvasEvents::RoutedNames() {
    std::vector<std::string_view> names;
    for (const Route& r : Routes()) names.push_back(r.name);
    return names;
}

void CanvasEvents::CheckButtonEvent(const std::string& buttonName) {
    // A refused press leaves the stored name as it was and makes no sound.
    if (!MainMenu::canClick) return;
    currentButtonName = buttonName;
    if (MainMenu::_instance) MainMenu::_instance->PlayBtnSound();
    if (buttonPressEffect)
        Invoke(&CanvasEvents::ButtonClickEvents, 0.3f);
    else
        ButtonClickEvents();
}

void CanvasEvents::ButtonClickEvents() {
    MainMenu* menu = MainMenu::_instance;
    // Read again here because the menu may have gone during the 0.3 s delay.
    if (!menu) return;
    engine::Log::Info("button {}", currentButtonName);
    // The names in the table are distinct, so at most one action runs; an unlisted name is only
    // logged.
    for (const Route& r : Routes())
        if (currentButtonName == r.name) r.action(*menu);
}

void RoutedButton::Awake() {
    engine::GameObject* self = gameObject();
    CanvasEvents* router = nullptr;
    // The search starts at the button itself and stops at the nearest router, so a nested router
    // takes precedence over an outer one.
    for (engine::Transform* t = transform(); t && !router; t = t->parent())
        router = t->gameObject()->GetComponent<CanvasEvents>();
    if (!router) {
        engine::Log::Error("menu: button '{}' has no CanvasEvents above it", self->name);
        return;
    }
    // The listener keeps its own name copy and a Ref that is tested at each click, so it needs
    // nothing from this component.
    engine::Ref<CanvasEvents> ref(router);
    std::string name = self->name;
    MenuWiring::OnClick(self, [ref, name] {
        if (CanvasEvents* r = ref.get()) r->CheckButtonEvent(name);
    });
}

namespace {
const auto canvasEventsRegistration = engine::RegisterComponent<CanvasEvents>("CanvasEvents")
                                          .Field("buttonPressEffect", &CanvasEvents::buttonPressEffect)
                                          .Field("currentButtonName", &CanvasEvents::currentButtonName);
const auto routedButtonRegistration = engine::RegisterComponent<RoutedButton>("RoutedButton");
}  // namespace

}  // namespace Halvorn::Track
