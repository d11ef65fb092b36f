#pragma once
// The level builder's emitters, one per subsystem of a level scene, each
// writing its objects into the LevelScene in the order Build calls them.

namespace Halvorn::Track {

class LevelScene;

namespace LevelEmitters {

// Track: every piece of every line, their links, the junctions, the station's piece.
void EmitTrack(LevelScene& scene);
// The named trigger volumes of the description and the park.
void EmitTriggers(LevelScene& scene);
// The station's trigger, platform, marker and boarding passengers.
void EmitStation(LevelScene& scene);
// The tram selection (first in the scene), the train, the trams, the cameras.
void EmitTramSelection(LevelScene& scene);
void EmitTrain(LevelScene& scene);
// The HUD: throttle, countdown, help hands, junction controls, stick, pop-ups, arrows.
void EmitHud(LevelScene& scene);
// Timer, throttle controller, level controller, the route, sounds, light.
void EmitLevelObjects(LevelScene& scene);
// The passengers who walk in at the first platform while the level opens.
void EmitFirstBoarders(LevelScene& scene);
void EmitScenery(LevelScene& scene);

}  // namespace LevelEmitters

}  // namespace Halvorn::Track
