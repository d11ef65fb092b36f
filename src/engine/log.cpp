/*
 * Stamps each message with the game time and frame, then passes the line to the installed sinks,
 * or to stderr while there are none. Sinks and clock share one process-wide state, which the
 * static Log methods change. Stream and file sinks turn the line into text through FormatLogLine,
 * whereas a capture keeps the line itself. Nothing here takes a lock.
 */
#include "engine/log.h"

#include <algorithm>
#include <cstdio>

namespace engine {
namespace {

struct LogState {
    std::vector<std::shared_ptr<LogSink>> sinks;
    std::function<double()> gameTime;
    std::function<long()> frame;
};

LogState& State() {
    // Built at first use, so logging from another file's static initialiser finds a constructed
    // state.
    static LogState state;
    return state;
}

}  // namespace

std::string_view LogLevelName(LogLevel level) {
    switch (level) {
        case LogLevel::Info: return "info";
        case LogLevel::Warning: return "warning";
        case LogLevel::Error: return "error";
    }
    // Reached only by a value outside the three enumerators.
    return "info";
}

std::string FormatLogLine(const LogLine& line, LogFormat format) {
    if (format == LogFormat::Timed)
        return fmt::format("t={:.3f} f={} {}: {}", line.gameTime, line.frame, LogLevelName(line.level), line.text);
    if (line.level == LogLevel::Info) return line.text;
    return fmt::format("{}: {}", LogLevelName(line.level), line.text);
}

StreamLogSink::StreamLogSink(std::FILE* stream, LogFormat f) : format(f), stream_(stream) {}

void StreamLogSink::Write(const LogLine& line) {
    std::string text = FormatLogLine(line, format);
    std::fprintf(stream_, "%s\n", text.c_str());
    // Flushed after each line, so the text has left the program's buffer even if a crash follows.
    std::fflush(stream_);
}

FileLogSink::FileLogSink(const std::string& path, LogFormat f) : format(f) {
    // A failed open leaves file_ null; Write then drops its lines and the destructor has nothing
    // to close.
    file_ = std::fopen(path.c_str(), "w");
}

FileLogSink::~FileLogSink() {
    if (file_) std::fclose(file_);
}

void FileLogSink::Write(const LogLine& line) {
    if (!file_) return;
    std::string text = FormatLogLine(line, format);
    std::fprintf(file_, "%s\n", text.c_str());
    std::fflush(file_);
}

bool CaptureLogSink::Contains(std::string_view text) const { return Count(text) > 0; }

// Counts lines, not occurrences: a line that holds the text twice adds one.
int CaptureLogSink::Count(std::string_view text) const {
    return static_cast<int>(std::count_if(lines.begin(), lines.end(),
        [&](const LogLine& l) { return l.text.find(text) != std::string::npos; }));
}

std::vector<std::string> CaptureLogSink::Texts() const {
    std::vector<std::string> out;
    for (auto& l : lines) out.push_back(l.text);
    return out;
}

void Log::Write(LogLevel level, std::string text) {
    auto& s = State();
    // Until a clock is set, both stamps are 0.
    LogLine line{level, std::move(text), s.gameTime ? s.gameTime() : 0.0, s.frame ? s.frame() : 0L};
    if (s.sinks.empty()) {
        std::fprintf(stderr, "%s\n", FormatLogLine(line, LogFormat::Plain).c_str());
        return;
    }
    // A sink may log in turn; iterate over a copy.
    auto sinks = s.sinks;
    // The copy also shares ownership, so a sink that removes itself lives until the loop ends. A
    // sink added meanwhile starts with the next line.
    for (auto& sink : sinks) sink->Write(line);
}

void Log::AddSink(std::shared_ptr<LogSink> sink) { State().sinks.push_back(std::move(sink)); }

void Log::RemoveSink(const std::shared_ptr<LogSink>& sink) {
    auto& v = State().sinks;
    // Removes every entry for this sink, and does nothing when it was not installed.
    v.erase(std::remove(v.begin(), v.end(), sink), v.end());
}

void Log::ClearSinks() { State().sinks.clear(); }

bool Log::ReachesStream(std::FILE* stream) {
    auto& sinks = State().sinks;
    // Must match the fallback in Write, which prints to stderr when no sink is installed.
    if (sinks.empty()) return stream == stderr;
    return std::any_of(sinks.begin(), sinks.end(), [&](const std::shared_ptr<LogSink>& sink) {
        auto* streamSink = dynamic_cast<const StreamLogSink*>(sink.get());
        return streamSink && streamSink->stream() == stream;
    });
}

// The functions stay installed until replaced, so whatever they capture must outlive them or be
// cleared by setting empty ones.
void Log::SetClock(std::function<double()> gameTime, std::function<long()> frame) {
    State().gameTime = std::move(gameTime);
    State().frame = std::move(frame);
}

// While the capture is installed the sink list is not empty, so Write's stderr fallback stays
// quiet.
ScopedLogCapture::ScopedLogCapture() : sink_(std::make_shared<CaptureLogSink>()) { Log::AddSink(sink_); }
ScopedLogCapture::~ScopedLogCapture() { Log::RemoveSink(sink_); }

}  // namespace engine
