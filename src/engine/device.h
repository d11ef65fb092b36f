#pragma once
// The device: opening links in the browser or the store, the application's
// package identifier, quitting, screen sleep, full screen and the target frame
// rate. Headless runs and tests record the requests instead of acting on them.

#include "engine/world.h"

#include <string>
#include <string_view>
#include <vector>

struct SDL_Window;

namespace engine {

// A string key of a deployment settings file; empty when the file, the key or
// a string value under it is missing. The parsed file is kept while its path,
// size and time stay the same (the framework asks for a dozen keys as the
// first scene loads); a file that is not a JSON object warns once per change.
std::string SettingsFileValue(const std::string& path, const std::string& key);

struct DeviceRequest {
    std::string what;   // "OpenURL", "Quit", "SleepTimeout", "FullScreen", "TargetFrameRate", "Clipboard"
    std::string value;  // the URL, the number, "true"/"false"; empty for Quit
    double time = 0;    // unscaled time of the request
};

class Device final : public Service {
public:
    static constexpr std::string_view kDefaultPackageIdentifier = "com.halvorn.tramline";
    static constexpr int kNeverSleep = -1;
    static constexpr int kSystemSetting = -2;

    Device();
    ~Device() override;

    // Record requests instead of acting on them. A window backend turns it off.
    bool recording = true;

    // Opens an http, https or store ("market://") link in the system's
    // handler; anything else is refused with an error line. The link goes to
    // the handler as one argument, never through a shell.
    bool OpenURL(const std::string& url);
    static bool IsOpenableUrl(std::string_view url);

    // "packageIdentifier" of the deployment settings (<assets>/settings.json),
    // read on first use; the default when the file or the key is missing.
    const std::string& packageIdentifier();
    void SetSettingsPath(std::string path);
    // Any string key of the same settings file; empty when absent.
    std::string Setting(const std::string& key) const;

    // Puts text on the system clipboard; clipboardText() is the last text put there.
    void SetClipboardText(const std::string& text);
    const std::string& clipboardText() const { return clipboard_; }

    // Asks the application to end after this frame.
    void Quit();
    bool quitRequested() const { return quitRequested_; }

    // kNeverSleep keeps the screen on; kSystemSetting gives it back to the system.
    void SetSleepTimeout(int value);
    int sleepTimeout() const { return sleepTimeout_; }
    void SetFullScreen(bool on);
    bool fullScreen() const { return fullScreen_; }
    // Frames per second for the window loop to aim at; -1 for as fast as it can.
    void SetTargetFrameRate(int fps);
    int targetFrameRate() const { return targetFrameRate_; }

    // The window that full screen applies to, from the window backend.
    void SetWindow(SDL_Window* window) { window_ = window; }

    const std::vector<DeviceRequest>& recorded() const { return recorded_; }

    void EndFrame(World& world) override;

private:
    void Record(std::string what, std::string value);
    void LoadSettings();
    void ReapChildren();

    std::vector<DeviceRequest> recorded_;
    std::string settingsPath_;
    std::string packageIdentifier_;
    std::string clipboard_;
    bool settingsLoaded_ = false;
    bool quitRequested_ = false;
    bool fullScreen_ = false;
    int sleepTimeout_ = kSystemSetting;
    int targetFrameRate_ = -1;
    SDL_Window* window_ = nullptr;
    std::vector<int> children_;  // browser launches not yet reaped
};

}  // namespace engine
