#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/logger.hpp"
#include "theme/builtin_palettes.hpp"
#include "theme/builtin_themes.hpp"
#include "theme/theme_manager.hpp"

namespace quorvel::ui::testing {

// A manager in the state instance() leaves the process-wide one in, without sharing it
// with other tests.
inline std::unique_ptr<ThemeManager> make_builtin_manager() {
    auto manager = std::make_unique<ThemeManager>();
    for (Theme& theme : builtin_themes()) {
        const std::string name = theme.name;
        manager->register_theme(name, std::move(theme));
    }
    for (DataPalette& palette : builtin_data_palettes()) {
        const std::string name = palette.name;
        manager->register_data_palette(name, std::move(palette));
    }
    manager->set_theme("night");
    return manager;
}

// A copy of the built-in theme of that name.
inline Theme builtin_theme(std::string_view name) {
    for (Theme& theme : builtin_themes()) {
        if (theme.name == name) return theme;
    }
    ADD_FAILURE() << "no built-in theme " << name;
    return {};
}

// Collects every log entry while it lives, at the given level and above.
class LogCapture {
public:
    explicit LogCapture(LogLevel level = LogLevel::Trace)
        : previous_level_(Logger::instance().get_level()) {
        Logger::instance().clear_sinks();
        Logger::instance().set_level(level);
        Logger::instance().add_sink([this](const Logger::LogEntry& entry) {
            entries.push_back(entry);
        });
    }
    ~LogCapture() {
        Logger::instance().clear_sinks();
        Logger::instance().set_level(previous_level_);
    }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<Logger::LogEntry> entries;

private:
    LogLevel previous_level_;
};

}  // namespace quorvel::ui::testing
