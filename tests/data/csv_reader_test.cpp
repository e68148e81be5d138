#include "data/csv_reader.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "comma_locale.hpp"
#include "temp_folder.hpp"

namespace quorvel {
namespace {

using Names = std::vector<std::string>;
using Column = std::vector<double>;
using Counts = std::vector<std::size_t>;

constexpr double gap = std::numeric_limits<double>::quiet_NaN();

// Equal values, a NaN matching a NaN: a gap is where the other column has one.
::testing::AssertionResult same_values(const Column& actual, const Column& expected) {
    if (actual.size() != expected.size())
        return ::testing::AssertionFailure() << actual.size() << " values, expected " << expected.size();
    for (std::size_t r = 0; r < expected.size(); ++r) {
        const bool both_gaps = std::isnan(actual[r]) && std::isnan(expected[r]);
        if (!both_gaps && actual[r] != expected[r])
            return ::testing::AssertionFailure() << "row " << r << ": " << actual[r] << ", expected " << expected[r];
    }
    return ::testing::AssertionSuccess();
}

class CsvReaderTest : public ::testing::Test {
protected:
    CsvData parse(const std::string& bytes) { return parse_csv(folder.write("data.csv", bytes)); }

    test::TempFolder folder;
};

struct TableCase {
    const char* what;
    const char* bytes;
    Names names;
    std::vector<Column> columns;
};

TEST_F(CsvReaderTest, HeadersDelimitersQuotesAndShortRows) {
    const float inf = std::numeric_limits<float>::infinity();
    const TableCase cases[] = {
        {"header only", "a,b\n", {"a", "b"}, {{}, {}}},
        {"short row gives a gap", "a,b\n1,2\n3\n", {"a", "b"}, {{1, 3}, {2, gap}}},
        {"extra fields ignored", "a,b\n1,2,3\n", {"a", "b"}, {{1}, {2}}},
        {"comma wins a tie with semicolon", "a;b,c\n1;2,3\n", {"a;b", "c"}, {{gap}, {3}}},
        {"tab wins every tie", "a\tb,c\n1\t2\n", {"a", "b,c"}, {{1}, {2}}},
        {"no delimiter: one column", "1\n2\n", {"Column 1"}, {{1, 2}}},
        {"semicolons outnumber commas", "a;b;c,d\n1;2;3\n", {"a", "b", "c,d"}, {{1}, {2}, {3}}},
        {"a text field makes a header", "1,,x\n4,5,6\n", {"1", "", "x"}, {{4}, {5}, {6}}},
        {"empty fields never do", "1,,2\n", {"Column 1", "Column 2", "Column 3"}, {{1}, {gap}, {2}}},
        {"inf and nan are numbers", "inf,NaN,-Infinity\n1,2,3\n",
         {"Column 1", "Column 2", "Column 3"}, {{inf, 1}, {NAN, 2}, {-inf, 3}}},
        {"quotes are dropped and protect delimiters", "\"x\",\" y \"\n\"1\",2\n", {"x", "y"},
         {{1}, {2}}},
        {"quoted delimiter stays in one field", "\"a,b\",c\n\"1,5\",2\n", {"a,b", "c"},
         {{gap}, {2}}},
        {"doubled quotes vanish", "\"say \"\"hi\"\"\",b\n1,2\n", {"say hi", "b"}, {{1}, {2}}},
        {"a blank line is a row of gaps", "a,b\n   \n1,2\n", {"a", "b"}, {{gap, 1}, {gap, 2}}},
        {"CR LF and empty lines", "a,b\r\n\r\n\n1,2\r\n3,4", {"a", "b"}, {{1, 3}, {2, 4}}},
        {"only one CR is removed", "a,b\r\r\n1,2\n", {"a", "b"}, {{1}, {2}}},
        {"decimal commas are not numbers", "a;b\n1,5;2.5\n", {"a", "b"}, {{gap}, {2.5f}}},
        {"strtod forms and trailing junk", "a,b,c,d,e\n0x10,+2.5, 3 ,4x,1e400\n",
         {"a", "b", "c", "d", "e"}, {{16}, {2.5f}, {3}, {gap}, {inf}}},
        {"line feed inside quotes ends the line", "a,b\n\"1\n2\",3\n", {"a", "b"},
         {{1, gap}, {gap, gap}}},
    };
    for (const TableCase& c : cases) {
        const CsvData data = parse(c.bytes);
        ASSERT_EQ(data.error, "") << c.what;
        EXPECT_EQ(data.column_names, c.names) << c.what;
        EXPECT_EQ(data.num_cols, c.names.size()) << c.what;
        ASSERT_EQ(data.columns.size(), c.columns.size()) << c.what;
        for (std::size_t k = 0; k < c.columns.size(); ++k) {
            ASSERT_EQ(data.columns[k].size(), data.num_rows) << c.what;
            EXPECT_TRUE(same_values(data.columns[k], c.columns[k])) << c.what << " column " << k;
        }
    }
}

// A UTF-8 byte-order mark, as spreadsheets' "CSV UTF-8" writes it, is not data: the first
// name has no mark and a first line of numbers stays a row.
TEST_F(CsvReaderTest, AByteOrderMarkIsNotData) {
    const TableCase cases[] = {
        {"numbers only", "\xEF\xBB\xBF" "1,2\n3,4\n5,6\n", {"Column 1", "Column 2"},
         {{1, 3, 5}, {2, 4, 6}}},
        {"with a header", "\xEF\xBB\xBFname,b\n1,2\n", {"name", "b"}, {{1}, {2}}},
        {"quoted header", "\xEF\xBB\xBF\"t\";\"v\"\r\n1;2\r\n", {"t", "v"}, {{1}, {2}}},
        {"a timestamp first", "\xEF\xBB\xBF" "2024-01-01T00:00:00,1\n2024-01-01T00:00:02,2\n",
         {"Column 1", "Column 2"}, {{0, 2}, {1, 2}}},
        {"then an empty line", "\xEF\xBB\xBF\n1\n", {"Column 1"}, {{1}}},
        {"only at the start", "a,b\n\xEF\xBB\xBF" "1,2\n", {"a", "b"}, {{gap}, {2}}},
    };
    for (const TableCase& c : cases) {
        const CsvData data = parse(c.bytes);
        ASSERT_EQ(data.error, "") << c.what;
        EXPECT_EQ(data.column_names, c.names) << c.what;
        ASSERT_EQ(data.columns.size(), c.columns.size()) << c.what;
        EXPECT_EQ(data.num_rows, c.columns[0].size()) << c.what;
        for (std::size_t k = 0; k < c.columns.size(); ++k)
            EXPECT_TRUE(same_values(data.columns[k], c.columns[k])) << c.what << " column " << k;
        Counts gaps;
        for (const Column& column : c.columns)
            gaps.push_back(static_cast<std::size_t>(std::count_if(
                column.begin(), column.end(), [](double v) { return std::isnan(v); })));
        EXPECT_EQ(data.unreadable_cells, gaps) << c.what;
    }
    EXPECT_EQ(parse("\xEF\xBB\xBF").error, "File is empty");
}

// Files are read in blocks: lines that cross a block boundary (also between the carriage
// return and the line feed) and a line longer than a block come out whole.
TEST_F(CsvReaderTest, LinesAcrossBlocksAndLongerThanABlock) {
    // The header is padded (its last name is trimmed) so that its carriage return is the
    // last byte of the first 1 MiB block and its line feed the first of the next read.
    std::string bytes = "index,double,ignored";
    bytes.resize((1 << 20) - 1, ' ');
    bytes += "\r\n";
    const int rows = 100000;
    for (int i = 0; i < rows; ++i) {
        bytes += std::to_string(i) + "," + std::to_string(2 * i) + "\r\n";
        if (i == 1000) bytes += "-1,-2," + std::string(3 << 20, 'x') + "\r\n";
    }
    bytes += "7,8";  // no line feed at the end
    const CsvData data = parse(bytes);
    ASSERT_EQ(data.error, "");
    EXPECT_EQ(data.column_names, (Names{"index", "double", "ignored"}));
    ASSERT_EQ(data.num_rows, static_cast<std::size_t>(rows + 2));
    std::size_t mismatches = 0;
    for (int i = 0, row = 0; i < rows; ++i, ++row) {
        if (i == 1001) ++row;  // after the long line
        mismatches += data.columns[0][row] != static_cast<float>(i);
        mismatches += data.columns[1][row] != static_cast<float>(2 * i);
    }
    EXPECT_EQ(mismatches, 0u);
    EXPECT_EQ(data.columns[0][1001], -1);
    EXPECT_TRUE(std::isnan(data.columns[2][1001]));
    EXPECT_EQ(data.columns[0].back(), 7);
    EXPECT_EQ(data.columns[1].back(), 8);
}

TEST_F(CsvReaderTest, FailuresLeaveEverythingElseEmpty) {
    const std::string missing = folder.path() + "/no such file.csv";
    std::string late_nul = "a,b\n";
    while (late_nul.size() < (3u << 20)) late_nul += "1.5,2.5\n";
    late_nul += std::string("3,\0\n", 4);
    struct FailureCase {
        std::string path;
        std::string error;
    };
    const FailureCase cases[] = {
        {missing, "Cannot open file: " + missing},
        {folder.path(), "Cannot open file: " + folder.path()},  // a folder
        {folder.write("empty.csv", ""), "File is empty"},
        {folder.write("blank.csv", "\n\r\n\n"), "File is empty"},
        // Files that are not text: a program's first bytes, and a text file with one NUL
        // byte past the first block read.
        {folder.write("program.csv", std::string("\x7f" "ELF\x02\x01\x01\0\0\0\0\0\0\0\0\0", 16) + "\x03\0>\0"),
         "Not a text file: it holds NUL bytes"},
        {folder.write("late_nul.csv", late_nul), "Not a text file: it holds NUL bytes"},
    };
    for (const FailureCase& c : cases) {
        const CsvData data = parse_csv(c.path);
        EXPECT_EQ(data.error, c.error);
        EXPECT_TRUE(data.column_names.empty());
        EXPECT_TRUE(data.columns.empty());
        EXPECT_EQ(data.num_rows, 0u);
        EXPECT_EQ(data.num_cols, 0u);
    }
}

// Numbers beyond the double range are kept as infinities and counted; an infinity written
// as one, a value that underflows to 0, timestamps and text are not.
TEST_F(CsvReaderTest, CellsBeyondTheDoubleRangeAreCounted) {
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        const char* what;
        const char* bytes;
        std::size_t out_of_range;
        std::vector<Column> columns;
    } cases[] = {
        {"decimal, negative and hexadecimal overflows", "a,b\n1e400,-1e309\n0x1p2000,3.5e38\n", 3,
         {{inf, inf}, {-inf, 3.5e38}}},
        {"largest double and written infinities", "a,b\n1.7e308,inf\n-Infinity,+INF\n", 0,
         {{1.7e308, -inf}, {inf, inf}}},
        {"underflow, timestamps, text", "a,b\n1e-350,2024-01-15T10:30:00Z\nx,1e400x\n", 0,
         {{0, gap}, {0, gap}}},
        {"quoted cells and a first data line", "\"1e999\";2\n3;\"-4e500\"\n", 2,
         {{inf, 3}, {2, -inf}}},
    };
    for (const auto& c : cases) {
        const CsvData data = parse(c.bytes);
        ASSERT_EQ(data.error, "") << c.what;
        EXPECT_EQ(data.out_of_range_cells, c.out_of_range) << c.what;
        ASSERT_EQ(data.columns.size(), c.columns.size()) << c.what;
        for (std::size_t k = 0; k < c.columns.size(); ++k)
            EXPECT_TRUE(same_values(data.columns[k], c.columns[k])) << c.what;
    }
}

// A cell that is neither a number nor a date-time is a gap, never 0, and is counted for its
// column; cells that are read, "nan" and overflowing numbers included, are not.
TEST_F(CsvReaderTest, UnreadableCellsAreGapsCountedPerColumn) {
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        const char* cell;
        double value;
        bool unreadable;
    } cases[] = {
        {"bad", gap, true},
        {"", gap, true},
        {"   ", gap, true},
        {"1,5", gap, true},  // a decimal comma in a file that uses the point
        {"4x", gap, true},
        {"2024-02-30", gap, true},
        {"--1", gap, true},
        {"1.5", 1.5f, false},
        {" -2e3 ", -2000.0f, false},
        {"0x10", 16.0f, false},
        {"2024-01-15T10:30:00Z", 0.0f, false},
        {"nan", gap, false},
        {"inf", inf, false},
        {"1e400", inf, false},
    };
    for (const auto& c : cases) {
        const CsvData data = parse(std::string("t;v\n0;") + c.cell + "\n");
        ASSERT_EQ(data.error, "") << c.cell;
        ASSERT_EQ(data.num_rows, 1u) << c.cell;
        EXPECT_TRUE(same_values(data.columns[1], Column{c.value})) << '"' << c.cell << '"';
        EXPECT_EQ(data.unreadable_cells, (Counts{0, c.unreadable ? 1u : 0u})) << '"' << c.cell << '"';
    }

