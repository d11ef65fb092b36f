/*
 * Writes one state row and one event through a trace service of a World, then compares the whole
 * text of the file. Trace::Of yields the service only between Open and Close, and Note finds it
 * through the world, so code that reports events needs no pointer to it.
 */
#include "engine/trace.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

std::string Read(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Named by process: the same tests may run in another checkout at the same time.
std::string TempPath(const char* name) {
    return (std::filesystem::temp_directory_path() / (std::to_string(::getpid()) + "-" + name)).string();
}

TEST(Trace, RowsAndEventsShareOneHeaderAndQuoteWhatNeedsIt) {
    engine::World world;
    const std::string path = TempPath("tramline_trace_test.csv");
    EXPECT_FALSE(engine::Trace::Of(world)) << "no trace before one is opened";
    engine::Trace::Note(world, "ignored");  // nothing to write to: no effect

    auto& trace = world.AddService<engine::Trace>();
    EXPECT_FALSE(engine::Trace::Of(world)) << "a trace service that is not open is not offered";
    std::string error;
    ASSERT_TRUE(trace.Open(path, &error)) << error;
    ASSERT_EQ(engine::Trace::Of(world), &trace);
    // Both lines begin with this frame's time and number, 0.2500 and 1.
    world.Frame(0.25f);
    trace.SetSlider(20);
    // The slider value set above lands before the last number: -1.500, 20.00, 8.000.
    trace.Row(world, {"Cart1", "Station", 12.34567, -1.5, 8.0});
    engine::Trace::Note(world, "coupling break", "a \"strong\", long one");
    trace.Close();
    EXPECT_FALSE(engine::Trace::Of(world));

    // An event leaves the six state columns empty; its inner quotes are doubled inside the quoted
    // field.
    EXPECT_EQ(Read(path), std::string(engine::Trace::kHeader) + "\n" +
                              "0.2500,1,Cart1,Station,12.346,-1.500,20.00,8.000,,\n"
                              "0.2500,1,,,,,,,coupling break,\"a \"\"strong\"\", long one\"\n");
    std::filesystem::remove(path);
}

TEST(Trace, AFileThatCannotBeWrittenIsReported) {
    engine::World world;
    std::string error;
    EXPECT_FALSE(world.AddService<engine::Trace>().Open("/nonexistent-dir/x/trace.csv", &error));
    EXPECT_NE(error.find("/nonexistent-dir/x/trace.csv"), std::string::npos) << error;
    EXPECT_FALSE(engine::Trace::Of(world));
}

}  // namespace
