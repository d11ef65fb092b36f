#pragma once
// Shared by the fuzz targets: a quiet log and bytes as text.

#include "engine/log.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace fuzz {

// Log lines go to a capture that is emptied per input, not to stderr.
inline engine::CaptureLogSink& QuietLog() {
    static auto sink = [] {
        auto s = std::make_shared<engine::CaptureLogSink>();
        engine::Log::ClearSinks();
        engine::Log::AddSink(s);
        return s;
    }();
    sink->lines.clear();
    return *sink;
}

inline std::string Text(const std::uint8_t* data, std::size_t size) {
    return std::string(reinterpret_cast<const char*>(data), size);
}

}  // namespace fuzz