    // Gaps in any column, X included, through plain and quoted lines and short rows; the
    // count is per column and apart from the count of numbers out of range.
    const CsvData data = parse(
        "t,a,b\n"
        "0,1,x\n"
        ",2,\n"
        "2,bad,1e999\n"
        "3\n"
        "\"4\",\"\",5\n");
    ASSERT_EQ(data.error, "");
    EXPECT_TRUE(same_values(data.columns[0], Column{0, gap, 2, 3, 4}));
    EXPECT_TRUE(same_values(data.columns[1], Column{1, 2, gap, gap, gap}));
    EXPECT_TRUE(same_values(data.columns[2], Column{gap, gap, inf, gap, 5}));
    EXPECT_EQ(data.unreadable_cells, (Counts{1, 3, 3}));
    EXPECT_EQ(data.out_of_range_cells, 1u);

    // A header alone: a count for every column, all 0.
    EXPECT_EQ(parse("a,b,c\n").unreadable_cells, (Counts{0, 0, 0}));
}

// Short rows are padded to the header's width; the cells that makes stay in proportion to
// the file, and a file asking for far more is refused.
TEST_F(CsvReaderTest, PaddingShortRowsStaysInProportionToTheFile) {
    // 10,000 empty header names, then 20,000 one-column rows: about 50 KB asking for 200
    // million cells.
    std::string wide = std::string(9999, ',') + "x\n";
    for (int i = 0; i < 20000; ++i) wide += "1\n";
    const CsvData refused = parse(wide);
    EXPECT_NE(refused.error.find("Too many cells"), std::string::npos) << refused.error;
    EXPECT_TRUE(refused.columns.empty());
    EXPECT_EQ(refused.num_rows, 0u);

    // Rows much shorter than a header of ordinary width still load, padded.
    std::string narrow = "a,b,c,d,e,f,g,h\n";
    for (int i = 0; i < 100000; ++i) narrow += "1\n";
    const CsvData padded = parse(narrow);
    ASSERT_EQ(padded.error, "");
    EXPECT_EQ(padded.num_rows, 100000u);
    ASSERT_EQ(padded.columns.size(), 8u);
    EXPECT_EQ(padded.columns[7].size(), 100000u);
    EXPECT_TRUE(std::isnan(padded.columns[7].back()));
    EXPECT_EQ(padded.unreadable_cells[7], 100000u);
}

