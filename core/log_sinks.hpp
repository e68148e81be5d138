#pragma once

#include <string>

#include "core/logger.hpp"

namespace quorvel {

namespace sinks {

// Writes each entry to standard output, coloured by level.
Logger::Sink console_sink();

// Appends each entry to the file at `path`. The file is created with mode 0600 and is
// opened only when it is a regular file of this user, never through a symbolic link, and
// without waiting (a FIFO is refused at once); a file that cannot be opened makes a sink
// that drops every entry.
Logger::Sink file_sink(const std::string& path);

// Ignores every entry.
Logger::Sink null_sink();

// Passes on only entries at or above `min_level`.
Logger::Sink filtered_sink(LogLevel min_level, Logger::Sink sink);

// The text of one log line, without line end: "date time LEVEL [category] message".
std::string format_line(const Logger::LogEntry& entry);

// True when `sink` was made by file_sink and its file is open.
bool file_sink_is_open(const Logger::Sink& sink);

}  // namespace sinks

// Logs to the console at `console_level` and to a file at `file_level` at the same time.
// An empty path means "quorvel_app.log" in the temporary directory. When the file cannot
// be opened for writing, logging stays on the console and a WARN line says why; the
// "Dual logging active" line is logged only when the file is open.
void setup_dual_logging(LogLevel console_level, LogLevel file_level, const std::string& path = {});

}  // namespace quorvel
