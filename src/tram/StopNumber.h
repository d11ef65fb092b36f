#pragma once
// Which stop of a line with several a passenger belongs to (the one it waits
// at, or the one it rides to), or which stop a station trigger stands for.
// Stops count from 1 in the order the train reaches them. A passenger or a
// trigger without one belongs to every stop, as on a line with a single stop.

#include "engine/object.h"

#include <string>

namespace Halvorn::Track {

class StopNumber : public engine::Behaviour {
public:
    int stop = 0;

    // The stop of an object, 0 when it has none.
    static int Of(const engine::GameObject* g);
    // Whether a passenger of stop `passenger` changes at stop `reached`.
    static bool Serves(int reached, int passenger) { return reached == 0 || passenger == 0 || reached == passenger; }
    // The object's name for the run record, followed by its stop when it has one.
    static std::string Label(const engine::GameObject& g);
};

}  // namespace Halvorn::Track
