#pragma once
// One throttle slider and the line it drives: the slider's last value seen and
// the first piece of the line.

#include "engine/object.h"
#include "engine/serialize.h"
#include "engine/ui.h"

namespace Halvorn::Track {

class Track;

struct Course {
    engine::Ref<engine::ui::Slider> speedSlider;
    float lastSliderValue = 0;
    engine::Ref<Track> track;
};

}  // namespace Halvorn::Track

namespace engine {
// {"speedSlider": {"ref": id}, "track": {"ref": id}, "lastSliderValue": 0}, each key optional.
template <>
struct FieldCodec<Halvorn::Track::Course> {
    static std::string Read(const Json& j, Halvorn::Track::Course& out, LoadContext& ctx);
    static void Copy(Halvorn::Track::Course& dst, const Halvorn::Track::Course& src, const CloneMap& map);
};
}  // namespace engine
