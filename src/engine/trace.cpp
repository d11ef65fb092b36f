#include "engine/trace.h"

#include <fmt/format.h>

namespace engine {

Trace::~Trace() { Close(); }

bool Trace::Open(const std::string& path, std::string* error) {
    Close();
    file_ = std::fopen(path.c_str(), "w");
    if (!file_) {
        if (error) *error = "cannot write the trace file '" + path + "'";
        return false;
    }
    // Fully buffered: a row is a few dozen bytes and there are many per second.
    std::setvbuf(file_, nullptr, _IOFBF, 1 << 16);
    std::fputs(kHeader, file_);
    std::fputc('\n', file_);
    return true;
}

void Trace::Close() {
    if (file_) std::fclose(file_);
    file_ = nullptr;
}

Trace* Trace::Of(const World& world) {
    Trace* t = world.FindService<Trace>();
    return t && t->isOpen() ? t : nullptr;
}

void Trace::Prefix(const World& world) {
    const Clock& c = world.clock();
    fmt::print(file_, "{:.4f},{},", c.inFixedStep ? c.fixedTime : c.time, c.frameCount);
}

// Names and details may hold commas or quotes: such fields are quoted.
void Trace::Field(std::string_view text) {
    if (text.find_first_of(",\"\n") == std::string_view::npos) {
        // An empty view may have no data pointer, which fwrite must not be given.
        if (!text.empty()) std::fwrite(text.data(), 1, text.size(), file_);
        return;
    }
    std::fputc('"', file_);
    for (char c : text) {
        if (c == '"') std::fputc('"', file_);
        std::fputc(c == '\n' ? ' ' : c, file_);
    }
    std::fputc('"', file_);
}

void Trace::Row(const World& world, const Sample& s) {
    if (!file_) return;
    Prefix(world);
    Field(s.name);
    std::fputc(',', file_);
    Field(s.piece);
    fmt::print(file_, ",{:.3f},{:.3f},{:.2f},{:.3f},,\n", s.distance, s.speed, slider_, s.target);
}

void Trace::Event(const World& world, std::string_view name, std::string_view detail) {
    if (!file_) return;
    Prefix(world);
    std::fputs(",,,,,,", file_);
    Field(name);
    std::fputc(',', file_);
    Field(detail);
    std::fputc('\n', file_);
}

}  // namespace engine
