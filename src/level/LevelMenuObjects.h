#pragma once
// What the menus add to every level scene, as scene-document objects: the
// pause page (a canvas above the HUD with the resume, restart and home
// buttons and `PauseGame`), the object that turns the back key, P and a lost
// window focus into a pause, and the level music playlist.

#include "engine/serialize.h"

namespace Halvorn::Track::LevelMenuObjects {

// Root objects to add to a level scene; their ids start at `firstId`.
engine::Json Objects(long firstId);

}  // namespace Halvorn::Track::LevelMenuObjects
