/*
 * Keeps the state the game asked of its device and then either records each request or carries it
 * out through SDL or a spawned link handler. Setters store their value before that choice, so the
 * getters answer alike in both modes. The package identifier is loaded once and held, while other
 * settings go through a cache that checks the file each time. Launched processes are collected at
 * the end of each frame.
 */
#include "engine/device.h"

#include "engine/log.h"
#include "engine/scene.h"
#include "engine/serialize.h"

#include <SDL.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace engine {

namespace {

bool StartsWithIgnoreCase(std::string_view s, std::string_view prefix) {
    return s.size() >= prefix.size() &&
           std::equal(prefix.begin(), prefix.end(), s.begin(), [](char a, char b) {
               return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
           });
}

// The last settings file read, kept while it stays the same file of the same size and time.
struct ReadSettings {
    std::string path;
    std::filesystem::file_time_type time;
    std::uintmax_t size = 0;
    Json json;
};

// The pointer leads into the static cache and holds until a later call replaces it, so callers
// copy what they need at once.
const Json* SettingsAt(const std::string& path) {
    static ReadSettings last;
    std::error_code ec;
    const auto time = std::filesystem::last_write_time(path, ec);
    // A successful file_size would clear ec, so it is skipped after a failed time query to keep
    // that first error.
    const auto size = ec ? 0 : std::filesystem::file_size(path, ec);
    if (ec) return nullptr;
    if (last.path == path && last.time == time && last.size == size) return last.json.is_object() ? &last.json : nullptr;
    auto text = ReadTextFile(path, nullptr);
    if (!text) return nullptr;
    // Parsing without exceptions turns malformed text into a discarded value. That is cached too,
    // so the same bad file is neither read nor warned about again until it changes.
    last = {path, time, size, Json::parse(*text, nullptr, false)};
    if (!last.json.is_object()) {
        Log::Warning("settings file {} is not a JSON object", path);
        return nullptr;
    }
    return &last.json;
}

}  // namespace

std::string SettingsFileValue(const std::string& path, const std::string& key) {
    const Json* settings = SettingsAt(path);
    if (!settings) return {};
    auto it = settings->find(key);
    return it != settings->end() && it->is_string() ? it->get<std::string>() : std::string();
}

Device::Device() = default;

Device::~Device() { ReapChildren(); }

// The scheme is matched without regard to case, and something must follow it: a bare scheme is
// refused.
bool Device::IsOpenableUrl(std::string_view url) {
    // Spaces and control characters have no place in a link and could make a
    // handler read one argument as two.
    if (std::any_of(url.begin(), url.end(), [](char c) { return static_cast<unsigned char>(c) <= ' ' || c == 0x7f; }))
        return false;
    for (std::string_view scheme : {"http://", "https://", "market://"})
        if (StartsWithIgnoreCase(url, scheme)) return url.size() > scheme.size();
    return false;
}

bool Device::OpenURL(const std::string& url) {
    if (!IsOpenableUrl(url)) {
        Log::Error("Device: refused to open \"{}\": only http, https and market links are opened", url);
        return false;
    }
    if (recording) {
        Record("OpenURL", url);
        return true;
    }
    char program[] = "xdg-open";
    std::string argument = url;
    // posix_spawnp takes pointers to mutable characters, hence the local array and the copy of the
    // URL.
    char* argv[] = {program, argument.data(), nullptr};
    pid_t pid = 0;
    // The error comes back as the return value, not in errno. Success means that the handler
    // started, not that the link opened.
    if (int err = posix_spawnp(&pid, program, nullptr, nullptr, argv, environ); err != 0) {
        Log::Error("Device: cannot start xdg-open for \"{}\": {}", url, std::strerror(err));
        return false;
    }
    children_.push_back(pid);
    return true;
}

const std::string& Device::packageIdentifier() {
    if (!settingsLoaded_) LoadSettings();
    return packageIdentifier_;
}

void Device::SetSettingsPath(std::string path) {
    settingsPath_ = std::move(path);
    // The new file is read at the next packageIdentifier call, which overwrites the string behind
    // references returned earlier.
    settingsLoaded_ = false;
}

