/*
 * Checks how a log line is formatted, what a scoped capture collects and which output streams the
 * installed sinks reach.
 */
#include "engine/log.h"

#include <gtest/gtest.h>

using namespace engine;

TEST(Log, TimedFormatCarriesGameTimeFrameAndLevel) {
    LogLine line{LogLevel::Warning, "Time Up", 12.3456, 789};
    // The time is rounded to three decimals, 12.3456 to 12.346. The plain format drops time and
    // frame, and leaves out the level for Info.
    EXPECT_EQ(FormatLogLine(line, LogFormat::Timed), "t=12.346 f=789 warning: Time Up");
    EXPECT_EQ(FormatLogLine(line, LogFormat::Plain), "warning: Time Up");
    line.level = LogLevel::Info;
    EXPECT_EQ(FormatLogLine(line, LogFormat::Plain), "Time Up");
}

TEST(Log, CaptureSeesEveryLevel) {
    ScopedLogCapture capture;
    Log::Info("one {}", 1);
    Log::Warning("two");
    Log::Error("three");
    ASSERT_EQ(capture->lines.size(), 3u);
    EXPECT_EQ(capture->lines[0].text, "one 1");
    EXPECT_EQ(capture->lines[2].level, LogLevel::Error);
}

TEST(Log, ReachesStreamFollowsInstalledStreamSinks) {
    ScopedLogCapture capture;
    EXPECT_FALSE(Log::ReachesStream(stderr));
    auto sink = std::make_shared<StreamLogSink>(stderr);
    Log::AddSink(sink);
    EXPECT_TRUE(Log::ReachesStream(stderr));
    // Streams are matched one by one: a sink on stderr does not count for stdout.
    EXPECT_FALSE(Log::ReachesStream(stdout));
    Log::RemoveSink(sink);
    EXPECT_FALSE(Log::ReachesStream(stderr));
}
