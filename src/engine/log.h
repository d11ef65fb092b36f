#pragma once
// The platform log: free-form lines at three levels, sent to every installed sink.
// Lines carry no behaviour; tests read them through a capture sink.

#include <fmt/format.h>

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class LogLevel { Info, Warning, Error };

std::string_view LogLevelName(LogLevel level);

struct LogLine {
    LogLevel level;
    std::string text;
    double gameTime;   // scaled game time when the line was written
    long frame;        // frame number when the line was written
};

class LogSink {
public:
    virtual ~LogSink() = default;
    virtual void Write(const LogLine& line) = 0;
};

enum class LogFormat { Plain, Timed };

// Formats a line for a text sink: "text", "warning: text", or with the timed
// format "t=1.234 f=56 info: text".
std::string FormatLogLine(const LogLine& line, LogFormat format);

class StreamLogSink : public LogSink {
public:
    explicit StreamLogSink(std::FILE* stream, LogFormat format = LogFormat::Plain);
    void Write(const LogLine& line) override;
    std::FILE* stream() const { return stream_; }
    LogFormat format;
private:
    std::FILE* stream_;
};

class FileLogSink : public LogSink {
public:
    // Opens (truncates) the file; ok() tells whether that worked.
    FileLogSink(const std::string& path, LogFormat format);
    ~FileLogSink() override;
    bool ok() const { return file_ != nullptr; }
    void Write(const LogLine& line) override;
    LogFormat format;
private:
    std::FILE* file_ = nullptr;
};

// Keeps every line in memory, for tests.
class CaptureLogSink : public LogSink {
public:
    void Write(const LogLine& line) override { lines.push_back(line); }
    bool Contains(std::string_view text) const;
    int Count(std::string_view text) const;
    std::vector<std::string> Texts() const;
    void Clear() { lines.clear(); }
    std::vector<LogLine> lines;
};

class Log {
public:
    static void Info(std::string text) { Write(LogLevel::Info, std::move(text)); }
    static void Warning(std::string text) { Write(LogLevel::Warning, std::move(text)); }
    static void Error(std::string text) { Write(LogLevel::Error, std::move(text)); }
    template <class... A> static void Info(fmt::format_string<A...> f, A&&... a) { Info(fmt::format(f, std::forward<A>(a)...)); }
    template <class... A> static void Warning(fmt::format_string<A...> f, A&&... a) { Warning(fmt::format(f, std::forward<A>(a)...)); }
    template <class... A> static void Error(fmt::format_string<A...> f, A&&... a) { Error(fmt::format(f, std::forward<A>(a)...)); }

    static void Write(LogLevel level, std::string text);

    // Sinks are shared: the caller keeps its pointer to read a capture.
    static void AddSink(std::shared_ptr<LogSink> sink);
    static void RemoveSink(const std::shared_ptr<LogSink>& sink);
    static void ClearSinks();
    // Whether a line written now would reach this stream, through a stream sink
    // or the stderr fallback used while no sink is installed. Lets a caller that
    // must tell the user on stderr avoid saying it twice.
    static bool ReachesStream(std::FILE* stream);
    // The clock that stamps lines; the engine installs it while it runs.
    static void SetClock(std::function<double()> gameTime, std::function<long()> frame);
};

// Installs a capture sink for its lifetime (tests).
class ScopedLogCapture {
public:
    ScopedLogCapture();
    ~ScopedLogCapture();
    CaptureLogSink& operator*() { return *sink_; }
    CaptureLogSink* operator->() { return sink_.get(); }
private:
    std::shared_ptr<CaptureLogSink> sink_;
};

}  // namespace engine
