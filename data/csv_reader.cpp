#include "data/csv_reader.hpp"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <limits>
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

// The file's lines, read in blocks: a leading UTF-8 byte-order mark dropped, split at line
// feed, one trailing carriage return removed, empty lines skipped. Only the current block is
// held, so memory does not grow with the file. A line stays valid until the next call.
class LineReader {
public:
    explicit LineReader(int fd) : fd_(fd), buffer_(kBlockBytes) {}

    bool next(std::string_view& line) {
        while (true) {
            if (at_start_) {
                if (end_ - begin_ < kByteOrderMark.size() && !at_end_) {
                    fill();
                    continue;
                }
                at_start_ = false;
                // Spreadsheets' "CSV UTF-8" starts with the mark; it is not part of a cell.
                const std::string_view head(buffer_.data() + begin_, end_ - begin_);
                if (head.starts_with(kByteOrderMark)) begin_ += kByteOrderMark.size();
            }
            while (begin_ < end_) {
                const char* start = buffer_.data() + begin_;
                const void* found = std::memchr(start, '\n', end_ - begin_);
                if (!found) break;
                const auto length =
                    static_cast<std::size_t>(static_cast<const char*>(found) - start);
                begin_ += length + 1;
                if (accept(std::string_view(start, length), line)) return true;
            }
            if (at_end_) {
                // The last line may lack its line feed.
                const std::string_view rest(buffer_.data() + begin_, end_ - begin_);
                begin_ = end_;
                return accept(rest, line);
            }
            fill();
        }
    }

    bool failed() const { return failed_; }
    // A NUL byte was read: the file is not text.
    bool saw_nul() const { return saw_nul_; }

private:
    static constexpr std::size_t kBlockBytes = 1 << 20;
    static constexpr std::string_view kByteOrderMark = "\xef\xbb\xbf";

    static bool accept(std::string_view raw, std::string_view& line) {
        if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
        line = raw;
        return !line.empty();
    }

    // Keeps the unfinished line at the front and reads more after it; a line longer than the
    // buffer doubles it.
    void fill() {
        const std::size_t pending = end_ - begin_;
        std::memmove(buffer_.data(), buffer_.data() + begin_, pending);
        begin_ = 0;
        end_ = pending;
        if (end_ == buffer_.size()) buffer_.resize(buffer_.size() * 2);
        ssize_t got = 0;
        do {
            got = ::read(fd_, buffer_.data() + end_, buffer_.size() - end_);
        } while (got < 0 && errno == EINTR);
        if (got > 0) {
            const auto added = static_cast<std::size_t>(got);
            saw_nul_ = saw_nul_ || std::memchr(buffer_.data() + end_, '\0', added) != nullptr;
            end_ += added;
        } else {
            failed_ = got < 0;
            at_end_ = true;
        }
    }

    int fd_;
    std::vector<char> buffer_;
    std::size_t begin_ = 0;
    std::size_t end_ = 0;
    bool at_start_ = true;
    bool at_end_ = false;
    bool failed_ = false;
    bool saw_nul_ = false;
};

// Closes the descriptor when the reading ends, however it ends.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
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
bool parse_number_cell(std::string_view field, double& value) {
    const std::size_t used = read_double_prefix(field, value);
    if (used == 0) return false;
    for (std::size_t i = used; i < field.size(); ++i) {
        if (!is_c_space(field[i])) return false;
    }
    return true;
}

bool is_header(const std::vector<std::string_view>& fields) {
    double ignored = 0.0;
    return std::any_of(fields.begin(), fields.end(), [&ignored](std::string_view field) {
        return !field.empty() && !parse_number_cell(field, ignored) &&
               !parse_csv_timestamp(field).has_value();
    });
}

// A number that became an infinity without being written as one ("inf", "-Infinity").
bool overflowed(std::string_view field, double value) {
    if (!std::isinf(value)) return false;
    const std::size_t first = field.find_first_not_of("+-");
    return first == std::string_view::npos || (field[first] != 'i' && field[first] != 'I');
}

constexpr double kGap = std::numeric_limits<double>::quiet_NaN();

// The value of one present cell; timestamps count from their column's first one. A number
// beyond the double range is kept as an infinity and counted; a cell that is neither a
// timestamp nor a number is a gap, counted for its column.
double cell_value(std::string_view field, std::optional<double>& column_base, std::size_t& out_of_range,
                 std::size_t& unreadable) {
    if (is_timestamp_candidate(field)) {
        if (const std::optional<double> seconds = parse_csv_timestamp(field)) {
            if (!column_base) column_base = *seconds;
            return *seconds - *column_base;
        }
    }
    double value = 0.0;
    if (!parse_number_cell(field, value)) {
        ++unreadable;
        return kGap;
    }
    if (overflowed(field, value)) ++out_of_range;
    return value;
}

