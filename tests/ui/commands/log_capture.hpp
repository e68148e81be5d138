/*
 * Routes the process-wide logger into an in-memory list for as long as one LogCapture lives, so a
 * test can compare the exact lines it logged. Construction replaces every sink and lowers the
 * level to Trace. Destruction clears the sinks and sets the level back to Info. Every read or
 * write of the lines takes the one mutex.
 */
#pragma once

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

#include "core/logger.hpp"

namespace quorvel::test {

// Records every log line of one test at TRACE and restores a silent logger afterwards.
class LogCapture {
public:
    LogCapture() {
        auto& logger = Logger::instance();
        logger.clear_sinks();
        logger.set_level(LogLevel::Trace);
        // The sink captures this, which is why the destructor clears the sinks before the object
        // goes away and why copying is deleted.
        logger.add_sink([this](const Logger::LogEntry& e) {
            std::lock_guard lock(mutex_);
            // Stored as "category: message", so tests compare whole strings such as "input:
            // Shortcut R -> command 'view.reset'".
            lines_.push_back(e.category + ": " + e.message);
        });
    }
    ~LogCapture() {
        auto& logger = Logger::instance();
        logger.clear_sinks();
        logger.set_level(LogLevel::Info);
    }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    // Each line is "category: message".
    std::vector<std::string> lines() const {
        std::lock_guard lock(mutex_);
        return lines_;
    }
    std::size_t count(const std::string& line) const {
        std::lock_guard lock(mutex_);
        return static_cast<std::size_t>(std::count(lines_.begin(), lines_.end(), line));
    }
    void clear() {
        std::lock_guard lock(mutex_);
        lines_.clear();
    }

private:
    mutable std::mutex mutex_;
    std::vector<std::string> lines_;
};

}  // namespace quorvel::test
