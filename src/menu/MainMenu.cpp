#include "menu/MainMenu.h"

#include "engine/serialize.h"

namespace Halvorn::Track {

int MainMenu::selectedLevel = 0;
bool MainMenu::fromLevelComplete = false;
bool MainMenu::fromLevelFailed = false;
std::string MainMenu::lastOpenPage;
bool MainMenu::canClick = false;
MainMenu* MainMenu::_instance = nullptr;
std::string Loading::nextlevel;

void MainMenu::ResetStatics() {
    selectedLevel = 0;
    fromLevelComplete = false;
    fromLevelFailed = false;
    lastOpenPage.clear();
    canClick = false;
    _instance = nullptr;
    Loading::nextlevel.clear();
}

void MainMenu::Awake() { _instance = this; }

void MainMenu::OnDestroy() {
    if (_instance == this) _instance = nullptr;
}

namespace {
const auto mainMenuRegistration = engine::RegisterComponent<MainMenu>("MainMenu");
}

}  // namespace Halvorn::Track
