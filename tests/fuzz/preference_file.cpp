// The preference file as found on disk: open it, read and write through it.

#include "FuzzSupport.h"
#include "engine/prefs.h"

#include <unistd.h>

#include <cstdlib>

#include <filesystem>
#include <fstream>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    engine::CaptureLogSink& log = fuzz::QuietLog();
    static const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("tramline-fuzz-prefs-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    const std::string path = (dir / "prefs.sqlite3").string();
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(data), std::streamsize(size));
    {
        auto store = engine::PreferenceStore::Open(path);
        for (const auto& entry : store->List()) store->GetString(entry.key);
        store->SetInt("unlockedLevels", 3);
        store->SetString("musicKey", "x");
        // A write either takes or is reported: it never vanishes silently.
        bool reported = false;
        for (const auto& line : log.lines) reported = reported || line.level == engine::LogLevel::Error;
        if (store->GetInt("unlockedLevels") != 3 && !reported) std::abort();
    }
    std::filesystem::remove_all(dir);
    return 0;
}
