/*
 * Exercises the device's requests to the platform, such as opening links, changing the frame rate
 * and quitting. While recording is on, a request is stored with its name, value and time, and the
 * tests read that list; one test turns recording off and lets a handler found through PATH really
 * start. The settings tests write JSON files into a folder of their own, point the device at them
 * and rewrite them between reads. Bad or absent settings yield a fallback value rather than a
 * failure.
 */
#include "engine/device.h"
#include "engine/log.h"
#include "engine/world.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

using namespace engine;

namespace {

// Gives each test a folder named after it, removed again in TearDown. Write returns the full path,
// ready for SetSettingsPath; its stream closes within the statement, so the text is on disk when
// the device reads it.
class DeviceTest : public ::testing::Test {
public:
    void SetUp() override {
        dir = std::filesystem::temp_directory_path() /
              ("tramline-device-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        std::filesystem::create_directories(dir);
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
    std::string Write(const std::string& name, const std::string& text) {
        std::ofstream(dir / name) << text;
        return (dir / name).string();
    }
    World world;
    // Refers into world and is therefore declared after it.
    Device& device = world.Get<Device>();
    std::filesystem::path dir;
};

}  // namespace

TEST_F(DeviceTest, OnlyWebAndStoreLinksAreOpened) {
    ScopedLogCapture log;
    const char* refused[] = {"file:///etc/passwd", "javascript:alert(1)", "ftp://files.test/a", "http://",
                             "https://a.test/two words", "https://a.test/\n--help", "intent://x", "",
                             "/usr/bin/xterm"};
    for (const char* url : refused) {
        EXPECT_FALSE(device.OpenURL(url)) << url;
        // The log gathers the lines of all refused links, so the quotes on both sides make sure
        // the whole link is matched.
        EXPECT_TRUE(log->Contains(std::string("refused to open \"") + url + "\"")) << url;
    }
    EXPECT_TRUE(device.recorded().empty());

    // The scheme is compared without regard to case, but the link is recorded exactly as given,
    // capitals included.
    const char* opened[] = {"http://halvorn.test/privacy", "HTTPS://halvorn.test/terms",
                            "market://details?id=com.halvorn.tramline"};
    for (const char* url : opened) EXPECT_TRUE(device.OpenURL(url)) << url;
    ASSERT_EQ(device.recorded().size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(device.recorded()[i].what, "OpenURL");
        EXPECT_EQ(device.recorded()[i].value, opened[i]);
    }
}

TEST_F(DeviceTest, TheLinkReachesTheHandlerAsOneArgumentWithoutAShell) {
    const std::string out = (dir / "args.txt").string();
    // Stands in for the desktop's handler: writes how many arguments it got and the first.
    const std::string handler = Write("xdg-open",
                                      "#!/bin/sh\n"
                                      "printf '%s\\n' \"$#\" \"$1\" > \"$TRAMLINE_TEST_OUT.tmp\"\n"
                                      "mv \"$TRAMLINE_TEST_OUT.tmp\" \"$TRAMLINE_TEST_OUT\"\n");
    // A file written through a stream isn't executable, and without that right it couldn't be
    // started as a program.
    std::filesystem::permissions(handler, std::filesystem::perms::owner_all);
    const std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
    // The test's folder goes first so that its xdg-open is found before an installed one; the old
    // path stays behind it because the script itself needs mv.
    setenv("PATH", (dir.string() + ":" + oldPath).c_str(), 1);
    setenv("TRAMLINE_TEST_OUT", out.c_str(), 1);

    // With recording off, OpenURL starts the handler instead of noting the request.
    device.recording = false;
    // Full of characters a shell would act on: it would run the touch command and split the text
    // at the semicolon, bar and ampersand. ${IFS} takes the place of a blank, since links with
    // blanks are refused.
    const std::string url = "https://halvorn.test/?q=$(touch${IFS}pwned);echo'|&";
    EXPECT_TRUE(device.OpenURL(url));
    // The handler runs on its own, so the test waits for its file, at most 500 * 10 ms = 5 s. The
    // script writes under another name and renames at the end, so once the file exists it is
    // complete.
    for (int i = 0; i < 500 && !std::filesystem::exists(out); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        world.Frame(0.01f);
    }
    setenv("PATH", oldPath.c_str(), 1);
    unsetenv("TRAMLINE_TEST_OUT");
    std::ifstream in(out);
    std::string count, argument;
    std::getline(in, count);
    std::getline(in, argument);
    EXPECT_EQ(count, "1");
    EXPECT_EQ(argument, url);
    // The file would appear here if a shell had run the command inside the link.
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::current_path() / "pwned"));
    EXPECT_TRUE(device.recorded().empty()) << "a real open is not recorded";
}

