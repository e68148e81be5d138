#pragma once

#include <chrono>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace quorvel {

enum class LogLevel : std::int32_t {
    Trace = 0,
    Debug = 1,
    Info = 2,
    Warn = 3,
    Error = 4,
    Critical = 5,
};

// The one process-wide logger. It stamps entries and hands them to its sinks; until a
// sink is installed every entry goes nowhere. Any thread may log. Sinks run while the
// logger's mutex is held, so a sink must never log itself.
class Logger {
public:
    using TimePoint = std::chrono::time_point<std::chrono::system_clock, std::chrono::microseconds>;

    struct LogEntry {
        TimePoint timestamp{};
        LogLevel level = LogLevel::Info;
        std::string category;
        std::string message;
        std::string file;
        int line = 0;
        std::string function;
    };

    using Sink = std::function<void(const LogEntry&)>;

    static Logger& instance();

    void set_level(LogLevel level);
    LogLevel get_level() const;
    bool is_enabled(LogLevel level) const;

    void add_sink(Sink sink);
    void clear_sinks();

    // Delivers one entry to every sink. An exception thrown by a sink passes on to the caller.
    void log(LogLevel level, std::string_view category, std::string_view message,
             std::string_view file, int line, std::string_view function);

    // Formats and logs; never throws. A failure is logged as "Format error: ..." instead.
    template <typename... Args>
    void log_fmt(LogLevel level, std::string_view category, std::string_view format_text,
                 Args&&... args);

    static std::string level_to_string(LogLevel level);
    static std::string timestamp_to_string(const TimePoint& time);

    // Replaces the "{}" placeholders of the format, in order, with the arguments' text.
    template <typename... Args>
    static std::string format(std::string_view format_text, Args&&... args);

    // Replaces the first "{}" of the text with the argument's text; drops the argument
    // when the text has none.
    template <typename Arg>
    static void replace_placeholder(std::string& text, Arg&& arg);

    constexpr Logger() = default;
    Logger(const Logger&) = delete;
    Logger& operator=(const Logger&) = delete;

private:
    // Calls the sinks in order, except the one at index `skip`; on a throw, `failed`
    // holds the index of the sink that threw.
    void deliver(const LogEntry& entry, std::size_t skip, std::size_t& failed);
    void log_format_error(std::string_view reason, std::size_t failed_sink);

    template <typename Arg>
    static std::string argument_text(Arg&& arg);

    static constexpr std::size_t no_sink = static_cast<std::size_t>(-1);

    mutable std::mutex mutex_;
    LogLevel min_level_ = LogLevel::Info;
    std::vector<Sink> sinks_;
};

template <typename Arg>
std::string Logger::argument_text(Arg&& arg) {
    using T = std::remove_cvref_t<Arg>;
    if constexpr (std::is_same_v<T, std::string>) {
        return std::string(std::forward<Arg>(arg));
    } else if constexpr (std::is_same_v<T, std::string_view>) {
        return std::string(arg);
    } else if constexpr (std::is_same_v<std::decay_t<Arg>, const char*> ||
                         std::is_same_v<std::decay_t<Arg>, char*>) {
        const char* text = arg;
        return text ? std::string(text) : std::string("(null)");
    } else if constexpr (std::is_same_v<T, bool>) {
        return arg ? "true" : "false";
    } else if constexpr (std::is_same_v<T, char>) {
        return std::string(1, arg);
    } else if constexpr (std::is_arithmetic_v<T> || std::is_enum_v<T>) {
        if constexpr (std::is_enum_v<T>) {
            return std::to_string(static_cast<std::underlying_type_t<T>>(arg));
        } else {
            return std::to_string(arg);
        }
    } else {
        static_assert(std::is_arithmetic_v<T>, "unsupported log argument type");
        return {};
    }
}

template <typename Arg>
void Logger::replace_placeholder(std::string& text, Arg&& arg) {
    const auto at = text.find("{}");
    if (at == std::string::npos) return;
    text.replace(at, 2, argument_text(std::forward<Arg>(arg)));
}

template <typename... Args>
std::string Logger::format(std::string_view format_text, Args&&... args) {
    std::string text(format_text);
    (replace_placeholder(text, std::forward<Args>(args)), ...);
    return text;
}

template <typename... Args>
void Logger::log_fmt(LogLevel level, std::string_view category, std::string_view format_text,
                     Args&&... args) {
    if (!is_enabled(level)) return;
    std::string message;
    try {
        message = format(format_text, std::forward<Args>(args)...);
    } catch (const std::exception& e) {
        log_format_error(e.what(), no_sink);
        return;
    } catch (...) {
        log_format_error("unknown exception", no_sink);
        return;
    }
    LogEntry entry{std::chrono::time_point_cast<std::chrono::microseconds>(
                       std::chrono::system_clock::now()),
                   level, std::string(category), std::move(message), {}, 0, {}};
    std::size_t failed = no_sink;
    try {
        deliver(entry, no_sink, failed);
    } catch (const std::exception& e) {
        log_format_error(e.what(), failed);
    } catch (...) {
        log_format_error("unknown exception", failed);
    }
}

}  // namespace quorvel

// Logging sites test the level first so that no argument text is built when it is off.
#define QUORVEL_LOG(level, category, ...)                                         \
    do {                                                                          \
        auto& quorvel_logger_ = ::quorvel::Logger::instance();                    \
        if (quorvel_logger_.is_enabled(level))                                    \
            quorvel_logger_.log_fmt(level, category, __VA_ARGS__);                \
    } while (0)

#define QUORVEL_LOG_TRACE(category, ...) QUORVEL_LOG(::quorvel::LogLevel::Trace, category, __VA_ARGS__)
#define QUORVEL_LOG_DEBUG(category, ...) QUORVEL_LOG(::quorvel::LogLevel::Debug, category, __VA_ARGS__)
#define QUORVEL_LOG_INFO(category, ...) QUORVEL_LOG(::quorvel::LogLevel::Info, category, __VA_ARGS__)
#define QUORVEL_LOG_WARN(category, ...) QUORVEL_LOG(::quorvel::LogLevel::Warn, category, __VA_ARGS__)
#define QUORVEL_LOG_ERROR(category, ...) QUORVEL_LOG(::quorvel::LogLevel::Error, category, __VA_ARGS__)
#define QUORVEL_LOG_CRITICAL(category, ...) QUORVEL_LOG(::quorvel::LogLevel::Critical, category, __VA_ARGS__)
