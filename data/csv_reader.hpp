#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace quorvel {

// A delimited text file read into double columns (a time in microseconds since 1970 needs
// all of a double's 53 bits). On failure `error` says why and every
// other member is empty or zero; on success every column holds `num_rows` values and there
// is at least one column.
struct CsvData {
    std::vector<std::string> column_names;
    std::vector<std::vector<double>> columns;
    std::size_t num_rows = 0;
    std::size_t num_cols = 0;
    // Number cells beyond the double range, held as infinities.
    std::size_t out_of_range_cells = 0;
    // Per column, the cells that hold neither a number nor a date-time (empty, unreadable
    // such as "1,5", or missing from a short row). They are NaN, a gap in the line, never 0.
    std::vector<std::size_t> unreadable_cells;
    std::string error;
};

// Reads a comma, semicolon or tab separated file. The delimiter is guessed from the first
// non-empty line (tab wins ties, then comma), which is a header when one of its fields is
// neither a number nor a timestamp. Double quotes protect delimiters. Cells are numbers
// (always with "." as the decimal point) or date-times, which become seconds after the first
// timestamp of their column; missing and unreadable cells are NaN and counted per column.
// Empty lines are skipped, and so is a UTF-8 byte-order mark at the start of the file.
// A file holding NUL bytes is not text and is refused.
CsvData parse_csv(const std::string& path);

// The regular files directly in `folder` ending in .csv, .tsv or .txt (any case), as full
// paths sorted byte-wise; empty when the folder cannot be listed.
std::vector<std::string> list_csv_files(const std::string& folder);

}  // namespace quorvel
