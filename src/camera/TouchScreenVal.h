#pragma once
// A screen area that tracks one finger and reports its drag each frame.
// Area coordinates have y measured downwards from the top edge. A plain
// value held by the input component, set up in the scene.

#include "camera/TouchPosition.h"
#include "engine/rect.h"
#include "engine/serialize.h"

namespace Halvorn::Track {

class TouchScreenVal {
public:
    // Anchored in the middle, placed at once for the current screen.
    TouchScreenVal();
    TouchScreenVal(TouchPosition position, engine::Rect buttonArea);

    TouchPosition Position = TouchPosition::Middle;
    engine::Rect ButtonArea;
    engine::Rect AreaTouch;
    float valx = 0.0f, valy = 0.0f;
    engine::Vector2 controllerPositionTemp{0, 0}, controllerPositionNext{0, 0};
    // No finger: set when the tracked finger lifts, so a later touch with the
    // same id that began elsewhere (on a button) does not turn the view.
    static constexpr int kNoFinger = -1000000;
    int tempFingerId = kNoFinger;
    bool IsPressed = false;
    engine::Vector2 buttonPosition{0, 0}, buttonPositionInitial{0, 0};

    // Places the area for the current screen size (it follows rotation).
    void Initial();
    // Places it for a given screen size.
    void Initial(int width, int height);
    // Lets go of the finger once any touch has ended, then places the area.
    void Update();
    // Update, then eases the resting knob position towards the area centre.
    // Draws nothing: the pad has no artwork of its own.
    void Draw();
    // This frame's drag of the tracked finger; with `fixdrag` the anchor
    // chases the finger, so a finger that stops yields a drag halving each frame.
    engine::Vector2 OnDragDirectionMultiTouch(bool fixdrag);
};

}  // namespace Halvorn::Track

namespace engine {
// {"Position": 8, "ButtonArea": [x, y, width, height], "valx": 0, "valy": 0};
// the area is placed for the current screen once read.
template <>
struct FieldCodec<Halvorn::Track::TouchScreenVal> {
    static std::string Read(const Json& j, Halvorn::Track::TouchScreenVal& out, LoadContext& ctx);
    static void Copy(Halvorn::Track::TouchScreenVal& dst, const Halvorn::Track::TouchScreenVal& src, const CloneMap&) {
        dst = src;
    }
};
}  // namespace engine
