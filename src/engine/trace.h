#pragma once
// A CSV record of a run for checking it from outside: one row per physics step
// and moving thing (`Row`), and one row per event of the run (`Event`). Any
// part of the program may add rows through `Trace::Of(world)`; without an open
// trace that is null and nothing is written.

#include "engine/world.h"

#include <cstdio>
#include <string>
#include <string_view>

namespace engine {

class Trace : public Service {
public:
    // What one row tells about a moving thing in one physics step.
    struct Sample {
        std::string_view name;   // e.g. the cart's object name
        std::string_view piece;  // what it rides, empty when nothing
        double distance = 0;     // along its line, metres
        double speed = 0;        // signed, along its line
        double target = 0;       // the speed it is driven towards
    };

    static constexpr const char* kHeader = "t,frame,cart,piece,distance,speed,slider,target,event,detail";

    ~Trace() override;
    // Starts the file with the header; false and a message when it cannot be written.
    bool Open(const std::string& path, std::string* error);
    void Close();
    bool isOpen() const { return file_ != nullptr; }

    // The open trace of the world, or null.
    static Trace* Of(const World& world);

    // An event row in the world's open trace, if there is one.
    static void Note(const World& world, std::string_view name, std::string_view detail = {}) {
        if (Trace* t = Of(world)) t->Event(world, name, detail);
    }
    // The player's control input, written into every following row.
    void SetSlider(double value) { slider_ = value; }
    void Row(const World& world, const Sample& sample);
    void Event(const World& world, std::string_view name, std::string_view detail = {});

private:
    void Prefix(const World& world);
    void Field(std::string_view text);

    std::FILE* file_ = nullptr;
    double slider_ = 0;
};

}  // namespace engine
