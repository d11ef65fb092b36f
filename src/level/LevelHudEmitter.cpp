#include "level/LevelEmitters.h"
#include "level/LevelScene.h"
#include "menu/SceneVocabulary.h"
#include "track/SpeedControl.h"

#include <algorithm>
#include <string_view>

namespace Halvorn::Track::LevelEmitters {

using engine::Json;
using namespace SceneJson;

namespace {

// The page is 720 units along the window's shorter side, whatever its shape:
// text and buttons keep their size on screen from a 4:3 window to full HD
// and in portrait, where matching the width would shrink them to half.
Json HudCanvasFields() { return Json{{"referenceResolution", Json::array({720, 720})}, {"screenMatchMode", 1}}; }

struct HudIds {
    long aiPopUp = 0, turningPopUp = 0, turnLeft = 0, turnRight = 0;
};

Json Rect(LevelScene& s, const char* name, engine::Vector2 anchor, engine::Vector2 size, engine::Vector2 pos, Json extra = Json::array(),
          long id = 0) {
    Json components = Json::array({Component("UIRect", LevelScene::ComponentId(id ? id : s.NewId(), 0),
                                             Json{{"anchorMin", Json::array({anchor.x, anchor.y})},
                                                  {"anchorMax", Json::array({anchor.x, anchor.y})},
                                                  {"sizeOffset", Json::array({size.x, size.y})},
                                                  {"anchorOffset", Json::array({pos.x, pos.y})}})});
    for (auto& c : extra) components.push_back(std::move(c));
    Json o{{"name", name}, {"components", std::move(components)}};
    if (id) o["id"] = id;
    return o;
}
Json ImageOf(const engine::Color& c) { return Component("Image", Json{{"color", C(c)}}); }
Json TextOf(const std::string& text, int size) {
    return Component("Text", Json{{"text", text}, {"fontSize", size}, {"alignment", 4}});
}

Json Label(LevelScene& s, const std::string& text, engine::Vector2 size, int fontSize) {
    return Rect(s, "Label", {0.5f, 0.5f}, size, {0, 0}, Json::array({TextOf(text, fontSize)}));
}
Json HudButton(LevelScene& s, const char* name, engine::Vector2 anchor, engine::Vector2 size, engine::Vector2 pos, const std::string& text) {
    Json b = Rect(s, name, anchor, size, pos, Json::array({ImageOf({0.12f, 0.14f, 0.18f, 0.8f}), Component("Button")}));
    b["children"] = Json::array({Label(s, text, size, 24)});
    return b;
}
// A help pop-up in the middle of the screen; it stops time until its close button is pressed.
Json PopUp(LevelScene& s, const char* name, const char* closeName, long id, const char* text) {
    Json p = Rect(s, name, {0.5f, 0.5f}, {640, 260}, {0, 40}, Json::array({ImageOf({0.05f, 0.06f, 0.1f, 0.9f})}), id);
    p["active"] = false;
    p["children"] = Json::array({Rect(s, "Label", {0.5f, 0.5f}, {600, 120}, {0, 40}, Json::array({TextOf(text, 30)})),
                                 HudButton(s, closeName, {0.5f, 0.5f}, {200, 70}, {0, -70}, "OK")});
    return p;
}
// Below the readouts and above the throttle's top, so a shown arrow covers nothing the driver reads.
Json TurnArrow(LevelScene& s, const char* name, long id, float x, const char* text) {
    Json a = Rect(s, name, {0.5f, 1}, {240, 70}, {x, -258}, Json::array({ImageOf({0.95f, 0.8f, 0.1f, 0.9f})}), id);
    a["active"] = false;
    a["children"] = Json::array({Label(s, text, {230, 62}, 26)});
    return a;
}

// The junction controls, the driver stick, camera, music and pause, the
// help pop-ups and the turn arrows; pop-ups last, so they lie on top. The
// HUD's page is at least 720 units each way (`EmitHud`), so everything here
// fits a 720 x 720 page: the corners' clusters never meet, and the top
// right buttons stand one under the other, clear of the 320-pixel banner the
// level shows at the top centre even in a 720-pixel-wide portrait window.
void AddHudControls(LevelScene& s, HudIds& ids, Json& children) {
    ids = {s.NewId(), s.NewId(), s.NewId(), s.NewId()};
    children.push_back(HudButton(s, SceneVocabulary::SwitchLeftButton, {0, 0}, {150, 70}, {100, 250}, "< Left"));
    children.push_back(HudButton(s, SceneVocabulary::SwitchRightButton, {0, 0}, {150, 70}, {270, 250}, "Right >"));
    // The knob travels a tenth of the screen's width: about 128 HUD units either way,
    // past the 100 that throw a junction.
    Json base = Rect(s, "StickBase", {0, 0}, {300, 110}, {185, 110}, Json::array({ImageOf({0.1f, 0.1f, 0.12f, 0.6f})}));
    base["children"] = Json::array({Rect(s, SceneVocabulary::DriverStick, {0.5f, 0.5f}, {90, 90}, {0, 0},
                                         Json::array({ImageOf({0.9f, 0.9f, 0.92f, 1}),
                                                      Component("InvectorJoystick", Json{{"MovementRange", 0.1},
                                                                                         {"axesToUse", 1}})}))});
    children.push_back(std::move(base));
    children.push_back(HudButton(s, SceneVocabulary::CameraButton, {1, 1}, {110, 60}, {-75, -45}, "Camera"));
    children.push_back(HudButton(s, SceneVocabulary::MusicButton, {1, 1}, {110, 60}, {-75, -115}, "Music"));
    children.push_back(HudButton(s, SceneVocabulary::PauseButton, {0, 1}, {130, 60}, {85, -45}, "Pause"));
    children.push_back(TurnArrow(s, SceneVocabulary::TurnLeftArrow, ids.turnLeft, -150, "<< Turn left"));
    children.push_back(TurnArrow(s, SceneVocabulary::TurnRightArrow, ids.turnRight, 150, "Turn right >>"));
    children.push_back(PopUp(s, SceneVocabulary::AiPopUp, SceneVocabulary::AiPopUpClose, ids.aiPopUp,
                             "A tram is ahead: slow down"));
    children.push_back(PopUp(s, SceneVocabulary::TurningPopUp, SceneVocabulary::TurningPopUpClose, ids.turningPopUp,
                             "A turn is coming: take it slowly"));
}

// Metres along the route from the main line's start to `at` on `line`: the
// line's own distance plus the length of every line it branches off.
double RouteDistance(const LevelScene& s, int line, double at) {
    std::vector<int> parent(s.d.lines.size(), -1);
    for (size_t l = 0; l < s.d.lines.size(); ++l)
        if (const auto& junction = s.d.lines[l].pieces.back().junction)
            for (const std::string& branch : junction->positions)
                if (int b = s.d.LineIndex(branch); b >= 0) parent[static_cast<size_t>(b)] = static_cast<int>(l);
    double total = at;
    for (int x = parent[static_cast<size_t>(line)], guard = 0; x >= 0 && guard < 8; x = parent[static_cast<size_t>(x)], ++guard)
        total += s.g.LineLength(x);
    return total;
}

// Marks beside the throttle: brake at the bottom (where the brakes squeal),
// the line's cruising speed, and full power at the top. A cruising mark
// close to either end (or at it) keeps its label a line away from that end's.
void AddThrottleMarks(LevelScene& s, Json& children) {
    constexpr float kLabelHeight = 26, kLabelGap = 2;
    const float max = static_cast<float>(s.d.sliderMax), height = 340;
    const float cruise = static_cast<float>(s.d.driveSpeed) / (SpeedControl::kReferenceFrameTime * 50);
    const struct {
        const char* name;
        const char* text;
        float value;
        engine::Color colour;
    } marks[] = {{"MarkBrake", "Brake", 0, {0.85f, 0.2f, 0.15f, 1}},
                 {"MarkCruise", "Cruise", std::min(cruise, max), {0.95f, 0.8f, 0.2f, 1}},
                 {"MarkPower", "Power", max, {0.3f, 0.8f, 0.35f, 1}}};
    for (const auto& m : marks) {
        const float y = -height / 2 + height * m.value / max;
        children.push_back(Rect(s, m.name, {0.5f, 0.5f}, {20, 4}, {-30, y}, Json::array({ImageOf(m.colour)})));
        const bool between = std::string_view(m.name) == "MarkCruise";
        const float labelY =
            between ? std::clamp(y, -height / 2 + kLabelHeight + kLabelGap, height / 2 - kLabelHeight - kLabelGap) : y;
        children.push_back(Rect(s, "MarkLabel", {0.5f, 0.5f}, {90, kLabelHeight}, {-90, labelY},
                                Json::array({Component("Text", Json{{"text", m.text}, {"fontSize", 20}, {"alignment", 5}})})));
    }
}

// The speed and next-stop readouts at the left, under the countdown's row
// and above where the turn arrows show, wide enough for the longest stop
// name with its distance, and what they count against.
void AddReadouts(LevelScene& s, Json& children, Json& components) {
    const long speedId = s.NewId(), stopId = s.NewId();
    Json readoutText = Component("Text", Json{{"text", ""}, {"fontSize", 28}, {"alignment", 3}});
    Json stopLabel = Component("Text", Json{{"text", ""}, {"fontSize", 24}, {"alignment", 3}});
    children.push_back(Rect(s, "SpeedText", {0, 1}, {320, 36}, {180, -166}, Json::array({std::move(readoutText)}), speedId));
    children.push_back(Rect(s, "StopText", {0, 1}, {320, 32}, {180, -202}, Json::array({std::move(stopLabel)}), stopId));
    const double half = s.d.cartLength / 2, startFront = s.CartDistance(0) + half;
    Json stops = Json::array(), names = Json::array();
    for (size_t i = 0; i < s.d.stations.size(); ++i) {
        const LevelGeometry::Piece& piece = s.g.pieces()[static_cast<size_t>(s.StationPiece(i))];
        stops.push_back(RouteDistance(s, piece.line, piece.startDistance + s.StationStopDistance() + half) - startFront);
        names.push_back(s.d.stations[i].sign);
    }
    if (s.d.park) {
        stops.push_back(RouteDistance(s, s.d.park->line, s.d.park->at) - startFront);
        names.push_back("End");
    }
    components.push_back(Component("HudReadout", Json{{"cart", LevelScene::Ref(s.cartIds.front())},
                                                      {"speedText", LevelScene::Ref(speedId)}, {"stopText", LevelScene::Ref(stopId)},
                                                      {"stops", stops}, {"stopNames", names}}));
}

}  // namespace

void EmitHud(LevelScene& s) {
    HudIds ids;
    s.sliderId = s.NewId();
    s.timerTextId = s.NewId();
    s.handAccelId = s.NewId();
    s.handStopId = s.NewId();
    s.switchHandId = s.NewId();
    long fillId = s.NewId(), handleId = s.NewId();
    const double max = s.d.sliderMax;

    // The fill stretches inside its area and the handle slides inside its
    // own, both along the slider's height.
    Json fillArea = Rect(s, "Fill Area", {0.5f, 0.5f}, {24, 340}, {0, 0}, Json::array({ImageOf({0.1f, 0.1f, 0.12f, 0.8f})}));
    fillArea["children"] = Json::array(
        {Rect(s, "Fill", {0.5f, 0.5f}, {0, 0}, {0, 0}, Json::array({ImageOf({0.95f, 0.55f, 0.1f, 1})}), fillId)});
    Json handleArea = Rect(s, "Handle Slide Area", {0.5f, 0.5f}, {24, 340}, {0, 0});
    handleArea["children"] = Json::array(
        {Rect(s, "Handle", {0.5f, 0.5f}, {46, 34}, {0, 0}, Json::array({ImageOf({0.92f, 0.92f, 0.9f, 1})}), handleId)});
    Json sliderObj = Rect(s, SceneVocabulary::ThrottleSlider, {1, 0}, {80, 360}, {-90, 225},
                          Json::array({Component("Slider", Json{{"minValue", 0}, {"maxValue", max}, {"wholeNumbers", true}, {"direction", 2},
                                                                {"fillRect", LevelScene::Ref(LevelScene::ComponentId(fillId, 0))}, {"handleRect", LevelScene::Ref(LevelScene::ComponentId(handleId, 0))}})}),
                          s.sliderId);
    sliderObj["children"] = Json::array({std::move(fillArea), std::move(handleArea)});
    AddThrottleMarks(s, sliderObj["children"]);
    // Below the top-centre banner, which the level shows while driving, and
    // below the top row of buttons.
    Json timer = Rect(s, SceneVocabulary::TimerText, {0.5f, 1}, {180, 64}, {0, -112}, Json::array({TextOf("--:--", 44)}), s.timerTextId);
    // The hands show above the bottom corners' controls, on the side of the
    // control they ask for, and cover none of them; the throttle's two never
    // show together, so they share a place.
    auto hand = [&](const char* name, long id, const char* text, engine::Vector2 anchor, float x) {
        Json h = Rect(s, name, anchor, {340, 90}, {x, 345}, Json::array({ImageOf({0.05f, 0.05f, 0.08f, 0.75f})}), id);
        h["active"] = false;
        h["children"] = Json::array({Rect(s, "Label", {0.5f, 0.5f}, {330, 80}, {0, 0}, Json::array({TextOf(text, 26)}))});
        return h;
    };
    Json children = Json::array({std::move(sliderObj), std::move(timer)});
    AddHudControls(s, ids, children);
    Json controller{{"aiPopUp", LevelScene::Ref(ids.aiPopUp)}, {"turningPopUp", LevelScene::Ref(ids.turningPopUp)},
                    {"takeLeftObj", LevelScene::Ref(ids.turnLeft)}, {"TakeRightObj", LevelScene::Ref(ids.turnRight)}};
    Json components = Json::array({Component("Canvas", HudCanvasFields()),
                                   Component("UiController", controller), Component("ThrottleKeys"), Component("HudKeys")});
    AddReadouts(s, children, components);
    Json hud{{"id", s.NewId()}, {"name", SceneVocabulary::Tags::Hud}, {"tag", SceneVocabulary::Tags::Hud},
             {"components", std::move(components)}, {"children", std::move(children)}};
    s.objects.push_back(std::move(hud));
    // The help hands have a canvas of their own: the level controller shows the
    // first one from the first frame, while the HUD is still hidden.
    s.objects.push_back(Json{{"name", "Help"},
                             {"components", Json::array({Component("Canvas", HudCanvasFields())})},
                             {"children", Json::array({hand(SceneVocabulary::AccelHand, s.handAccelId, "Push the throttle up", {1, 0}, -400),
                                                       hand(SceneVocabulary::BrakeHand, s.handStopId, "Pull the throttle down", {1, 0}, -400),
                                                       hand(SceneVocabulary::SwitchHand, s.switchHandId, "Push the stick right", {0, 0}, 190)})}});
}

}  // namespace Halvorn::Track::LevelEmitters
