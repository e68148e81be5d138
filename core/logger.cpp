#include "core/logger.hpp"

#include <ctime>
#include <iomanip>
#include <sstream>

namespace quorvel {

Logger& Logger::instance() {
    // Constant-initialised, so usable even while other static objects are being built.
    static Logger logger;
    return logger;
}

void Logger::set_level(LogLevel level) {
    std::lock_guard lock(mutex_);
    min_level_ = level;
}

LogLevel Logger::get_level() const {
    std::lock_guard lock(mutex_);
    return min_level_;
}

bool Logger::is_enabled(LogLevel level) const {
    std::lock_guard lock(mutex_);
    return static_cast<std::int32_t>(level) >= static_cast<std::int32_t>(min_level_);
}

void Logger::add_sink(Sink sink) {
    std::lock_guard lock(mutex_);
    sinks_.push_back(std::move(sink));
}

void Logger::clear_sinks() {
    std::vector<Sink> old;
    {
        std::lock_guard lock(mutex_);
        old.swap(sinks_);
    }
    // Sinks are destroyed after the lock is released: closing a file may take a while.
}

void Logger::log(LogLevel level, std::string_view category, std::string_view message,
                 std::string_view file, int line, std::string_view function) {
    if (!is_enabled(level)) return;
    LogEntry entry{std::chrono::time_point_cast<std::chrono::microseconds>(
                       std::chrono::system_clock::now()),
                   level,
                   std::string(category),
                   std::string(message),
                   std::string(file),
                   line,
                   std::string(function)};
    std::size_t failed = no_sink;
    deliver(entry, no_sink, failed);
}

void Logger::deliver(const LogEntry& entry, std::size_t skip, std::size_t& failed) {
    std::lock_guard lock(mutex_);
    for (std::size_t i = 0; i < sinks_.size(); ++i) {
        if (i == skip) continue;
        failed = i;
        sinks_[i](entry);
    }
    failed = no_sink;
}

void Logger::log_format_error(std::string_view reason, std::size_t failed_sink) {
    // The report goes to every sink but the one that just failed, and nothing it
    // raises leaves the logger. It is an Error entry like any other, so the minimum level
    // applies to it too.
    if (!is_enabled(LogLevel::Error)) return;
    try {
        LogEntry entry{std::chrono::time_point_cast<std::chrono::microseconds>(
                           std::chrono::system_clock::now()),
                       LogLevel::Error, "logger", format("Format error: {}", reason), {}, 0, {}};
        std::size_t failed = no_sink;
        deliver(entry, failed_sink, failed);
    } catch (...) {
    }
}

std::string Logger::level_to_string(LogLevel level) {
    switch (level) {
        case LogLevel::Trace: return "TRACE";
        case LogLevel::Debug: return "DEBUG";
        case LogLevel::Info: return "INFO";
        case LogLevel::Warn: return "WARN";
        case LogLevel::Error: return "ERROR";
        case LogLevel::Critical: return "CRITICAL";
    }
    return "UNKNOWN";
}

std::string Logger::timestamp_to_string(const TimePoint& time) {
    // Floor to whole seconds so that times before the epoch keep a non-negative remainder.
    const auto whole = std::chrono::floor<std::chrono::seconds>(time);
    const std::time_t seconds = static_cast<std::time_t>(whole.time_since_epoch().count());
    std::tm local{};
    localtime_r(&seconds, &local);
    const auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(time - whole).count();
    std::ostringstream out;
    out << std::put_time(&local, "%Y-%m-%d %H:%M:%S") << '.' << std::setw(3) << std::setfill('0')
        << millis;
    return out.str();
}

}  // namespace quorvel
