#include "level/GameManager.h"

namespace Halvorn::Track {

GameManager* GameManager::_instance = nullptr;
bool GameManager::gameIsActive = false;

void GameManager::ResetStatics() {
    _instance = nullptr;
    gameIsActive = false;
}

}  // namespace Halvorn::Track
