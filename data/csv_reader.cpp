#include "data/csv_reader.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string_view>

#include "data/csv_timestamp.hpp"
#include "data/number_text.hpp"

namespace quorvel {
namespace {

bool is_c_space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

std::string_view trim_copy(std::string_view text) {
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && is_c_space(text[begin])) ++begin;
    while (end > begin && is_c_space(text[end - 1])) --end;
    return text.substr(begin, end - begin);
}

// The whole file; nullopt when it cannot be opened or read.
std::optional<std::string> read_whole_file(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    std::string content;
    struct stat info {};
    if (::fstat(fd, &info) == 0 && info.st_size > 0) {
        content.reserve(static_cast<std::size_t>(info.st_size));
    }
    char chunk[1 << 16];
    std::size_t filled = 0;
    while (true) {
        // Straight into the reserved string when it has room, else through the chunk.
        if (content.capacity() > filled) {
            content.resize(content.capacity());
            const ssize_t got = ::read(fd, content.data() + filled, content.size() - filled);
            if (got < 0) {
                ::close(fd);
                return std::nullopt;
            }
            if (got == 0) break;
            filled += static_cast<std::size_t>(got);
            continue;
        }
        const ssize_t got = ::read(fd, chunk, sizeof chunk);
        if (got < 0) {
            ::close(fd);
            return std::nullopt;
        }
        if (got == 0) break;
        content.resize(filled);
        content.append(chunk, static_cast<std::size_t>(got));
        filled = content.size();
    }
    ::close(fd);
    content.resize(filled);
    return content;
}

// Walks the file's lines: split at line feed, one trailing carriage return removed, empty
// lines skipped.
class LineCursor {
public:
    explicit LineCursor(std::string_view text) : text_(text) {}

    bool next(std::string_view& line) {
        while (pos_ < text_.size()) {
            const char* start = text_.data() + pos_;
            const void* found = std::memchr(start, '\n', text_.size() - pos_);
            const std::size_t length =
                found ? static_cast<std::size_t>(static_cast<const char*>(found) - start)
                      : text_.size() - pos_;
            pos_ += length + 1;
            line = std::string_view(start, length);
            if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
            if (!line.empty()) return true;
        }
        return false;
    }

    // An upper bound of the lines still to come.
    std::size_t remaining_upper_bound() const {
        if (pos_ >= text_.size()) return 0;
        return static_cast<std::size_t>(
                   std::count(text_.begin() + static_cast<std::ptrdiff_t>(pos_), text_.end(), '\n')) +
               1;
    }

private:
    std::string_view text_;
    std::size_t pos_ = 0;
};

char guess_delimiter(std::string_view line) {
    std::size_t tabs = 0;
    std::size_t commas = 0;
    std::size_t semicolons = 0;
    for (char c : line) {
        tabs += c == '\t';
        commas += c == ',';
        semicolons += c == ';';
    }
    if (tabs >= commas && tabs >= semicolons) return '\t';
    return semicolons > commas ? ';' : ',';
}

// Splits a line at `delimiter` outside double quotes; quotes are dropped and every field is
// trimmed. The views point into `line` or, when the line has quotes, into `scratch`.
void split_csv_line(std::string_view line, char delimiter, std::vector<std::string_view>& fields,
                    std::string& scratch) {
    fields.clear();
    if (std::memchr(line.data(), '"', line.size()) == nullptr) {
        std::size_t start = 0;
        while (true) {
            const void* found = std::memchr(line.data() + start, delimiter, line.size() - start);
            if (!found) break;
            const auto end = static_cast<std::size_t>(static_cast<const char*>(found) - line.data());
            fields.push_back(trim_copy(line.substr(start, end - start)));
            start = end + 1;
        }
        fields.push_back(trim_copy(line.substr(start)));
        return;
    }
    // Build the unquoted fields one after another in `scratch`, sized up front so that it
    // never moves, and take the views once it is complete.
    scratch.clear();
    scratch.reserve(line.size());
    std::vector<std::pair<std::size_t, std::size_t>> bounds;
    bool quoted = false;
    std::size_t field_start = 0;
    for (char c : line) {
        if (c == '"') {
            quoted = !quoted;
        } else if (c == delimiter && !quoted) {
            bounds.emplace_back(field_start, scratch.size());
            field_start = scratch.size();
        } else {
            scratch.push_back(c);
        }
    }
    bounds.emplace_back(field_start, scratch.size());
    const std::string_view built(scratch);
    for (const auto& [begin, end] : bounds) fields.push_back(trim_copy(built.substr(begin, end - begin)));
}

// A number when the conversion consumes everything but trailing white space.
bool parse_float_cell(std::string_view field, float& value) {
    const std::size_t used = read_float_prefix(field, value);
    if (used == 0) return false;
    for (std::size_t i = used; i < field.size(); ++i) {
        if (!is_c_space(field[i])) return false;
    }
    return true;
}

bool is_header(const std::vector<std::string_view>& fields) {
    float ignored = 0.0f;
    return std::any_of(fields.begin(), fields.end(), [&ignored](std::string_view field) {
        return !field.empty() && !parse_float_cell(field, ignored) &&
               !parse_csv_timestamp(field).has_value();
    });
}

// The value of one present cell; timestamps count from their column's first one.
float cell_value(std::string_view field, std::optional<double>& column_base) {
    if (is_timestamp_candidate(field)) {
        if (const std::optional<double> seconds = parse_csv_timestamp(field)) {
            if (!column_base) column_base = *seconds;
            return static_cast<float>(*seconds - *column_base);
        }
    }
    float value = 0.0f;
    return parse_float_cell(field, value) ? value : 0.0f;
}

CsvData failure(std::string message) {
    CsvData data;
    data.error = std::move(message);
    return data;
}

}  // namespace