TEST_F(CsvReaderTest, TimestampCellsCountFromTheirColumnsFirstTimestamp) {
    const CsvData data = parse(
        "time,value,other\n"
        "2024-01-15T10:30:00Z,1,x\n"
        "2024-01-15T10:30:01.5Z,1234.5,2024-01-15 10:30 +01:00\n"
        "20240115T103010,20240115,2024-01-15T09:31:00Z\n"
        "2024-02-30,2024-02-30,7\n");
    ASSERT_EQ(data.error, "");
    ASSERT_EQ(data.num_rows, 4u);
    EXPECT_TRUE(same_values(data.columns[0], Column{0, 1.5f, 10, gap}));
    // 1234.5 is tried as a timestamp first and read as a number; 20240115 (eight characters
    // without a separator) is a number; an impossible date is no number either: a gap.
    EXPECT_TRUE(same_values(data.columns[1], Column{1, 1234.5, 20240115.0, gap}));
    // The other column has its own base: 09:30 UTC, then 09:31 UTC.
    EXPECT_TRUE(same_values(data.columns[2], Column{gap, 0, 60, 7}));
}

// Numbers are read with "." even when the host program uses a decimal-comma locale.
// Times in microseconds or seconds since 1970, as log converters and companion computers
// write them, beside a latitude logged as a double: every row keeps its own values.
TEST_F(CsvReaderTest, EpochTimesAndDoublesKeepEveryDigit) {
    const CsvData data = parse("timestamp,t_s,lat\n"
                               "1710773367123456,1710773367.123456,47.397742135\n"
                               "1710773367127457,1710773367.127457,47.3977421377\n"
                               "1710773367131456,1710773367.131456,47.3977421391\n");
    ASSERT_TRUE(data.error.empty()) << data.error;
    ASSERT_EQ(data.num_rows, 3u);
    const double expected[3][3] = {{1710773367123456.0, 1710773367.123456, 47.397742135},
                                   {1710773367127457.0, 1710773367.127457, 47.3977421377},
                                   {1710773367131456.0, 1710773367.131456, 47.3977421391}};
    for (std::size_t r = 0; r < 3; ++r) {
        for (std::size_t c = 0; c < 3; ++c) {
            EXPECT_EQ(data.columns[c][r], expected[r][c]) << "row " << r << ", column " << c;
        }
    }
}

