/*
 * Reads and clones one slider-and-line pairing; a read stops at the first bad entry and returns
 * its message, an empty string meaning success.
 */
#include "track/Course.h"

#include "track/Track.h"

namespace engine {

using Halvorn::Track::Course;

std::string FieldCodec<Course>::Read(const Json& j, Course& out, LoadContext& ctx) {
    if (!j.is_object()) return "expected {\"speedSlider\": {\"ref\": id}, \"track\": {\"ref\": id}, \"lastSliderValue\": v}";
    // Starting from the defaults keeps values of an earlier read out of keys that are left out.
    // After an error, out holds what was read up to then.
    out = Course{};
    for (auto& [key, item] : j.items()) {
        std::string e;
        if (key == "speedSlider") e = FieldCodec<Ref<ui::Slider>>::Read(item, out.speedSlider, ctx);
        else if (key == "track") e = FieldCodec<Ref<Halvorn::Track::Track>>::Read(item, out.track, ctx);
        else if (key == "lastSliderValue") e = FieldCodec<float>::Read(item, out.lastSliderValue, ctx);
        else return "unknown key '" + key + "'";
        if (!e.empty()) return key + ": " + e;
    }
    return {};
}

void FieldCodec<Course>::Copy(Course& dst, const Course& src, const CloneMap& map) {
    FieldCodec<Ref<ui::Slider>>::Copy(dst.speedSlider, src.speedSlider, map);
    FieldCodec<Ref<Halvorn::Track::Track>>::Copy(dst.track, src.track, map);
    dst.lastSliderValue = src.lastSliderValue;
}

}  // namespace engine