TEST_F(DeviceTest, ThePackageIdentifierComesFromTheSettingsFile) {
    EXPECT_EQ(device.packageIdentifier(), "com.halvorn.tramline") << "the assets folder's settings.json";

    struct Case {
        const char* text;  // nullptr: no file
        const char* identifier;
        const char* logged;
    };
    const Case cases[] = {
        {R"({"packageIdentifier": "com.example.tram", "other": 1})", "com.example.tram", nullptr},
        {R"({"adUnit": "x"})", "com.halvorn.tramline", "no \"packageIdentifier\""},
        {R"({"packageIdentifier": 5})", "com.halvorn.tramline", "no \"packageIdentifier\""},
        {"{ not json", "com.halvorn.tramline", "settings.json"},
        {nullptr, "com.halvorn.tramline", "no settings file"},
    };
    for (const Case& c : cases) {
        // A new capture for each case, as the first one expects no log line at all.
        ScopedLogCapture log;
        // Removes the file of the case before, without which the case with no file would still
        // find one.
        std::filesystem::remove(dir / "settings.json");
        if (c.text) Write("settings.json", c.text);
        device.SetSettingsPath((dir / "settings.json").string());
        EXPECT_EQ(device.packageIdentifier(), c.identifier) << (c.text ? c.text : "no file");
        if (c.logged)
            EXPECT_TRUE(log->Contains(c.logged)) << (c.text ? c.text : "no file");
        else
            EXPECT_TRUE(log->lines.empty());
    }
}

TEST_F(DeviceTest, HeadlessRequestsAreRecordedAndRemembered) {
    // Moves the clock to 0.5 s, so the times checked below can't pass by being left at zero.
    world.Frame(0.5f);
    device.SetFullScreen(false);
    device.SetSleepTimeout(Device::kNeverSleep);
    device.SetTargetFrameRate(60);
    device.SetFullScreen(true);
    // A rate of 0 is stored and recorded as -1, not as the number given.
    device.SetTargetFrameRate(0);
    EXPECT_FALSE(device.quitRequested());
    // Quit only sets a flag and adds a record, so the test goes on running.
    device.Quit();
    EXPECT_TRUE(device.quitRequested());
    EXPECT_TRUE(device.fullScreen());
    EXPECT_EQ(device.sleepTimeout(), Device::kNeverSleep);
    EXPECT_EQ(device.targetFrameRate(), -1);
    std::vector<std::pair<std::string, std::string>> seen;
    for (const DeviceRequest& r : device.recorded()) {
        seen.emplace_back(r.what, r.value);
        EXPECT_DOUBLE_EQ(r.time, 0.5);
    }
    // Requests replaced by a later one stay in the list, in call order, while the getters above
    // return just the last value.
    EXPECT_EQ(seen, (std::vector<std::pair<std::string, std::string>>{{"FullScreen", "false"},
                                                                       {"SleepTimeout", "-1"},
                                                                       {"TargetFrameRate", "60"},
                                                                       {"FullScreen", "true"},
                                                                       {"TargetFrameRate", "-1"},
                                                                       {"Quit", ""}}));
}

TEST_F(DeviceTest, SettingsFollowEveryRewriteOfTheFile) {
    // Kept between reads, the parsed file must give way to a rewrite: one of
    // the same size with a newer time, and one of another size.
    const std::string path = Write("settings.json", R"({"k": "one"})");
    device.SetSettingsPath(path);
    EXPECT_EQ(device.Setting("k"), "one");
    Write("settings.json", R"({"k": "two"})");
    // Both texts have the same length, and two quick writes may get the same file time, so the
    // time is moved on by a second to make the change visible.
    std::filesystem::last_write_time(path, std::filesystem::last_write_time(path) + std::chrono::seconds(1));
    EXPECT_EQ(device.Setting("k"), "two");
    Write("settings.json", R"({"k": "three", "more": "x"})");
    EXPECT_EQ(device.Setting("k"), "three") << "a change of size alone is noticed";
    ScopedLogCapture log;
    Write("settings.json", "{ broken");
    // A broken rewrite also drops the values read earlier: \"more\" was set a moment ago and is
    // now empty. The second read adds no further warning.
    EXPECT_EQ(device.Setting("k"), "");
    EXPECT_EQ(device.Setting("more"), "");
    EXPECT_EQ(log->Count("is not a JSON object"), 1) << "one warning per change of the file";
}

TEST_F(DeviceTest, SettingsAreReadByKeyAndTheClipboardKeepsTheLastText) {
    device.SetSettingsPath(Write("settings.json", R"({"sharePage": "https://s.example/?u=", "count": 3})"));
    EXPECT_EQ(device.Setting("sharePage"), "https://s.example/?u=");
    EXPECT_EQ(device.Setting("count"), "") << "only strings";
    EXPECT_EQ(device.Setting("absent"), "");
    device.SetSettingsPath((dir / "none.json").string());
    EXPECT_EQ(device.Setting("sharePage"), "");

    device.SetClipboardText("https://a.example/x");
    device.SetClipboardText("second");
    EXPECT_EQ(device.clipboardText(), "second");
    // Both texts are recorded although the clipboard keeps only the second; reading settings adds
    // nothing to the list.
    ASSERT_EQ(device.recorded().size(), 2u);
    EXPECT_EQ(device.recorded()[0].what, "Clipboard");
    EXPECT_EQ(device.recorded()[0].value, "https://a.example/x");
}
