#pragma once
// The names a level scene is built from and looked up by: object names and
// tags that components find at the moment of use, and the trigger volumes'
// names that the cart trigger handler acts on. Spelled as the level data
// spells them ("Verticle Slider" included); every user includes this header
// instead of writing the strings again.

namespace Halvorn::Track::SceneVocabulary {

// Objects found by name.
inline constexpr const char* ThrottleSlider = "Verticle Slider";
inline constexpr const char* Control = "Control";
inline constexpr const char* LeadCart = "Cart1";
inline constexpr const char* BrakeSound = "brakeSound";
inline constexpr const char* CrashSound = "crashSound";
inline constexpr const char* MusicPlayList = "MusicPlayList";
inline constexpr const char* TimerText = "TimerText";
inline constexpr const char* AccelHand = "HandAccel";
inline constexpr const char* BrakeHand = "HandStop";
inline constexpr const char* SwitchHand = "SwitchHand";
inline constexpr const char* LevelCamera = "MainCamera";
inline constexpr const char* CouplingStub = "joint";
inline constexpr const char* ExplosionTemplate = "Explosion";

// AI trams and the parts of the player's train they meet.
inline constexpr const char* AiTramBody = "AiCart";
inline constexpr const char* AiTramTarget = "aiTargetObject";
inline constexpr const char* CartCollider = "cartCollider";
inline constexpr const char* CartCollider2 = "cartCollider2";
inline constexpr const char* CartTrigger = "cartTrigger";

// The HUD's controls and pop-ups, reached by input scripts and the autopilot.
inline constexpr const char* DriverStick = "Stick";
inline constexpr const char* SwitchLeftButton = "SwitchLeft";
inline constexpr const char* SwitchRightButton = "SwitchRight";
inline constexpr const char* CameraButton = "CamButton";
inline constexpr const char* MusicButton = "MusicButton";
inline constexpr const char* PauseButton = "PauseButton";
inline constexpr const char* AiPopUp = "AiPopUp";
inline constexpr const char* AiPopUpClose = "AiPopUpClose";
inline constexpr const char* TurningPopUp = "TurningPopUp";
inline constexpr const char* TurningPopUpClose = "TurningPopUpClose";
inline constexpr const char* TurnLeftArrow = "TurnLeft";
inline constexpr const char* TurnRightArrow = "TurnRight";
inline constexpr const char* PausePage = "PausePage";

// Tags.
namespace Tags {
inline constexpr const char* MainCamera = "MainCamera";
inline constexpr const char* Hud = "HUD";
inline constexpr const char* Timer = "Timer";
inline constexpr const char* MainCameraPos = "mainCameraPos";
inline constexpr const char* ParkCameraPos = "parkCameraPos";
inline constexpr const char* DriverCam = "driverCam";
inline constexpr const char* TramModel = "tramModel";
inline constexpr const char* StationDropCharacters = "StationDropCharacters";
inline constexpr const char* StationPickCharacters = "StationPickCharacters";
inline constexpr const char* StationCharParent = "StationCharParent";  // where alighting passengers go to
}  // namespace Tags

// Names of the trigger volumes along the line.
namespace Triggers {
inline constexpr const char* Brake = "brakeTrigger";
inline constexpr const char* Park = "parkTrigger";
inline constexpr const char* StationStop = "station1Trigger";
inline constexpr const char* StationHold = "station1";
inline constexpr const char* SwitchHelp = "breakTrigger";
inline constexpr const char* NextJunction = "trackSwitchChanger";
inline constexpr const char* TrackCrossed = "trackCrossedTrigger";
inline constexpr const char* LevelFailed = "levelFailedTrigger";
inline constexpr const char* AiBrake = "AiBrakeTrigger";
inline constexpr const char* Turning = "turningTrigger";
inline constexpr const char* TakeLeft = "takeLeftTrigger";
inline constexpr const char* TakeRight = "takeRightTrigger";
inline constexpr const char* CanSwitch = "canSwitch";
inline constexpr const char* CannotSwitch = "cannotSwitch";
inline constexpr const char* AiTram = "aiTriggerCheck";
inline constexpr const char* CartPhysicChanger = "cartPhysicChanger";
inline constexpr const char* CharAnimStart = "charAnimStart";  // a passenger only logs it

}  // namespace Triggers

}  // namespace Halvorn::Track::SceneVocabulary
