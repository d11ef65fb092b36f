/*
 * Plays a page's entrance whenever the component is enabled. OnEnable first switches off taps on
 * the listed images and schedules their return, then walks five lists of objects and starts one
 * tween per element. The tweens are "from" tweens: the given value is the start, and the place or
 * size the element has now is the end.
 */
#include "tram/Trackstweener.h"

#include "engine/log.h"
#include "engine/serialize.h"
#include "engine/transform.h"
#include "engine/tween.h"

namespace Halvorn::Track {

using engine::GameObject;

void Trackstweener::OnEnable() {
    SetRayCasts(false);
    Invoke(&Trackstweener::EnableRayCasts, 0.6f);
    const float v = static_cast<float>(val);

    // The delay grows outside the null test, so an empty slot keeps its turn and the later
    // elements keep their timing. Three elements here start at 0, 0.1 and 0.2 s.
    float delay = 0.0f;
    for (GameObject* g : movefrom_obj) {
        if (g)
            engine::Tween::MoveFrom(
                g, {{"y", g->transform()->position().y + v}, {"time", 0.8f}, {"delay", delay}, {"easetype", "spring"}});
        delay += 0.1f;
    }
    delay = 0.1f;
    // The offset adds to val: at the default 700 an element starts 2200 units to the left of its
    // place.
    for (GameObject* g : fromLeft_obj) {
        if (g)
            engine::Tween::MoveFrom(g, {{"x", g->transform()->position().x - v - 1500.0f},
                                        {"time", 0.8f},
                                        {"delay", delay},
                                        {"easetype", "spring"}});
        delay += 0.1f;
    }
    delay = 0.1f;
    for (GameObject* g : scalefrom_obj) {
        // The scale group has no presence test: a missing element is a page-data fault.
        if (g)
            engine::Tween::ScaleFrom(
                g,
                {{"scale", engine::Vector3(0, 0, 0)}, {"time", 0.5f}, {"delay", delay}, {"easetype", "easeOutBack"}});
        else
            engine::Log::Error("{}: an element of scalefrom_obj is missing", gameObject()->name);
        delay += 0.2f;
    }
    delay = 0.1f;
    for (GameObject* g : fromDown_obj) {
        if (g) {
            // The local position is read for the log alone; the tween below works from the world
            // position.
            engine::Vector3 local = g->transform()->localPosition();
            engine::Log::Info("{} :a: ({}, {}, {})", g->name, local.x, local.y, local.z);
            engine::Tween::MoveFrom(
                g, {{"y", g->transform()->position().y - v}, {"time", 0.8f}, {"delay", delay}, {"easetype", "spring"}});
        }
        delay += 0.1f;
    }
    delay = 0.1f;
    // This group starts a fixed 2500 units to the right, so changing val does not affect it.
    for (GameObject* g : fromRight_obj) {
        if (g)
            engine::Tween::MoveFrom(g, {{"x", g->transform()->position().x + 2500.0f},
                                        {"time", 0.8f},
                                        {"delay", delay},
                                        {"easetype", "spring"}});
        delay += 0.2f;
    }
}

// Invoke is given a method without arguments, so this wraps the call with true.
void Trackstweener::EnableRayCasts() { SetRayCasts(true); }

void Trackstweener::SetRayCasts(bool on) {
    for (engine::ui::Image* image : Test)
        if (image) image->raycastTarget = on;
}

namespace {
const auto registration = engine::RegisterComponent<Trackstweener>("Trackstweener")
                              .Field("movefrom_obj", &Trackstweener::movefrom_obj)
                              .Field("fromLeft_obj", &Trackstweener::fromLeft_obj)
                              .Field("scalefrom_obj", &Trackstweener::scalefrom_obj)
                              .Field("fromRight_obj", &Trackstweener::fromRight_obj)
                              .Field("fromDown_obj", &Trackstweener::fromDown_obj)
                              .Field("Test", &Trackstweener::Test)
                              .Field("val", &Trackstweener::val);
}  // namespace

}  // namespace Halvorn::Track