CsvData parse_csv(const std::string& path) {
    const std::optional<std::string> content = read_whole_file(path);
    if (!content) return failure("Cannot open file: " + path);

    LineCursor lines(*content);
    std::string_view line;
    if (!lines.next(line)) return failure("File is empty");

    const char delimiter = guess_delimiter(line);
    std::vector<std::string_view> fields;
    std::string scratch;
    split_csv_line(line, delimiter, fields, scratch);

    CsvData data;
    data.num_cols = fields.size();
    const bool header = is_header(fields);
    if (header) {
        data.column_names.assign(fields.begin(), fields.end());
    } else {
        for (std::size_t k = 0; k < data.num_cols; ++k) {
            data.column_names.push_back("Column " + std::to_string(k + 1));
        }
    }

    // Reserving from the line count keeps the columns from growing by doubling, which would
    // briefly need half as much memory again.
    data.columns.resize(data.num_cols);
    const std::size_t row_bound = lines.remaining_upper_bound() + (header ? 0 : 1);
    for (auto& column : data.columns) column.reserve(row_bound);

    std::vector<std::optional<double>> timestamp_base(data.num_cols);
    bool have_row = !header;
    while (have_row || lines.next(line)) {
        if (!have_row) split_csv_line(line, delimiter, fields, scratch);
        have_row = false;
        const std::size_t present = std::min(fields.size(), data.num_cols);
        for (std::size_t k = 0; k < present; ++k) {
            data.columns[k].push_back(cell_value(fields[k], timestamp_base[k]));
        }
        for (std::size_t k = present; k < data.num_cols; ++k) data.columns[k].push_back(0.0f);
        ++data.num_rows;
    }
    return data;
}

std::vector<std::string> list_csv_files(const std::string& folder) {
    namespace fs = std::filesystem;
    std::vector<std::string> paths;
    std::error_code error;
    fs::directory_iterator it(folder, error);
    if (error) return paths;
    for (; it != fs::directory_iterator(); it.increment(error)) {
        if (error) return paths;  // interrupted: what was gathered, unsorted
        std::error_code status_error;
        if (!it->is_regular_file(status_error)) continue;
        std::string extension = it->path().extension().string();
        std::transform(extension.begin(), extension.end(), extension.begin(), [](char c) {
            return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
        });
        if (extension == ".csv" || extension == ".tsv" || extension == ".txt") {
            paths.push_back(it->path().string());
        }
    }
    if (error) return paths;
    std::sort(paths.begin(), paths.end());
    return paths;
}

}  // namespace quorvel
