// The engine's log: plain and warning lines, kept for tests and echoed to a sink when one is set.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace engine {

/// The kind of a log line.
enum class LogLevel { Info, Warning };

/// One line of the log.
struct LogLine {
    LogLevel level;   ///< plain or warning
    std::string text; ///< the text, without a trailing newline
};

/// The log of one world. Lines are kept in order; `Take` hands out those written since its last call.
class Log {
public:
    /// Writes a plain line.
    void Info(std::string text) { Write(LogLevel::Info, std::move(text)); }
    /// Writes a warning line.
    void Warning(std::string text) { Write(LogLevel::Warning, std::move(text)); }
    /// Every line written so far.
    const std::vector<LogLine>& lines() const { return lines_; }
    /// The lines written since the previous call.
    std::vector<LogLine> Take() {
        std::vector<LogLine> out(lines_.begin() + static_cast<std::ptrdiff_t>(taken_), lines_.end());
        taken_ = lines_.size();
        return out;
    }
    /// True when a line with exactly this text has been written.
    bool Contains(const std::string& text) const {
        for (const auto& l : lines_)
            if (l.text == text)
                return true;
        return false;
    }
    /// Also passes every new line to this function (for example to print it).
    void SetSink(std::function<void(const LogLine&)> sink) { sink_ = std::move(sink); }

private:
    void Write(LogLevel level, std::string text) {
        lines_.push_back({level, std::move(text)});
        if (sink_)
            sink_(lines_.back());
    }
    std::vector<LogLine> lines_;
    std::size_t taken_ = 0;
    std::function<void(const LogLine&)> sink_;
};

} // namespace engine