// Large columns are first touched one page at a time while they fill; asking for huge pages
// turns hundreds of page faults into one, which matters most on virtual machines.
void prefer_huge_pages(void* data, std::size_t bytes) {
    constexpr std::uintptr_t kHugePage = std::uintptr_t{2} << 20;
    const auto start = reinterpret_cast<std::uintptr_t>(data);
    const std::uintptr_t first = (start + kHugePage - 1) & ~(kHugePage - 1);
    const std::uintptr_t last = (start + bytes) & ~(kHugePage - 1);
    if (last > first) ::madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
}

// Converts the fields of a line without quotes straight into the columns, stopping after
// the last column; returns how many columns got a value.
std::size_t append_plain_row(std::string_view line, char delimiter,
                             std::vector<std::vector<double>>& columns,
                             std::vector<std::optional<double>>& timestamp_base,
                             std::size_t& out_of_range, std::vector<std::size_t>& unreadable) {
    const std::size_t count = columns.size();
    std::size_t k = 0;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= line.size() && k < count; ++i) {
        if (i < line.size() && line[i] != delimiter) continue;
        const std::string_view field = trim_copy(line.substr(start, i - start));
        columns[k].push_back(cell_value(field, timestamp_base[k], out_of_range, unreadable[k]));
        ++k;
        start = i + 1;
    }
    return k;
}

// Short rows are padded to the header's width, so the cells held can outgrow the file:
// they are bounded by the bytes read (a full row has at least one byte per cell) with room
// for rows much shorter than the header.
constexpr std::uint64_t cell_floor = std::uint64_t{1} << 22;
constexpr std::uint64_t cells_per_byte = 8;

std::uint64_t cell_limit(std::uint64_t bytes) { return cell_floor + cells_per_byte * bytes; }

constexpr const char* kNotText = "Not a text file: it holds NUL bytes";

CsvData failure(std::string message) {
    CsvData data;
    data.error = std::move(message);
    return data;
}

}  // namespace

CsvData parse_csv(const std::string& path) {
    const FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (file.get() < 0) return failure("Cannot open file: " + path);
    struct stat info {};
    const std::size_t file_bytes =
        ::fstat(file.get(), &info) == 0 && S_ISREG(info.st_mode) ? static_cast<std::size_t>(info.st_size) : 0;

    LineReader lines(file.get());
    std::string_view line;
    if (!lines.next(line)) {
        return failure(lines.failed() ? "Cannot open file: " + path : "File is empty");
    }
    if (lines.saw_nul()) return failure(kNotText);

    // Bytes of the lines read so far, line feeds included.
    std::uint64_t bytes_read = line.size() + 1;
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
    data.columns.resize(data.num_cols);
    data.unreadable_cells.assign(data.num_cols, 0);
    std::vector<std::optional<double>> timestamp_base(data.num_cols);

    bool have_row = !header;
    bool reserved = false;
    while (have_row || lines.next(line)) {
        if (!have_row) bytes_read += line.size() + 1;
        // Lines without quotes, the common case, are converted field by field in place.
        const bool quoted = std::memchr(line.data(), '"', line.size()) != nullptr;
        if (quoted && !have_row) split_csv_line(line, delimiter, fields, scratch);
        have_row = false;
        if (!reserved) {
            // Columns sized from the file size over the first row's length, with room to
            // spare, so they do not grow by doubling (copies, and half as much memory again
            // for a moment); capacity never used is never touched.
            const std::size_t estimate = static_cast<std::size_t>(
                std::min<std::uint64_t>(file_bytes / (line.size() + 1) * 3 / 2 + 64,
                                        cell_limit(file_bytes) / data.num_cols));
            for (auto& column : data.columns) {
                column.reserve(estimate);
                prefer_huge_pages(column.data(), column.capacity() * sizeof(double));
            }
            reserved = true;
        }
        std::size_t present = 0;
        if (quoted) {
            present = std::min(fields.size(), data.num_cols);
            for (std::size_t k = 0; k < present; ++k) {
                data.columns[k].push_back(cell_value(fields[k], timestamp_base[k],
                                                     data.out_of_range_cells, data.unreadable_cells[k]));
            }
        } else {
            present = append_plain_row(line, delimiter, data.columns, timestamp_base,
                                       data.out_of_range_cells, data.unreadable_cells);
        }
        // Checked as blocks come in, so that a large binary file is not read to its end.
        if (lines.saw_nul()) return failure(kNotText);
        ++data.num_rows;
        if (static_cast<std::uint64_t>(data.num_rows) * data.num_cols > cell_limit(bytes_read)) {
            return failure("Too many cells: " + std::to_string(data.num_rows) + " rows of " +
                           std::to_string(data.num_cols) + " columns in " +
                           std::to_string(bytes_read) +
                           " bytes; the rows are far shorter than the header");
        }
        for (std::size_t k = present; k < data.num_cols; ++k) {
            data.columns[k].push_back(kGap);
            ++data.unreadable_cells[k];
        }
    }
    if (lines.failed()) return failure("Cannot read file: " + path);
    if (lines.saw_nul()) return failure(kNotText);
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