std::string Device::Setting(const std::string& key) const {
    std::string path = settingsPath_;
    if (path.empty()) {
        World* world = World::Current();
        path = (world ? world->scenes().assetRoot() : DefaultAssetRoot()) + "/settings.json";
    }
    return SettingsFileValue(path, key);
}

void Device::LoadSettings() {
    // Set before reading, so a missing or bad file is reported once and the default stays until
    // SetSettingsPath asks for a new read.
    settingsLoaded_ = true;
    packageIdentifier_ = std::string(kDefaultPackageIdentifier);
    std::string path = settingsPath_;
    if (path.empty()) {
        World* world = World::Current();
        path = (world ? world->scenes().assetRoot() : DefaultAssetRoot()) + "/settings.json";
    }
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) {
        Log::Warning("Device: no settings file {}; package identifier {}", path, packageIdentifier_);
        return;
    }
    std::string error;
    std::optional<Json> settings = ParseJsonFile(path, &error);
    if (!settings || !settings->is_object()) {
        Log::Error("Device: {}: {}; package identifier {}", path, settings ? "not a JSON object" : error,
                   packageIdentifier_);
        return;
    }
    auto it = settings->find("packageIdentifier");
    if (it == settings->end() || !it->is_string() || it->get<std::string>().empty()) {
        Log::Warning("Device: {} has no \"packageIdentifier\" string; using {}", path, packageIdentifier_);
        return;
    }
    packageIdentifier_ = it->get<std::string>();
}

void Device::SetClipboardText(const std::string& text) {
    clipboard_ = text;
    if (recording) {
        Record("Clipboard", text);
        return;
    }
    if (SDL_WasInit(SDL_INIT_VIDEO) && SDL_SetClipboardText(text.c_str()) != 0)
        Log::Warning("Device: cannot set the clipboard: {}", SDL_GetError());
}

void Device::Quit() {
    quitRequested_ = true;
    if (recording) {
        Record("Quit", "");
        return;
    }
    if (SDL_WasInit(SDL_INIT_EVENTS)) {
        // The queued event lets an SDL event loop see this request the same way as a closed
        // window.
        SDL_Event quit{};
        quit.type = SDL_QUIT;
        SDL_PushEvent(&quit);
    }
}

void Device::SetSleepTimeout(int value) {
    sleepTimeout_ = value;
    if (recording) {
        Record("SleepTimeout", std::to_string(value));
        return;
    }
    if (!SDL_WasInit(SDL_INIT_VIDEO)) return;
    // Any value other than kNeverSleep, not just kSystemSetting, turns the screen saver back on.
    if (value == kNeverSleep)
        SDL_DisableScreenSaver();
    else
        SDL_EnableScreenSaver();
}

void Device::SetFullScreen(bool on) {
    fullScreen_ = on;
    if (recording) {
        Record("FullScreen", on ? "true" : "false");
        return;
    }
    if (window_ && SDL_SetWindowFullscreen(window_, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0)
        Log::Warning("Device: cannot switch full screen {}: {}", on ? "on" : "off", SDL_GetError());
}

void Device::SetTargetFrameRate(int fps) {
    // Zero and negative rates are stored as -1: 60 stays 60, 0 becomes -1.
    targetFrameRate_ = fps > 0 ? fps : -1;
    if (recording) Record("TargetFrameRate", std::to_string(targetFrameRate_));
}

void Device::Record(std::string what, std::string value) {
    World* world = World::Current();
    recorded_.push_back(DeviceRequest{std::move(what), std::move(value), world ? world->clock().unscaledTime : 0.0});
}

void Device::EndFrame(World&) { ReapChildren(); }

void Device::ReapChildren() {
    std::erase_if(children_, [](int pid) {
        int status = 0;
        // WNOHANG makes waitpid return 0 while the child still runs, and that pid is kept. An
        // exited child gives its pid and an error gives -1; both leave the list. Nothing here
        // blocks the frame.
        return waitpid(pid, &status, WNOHANG) != 0;
    });
}

}  // namespace engine