TEST_F(CsvReaderTest, NumbersIgnoreTheProcessLocale) {
    const std::string path = folder.write("numbers.csv", "a;b\n1.5;2.25e1\n-0.125;1,5\n");
    test::CommaLocale locale;
    if (!locale.ready()) GTEST_SKIP() << "cannot build a decimal-comma locale here";
    const CsvData data = parse_csv(path);
    ASSERT_EQ(data.error, "");
    EXPECT_EQ(data.columns[0], (Column{1.5f, -0.125f}));
    EXPECT_TRUE(same_values(data.columns[1], Column{22.5f, gap}));
}

TEST_F(CsvReaderTest, ListCsvFilesKeepsDelimitedTextFilesSorted) {
    namespace fs = std::filesystem;
    for (const char* name : {"b.csv", "A.TSV", "c.Txt", "d.dat", ".csv", "noext", "e.csv.bak"}) {
        folder.write(name, "1\n");
    }
    fs::create_directory(folder.path() + "/folder.csv");
    folder.write("folder.csv/inner.csv", "1\n");
    fs::create_symlink(folder.path() + "/b.csv", folder.path() + "/link.csv");
    fs::create_symlink(folder.path() + "/gone.csv", folder.path() + "/broken.csv");

    const std::string base = folder.path() + "/";
    EXPECT_EQ(list_csv_files(folder.path()),
              (Names{base + "A.TSV", base + "b.csv", base + "c.Txt", base + "link.csv"}));
    EXPECT_TRUE(list_csv_files(folder.path() + "/missing").empty());
}

}  // namespace
}  // namespace quorvel
