#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/axes.hpp"
#include "core/figure.hpp"
#include "core/line_series.hpp"
#include "data/temp_folder.hpp"
#include "harness/imgui_harness.hpp"
#include "harness/item_driver.hpp"
#include "io/file_chooser.hpp"
#include "ui/imgui/imgui_integration.hpp"

namespace quorvel {
namespace {

constexpr const char* kPicker = "CSV Column Picker##csv_dialog";

// Answers every request with the next path, or keeps it open until `answer` is called.
class FakeChooser final : public ui::FileChooser {
public:
    void request(ui::FileDialogRequest request, ui::FileDialogDone done) override {
        last = request;
        ++requests;
        if (defer) {
            pending = std::move(done);
            return;
        }
        done(path);
    }
    void answer(const std::string& chosen) {
        auto done = std::move(pending);
        pending = nullptr;
        if (done) done(chosen);
    }
    std::string path;
    bool defer = false;
    int requests = 0;
    std::optional<ui::FileDialogRequest> last;
    ui::FileDialogDone pending;
};

std::string fixture(const char* name) { return std::string(QUORVEL_TEST_SOURCE_DIR) + "/ui/fixtures/" + name; }

struct PlotCall {
    std::string name;
    std::vector<double> x, y;
    std::string x_label, y_label;
    std::optional<std::vector<double>> z;
    std::optional<std::string> z_label;
};

class CsvDialogTest : public ::testing::Test {
protected:
    CsvDialogTest() {
        ui::set_file_chooser(&chooser);
        ui.set_csv_plot_callback([this](const std::string& name, const std::vector<double>& x,
                                        const std::vector<double>& y, const std::string& xl,
                                        const std::string& yl, const std::vector<double>* z,
                                        const std::string* zl) {
            PlotCall call{name, x, y, xl, yl, {}, {}};
            if (z != nullptr) call.z = *z;
            if (zl != nullptr) call.z_label = *zl;
            calls.push_back(call);
            // What the application does with it: Y against X in the first subplot.
            figure.subplot(1, 1, 1).line(x, y).label(yl);
            figure.subplot(1, 1, 1).auto_fit();
        });
    }
    ~CsvDialogTest() override { ui::set_file_chooser(nullptr); }

    std::function<void()> body() {
        return [this] {
            if (ui.show_csv_dialog) ui.draw_csv_dialog();
        };
    }
    std::string text() { return test::frame_text(h, body()); }
    void open(const std::string& path) {
        chooser.path = path;
        ui.request_csv_file();
        h.bare_frame(body());
    }
    // The Plot and Cancel buttons, side by side at the window's left. Plot is clicked where
    // it is drawn (found beside Cancel), so a disabled Plot gets a real click too.
    bool click_button(const char* label) {
        const ImGuiWindow* w = test::find_window(h, kPicker);
        if (w == nullptr) return false;
        const float cancel_x = w->Pos.x + 16 + 188;
        // Down to the display's bottom: the window may still be growing to its content.
        if (!test::hover_item(h, test::item_id(kPicker, "Cancel"), cancel_x, w->Pos.y,
                              h.io().DisplaySize.y, body()))
            return false;
        if (std::string(label) == "Plot") h.mouse_move(cancel_x - 128, h.io().MousePos.y);
        h.bare_frame(body());
        test::click(h, body());
        return true;
    }
    void choose(const char* combo, const std::function<ImGuiID(ImGuiID)>& item) {
        test::activate(h, test::item_id(kPicker, combo), body());
        ASSERT_TRUE(h.popup_open()) << combo;
        ASSERT_TRUE(test::hover_popup_item(h, item, body())) << combo;
        test::click(h, body());
    }
    static std::function<ImGuiID(ImGuiID)> column(int i, const char* name) {
        return [i, name](ImGuiID popup) { return ImHashStr(name, 0, ImHashData(&i, sizeof i, popup)); };
    }

    test::ImGuiHarness h{1600, 1000};
    FakeChooser chooser;
    ImGuiIntegration ui;
    Figure figure{FigureConfig{1280, 720}};
    std::vector<PlotCall> calls;
};

TEST_F(CsvDialogTest, RequestAsksForCsvFilesFromHome) {
    const char* saved = std::getenv("HOME");
    const std::string home = saved ? saved : "";
    ::setenv("HOME", "/home/pilot", 1);
    chooser.path = "";
    ui.request_csv_file();
    ASSERT_TRUE(chooser.last);
    EXPECT_EQ(chooser.last->title, "Open CSV File");
    EXPECT_EQ(chooser.last->kind, ui::FileDialogRequest::Kind::Open);
    EXPECT_EQ(chooser.last->default_path, "/home/pilot/");
    EXPECT_EQ(chooser.last->patterns, (std::vector<std::string>{"*.csv", "*.tsv", "*.txt"}));
    EXPECT_EQ(chooser.last->filter_description, "CSV files");
    // Cancelled: nothing changes.
    EXPECT_FALSE(ui.show_csv_dialog);
    EXPECT_TRUE(ui.csv_path.empty());

    ::unsetenv("HOME");
    ui.request_csv_file();
    EXPECT_EQ(chooser.last->default_path, "/");
    if (saved) ::setenv("HOME", home.c_str(), 1);
}

TEST_F(CsvDialogTest, ChosenFileIsPlottedAsASeries) {
    open(fixture("imu_log.csv"));
    ASSERT_TRUE(ui.show_csv_dialog);
    EXPECT_TRUE(ui.csv_ok);
    EXPECT_EQ(ui.csv_x_column, 0);
    EXPECT_EQ(ui.csv_y_column, 1);
    EXPECT_EQ(ui.csv_z_column, -1);
    const std::string shown = text();
    EXPECT_NE(shown.find("Columns: 4  |  Rows: 7"), std::string::npos) << shown;
    EXPECT_NE(shown.find("{ time_s } X Column"), std::string::npos) << shown;
    EXPECT_NE(shown.find("{ accel_x } Y Column"), std::string::npos) << shown;
    EXPECT_NE(shown.find("{ (none) } Z Column (optional)"), std::string::npos) << shown;
    EXPECT_NE(shown.find("  x=0.01  y=0.15\n"), std::string::npos) << shown;
    EXPECT_EQ(shown.find("x=0.05"), std::string::npos) << "five preview rows only";

    choose("Y Column", column(3, "accel_z"));
    EXPECT_EQ(ui.csv_y_column, 3);
    ASSERT_TRUE(click_button("Plot"));
    EXPECT_FALSE(ui.show_csv_dialog);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].name, fixture("imu_log.csv"));
    EXPECT_EQ(calls[0].x_label, "time_s");
    EXPECT_EQ(calls[0].y_label, "accel_z");
    EXPECT_FALSE(calls[0].z);
    EXPECT_FALSE(calls[0].z_label);

    ASSERT_EQ(figure.axes.size(), 1u);
    const auto& series = figure.axes[0]->series();
    ASSERT_EQ(series.size(), 1u);
    const auto& line = dynamic_cast<const LineSeries&>(*series[0]);
    EXPECT_EQ(line.label_text, "accel_z");
    ASSERT_EQ(line.x.size(), 7u);
    EXPECT_FLOAT_EQ(line.x[6], 0.06f);
    EXPECT_FLOAT_EQ(line.y[1], 9.81f);
}

// Times in microseconds since 1970 beside a double latitude: the preview shows the cells as
// the file holds them, and the plotted line keeps one x per row.
TEST_F(CsvDialogTest, EpochMicrosecondsArePreviewedAndPlottedAsInTheFile) {
    test::TempFolder folder;
    open(folder.write("epoch.csv", "timestamp,lat\n"
                                   "1710773367123456,47.397742135\n"
                                   "1710773367127457,47.3977421377\n"));
    ASSERT_TRUE(ui.csv_ok) << ui.csv_error;
    const std::string shown = text();
    EXPECT_NE(shown.find("  x=1710773367123456  y=47.397742135\n"
                         "  x=1710773367127457  y=47.3977421377\n"),
              std::string::npos)
        << shown;
    ASSERT_TRUE(click_button("Plot"));
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].x, (std::vector<double>{1710773367123456.0, 1710773367127457.0}));
    EXPECT_EQ(calls[0].y, (std::vector<double>{47.397742135, 47.3977421377}));
}

TEST_F(CsvDialogTest, ZIsPreviewedAndPassedOnlyWhileChosen) {
    open(fixture("imu_log.csv"));
    choose("Z Column (optional)", column(2, "accel_y"));
    EXPECT_EQ(ui.csv_z_column, 2);
    EXPECT_NE(text().find("  x=0  y=0.12  z=-0.03\n"), std::string::npos);

    choose("Z Column (optional)", [](ImGuiID popup) { return ImHashStr("(none)", 0, popup); });
    EXPECT_EQ(ui.csv_z_column, -1);
    EXPECT_EQ(text().find("z="), std::string::npos);

    choose("Z Column (optional)", column(3, "accel_z"));
    ASSERT_TRUE(click_button("Plot"));
    ASSERT_EQ(calls.size(), 1u);
    ASSERT_TRUE(calls[0].z);
    EXPECT_EQ(calls[0].z->size(), 7u);
    EXPECT_FLOAT_EQ((*calls[0].z)[0], 9.79f);
    EXPECT_EQ(calls[0].z_label, "accel_z");
}

// Escape closes an open column list and leaves the choice and the picker as they were.
TEST_F(CsvDialogTest, EscapeClosesAnOpenColumnList) {
    open(fixture("imu_log.csv"));
    for (const char* combo : {"X Column", "Y Column", "Z Column (optional)"}) {
        SCOPED_TRACE(combo);
        test::activate(h, test::item_id(kPicker, combo), body());
        ASSERT_TRUE(h.popup_open());
        h.bare_frame(body());
        ASSERT_TRUE(h.popup_open()) << "a frame without Escape leaves it open";
        h.key_down(ImGuiKey_Escape);
        h.bare_frame(body());
        h.key_up(ImGuiKey_Escape);
        h.bare_frame(body());
        EXPECT_FALSE(h.popup_open());
        EXPECT_TRUE(ui.show_csv_dialog);
    }
    EXPECT_EQ(ui.csv_x_column, 0);
    EXPECT_EQ(ui.csv_y_column, 1);
    EXPECT_EQ(ui.csv_z_column, -1);
}

TEST_F(CsvDialogTest, PlotNeedsDataRows) {
    test::TempFolder folder;
    // A header without rows: counts and choosers, no preview, and Plot does nothing.
    open(folder.write("empty.csv", "a,b\n"));
    ASSERT_TRUE(ui.csv_ok) << ui.csv_error;
    std::string shown = text();
    EXPECT_NE(shown.find("Columns: 2  |  Rows: 0"), std::string::npos) << shown;
    EXPECT_EQ(shown.find("Preview"), std::string::npos);
    ASSERT_TRUE(click_button("Plot"));
    EXPECT_TRUE(calls.empty());
    EXPECT_TRUE(ui.show_csv_dialog);
    ASSERT_TRUE(click_button("Cancel"));
    EXPECT_FALSE(ui.show_csv_dialog);

    // One column: X and Y both on it, so it is drawn against itself.
    open(folder.write("one.csv", "speed\n1\n2\n3\n"));
    EXPECT_EQ(ui.csv_x_column, 0);
    EXPECT_EQ(ui.csv_y_column, 0);
    shown = text();
    EXPECT_EQ(std::count(shown.begin(), shown.end(), '='), 6) << shown;  // three preview lines
    // A column index that the table does not have keeps Plot disabled.
    ui.csv_y_column = 5;
    ASSERT_TRUE(click_button("Plot"));
    EXPECT_TRUE(calls.empty());
    ui.csv_y_column = 0;
    ASSERT_TRUE(click_button("Plot"));
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].x, calls[0].y);
}

TEST_F(CsvDialogTest, UnreadableFileShowsItsErrorInThePicker) {
    open("/nonexistent/flight.csv");
    EXPECT_TRUE(ui.show_csv_dialog);
    EXPECT_FALSE(ui.csv_ok);
    const std::string shown = text();
    EXPECT_NE(shown.find("Error: Cannot open file: /nonexistent/flight.csv"), std::string::npos) << shown;
    EXPECT_EQ(shown.find("Columns:"), std::string::npos);
    EXPECT_EQ(shown.find("Plot"), std::string::npos);

    // A good file read while the picker shows the error: the window grows to show the
    // choosers, the preview and Plot.
    open(fixture("imu_log.csv"));
    EXPECT_TRUE(ui.csv_ok);
    EXPECT_TRUE(ui.csv_error.empty());
    ASSERT_TRUE(click_button("Plot"));
    EXPECT_EQ(calls.size(), 1u);

    // The next file resets the choices.
    ui.csv_x_column = 2;
    ui.csv_z_column = 1;
    open(fixture("imu_log.csv"));
    EXPECT_EQ(ui.csv_x_column, 0);
    EXPECT_EQ(ui.csv_y_column, 1);
    EXPECT_EQ(ui.csv_z_column, -1);
}

// What the reader could not take as it is, said in the picker: a file that is not text is
// refused with its reason, and cells beyond the double range are counted under the sizes.
TEST_F(CsvDialogTest, BinaryFilesAndCellsOutOfRangeAreSaid) {
    test::TempFolder folder;
    open(folder.write("image.csv", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16)));
    EXPECT_FALSE(ui.csv_ok);
    std::string shown = text();
    EXPECT_NE(shown.find("Error: Not a text file: it holds NUL bytes"), std::string::npos) << shown;
    EXPECT_EQ(shown.find("Columns:"), std::string::npos) << shown;

    open(folder.write("wide.csv", "t,v\n0,1e400\n1,-1e309\n2,0x1p2000\n3,1e-350\n4,inf\n"));
    ASSERT_TRUE(ui.csv_ok) << ui.csv_error;
    shown = text();
    EXPECT_NE(shown.find("Columns: 2  |  Rows: 5\n3 cells out of range"), std::string::npos) << shown;

    open(folder.write("one.csv", "t,v\n0,1.7e308\n1,1.8e308\n"));
    shown = text();
    EXPECT_NE(shown.find("Rows: 2\n1 cell out of range"), std::string::npos) << shown;

    open(fixture("imu_log.csv"));
    shown = text();
    EXPECT_EQ(shown.find("out of range"), std::string::npos) << shown;
}

// Cells the reader could not take are gaps: the picker counts those of the chosen columns
// (apart from the cells out of range), the preview shows them as nan, not 0, and the plotted
// line, named after its Y column, fits its limits to the cells that were read.
TEST_F(CsvDialogTest, UnreadableCellsOfTheChosenColumnsAreCountedAndPlottedAsGaps) {
    test::TempFolder folder;
    open(folder.write("gaps.csv",
                      "time_s;alt;temp\n"
                      "0;10;20\n"
                      "1;bad;1e999\n"
                      ";12;\n"
                      "3;1,5;23\n"
                      "4;14\n"));
    ASSERT_TRUE(ui.csv_ok) << ui.csv_error;
    std::string shown = text();
    EXPECT_NE(shown.find("Rows: 5\n1 cell out of range, read as infinity\n"), std::string::npos) << shown;
    EXPECT_NE(shown.find("3 unreadable cells in the chosen columns, plotted as gaps"), std::string::npos)
        << shown;
    EXPECT_NE(shown.find("  x=1  y=nan\n  x=nan  y=12\n"), std::string::npos) << shown;
    std::filesystem::create_directories("ui-png");
    ASSERT_TRUE(h.write_png("ui-png/csv-picker-unreadable-cells.png"));

    choose("Z Column (optional)", column(2, "temp"));
    EXPECT_NE(text().find("5 unreadable cells in the chosen columns"), std::string::npos);
    // A column chosen twice counts once.
    choose("Y Column", column(0, "time_s"));
    choose("Z Column (optional)", [](ImGuiID popup) { return ImHashStr("(none)", 0, popup); });
    EXPECT_NE(text().find("1 unreadable cell in the chosen columns"), std::string::npos);

    choose("Y Column", column(1, "alt"));
    ASSERT_TRUE(click_button("Plot"));
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_TRUE(std::isnan(calls[0].y[1]));
    EXPECT_TRUE(std::isnan(calls[0].x[2]));
    const Axes& axes = *figure.axes.at(0);
    EXPECT_EQ(axes.series().at(0)->label_text, "alt");
    // No dip to 0: the limits cover 10 to 14 and 0 to 4 with their margins only.
    EXPECT_GT(axes.y_limits().min, 9.0);
    EXPECT_LT(axes.y_limits().max, 15.0);
    EXPECT_GT(axes.x_limits().min, -1.0);
    EXPECT_LT(axes.x_limits().max, 5.0);

    // A file without such cells says nothing about them.
    open(fixture("imu_log.csv"));
    EXPECT_EQ(text().find("unreadable"), std::string::npos);
}

TEST_F(CsvDialogTest, AnswerAfterTheWindowWentIsIgnored) {
    chooser.defer = true;
    auto gone = std::make_unique<ImGuiIntegration>();
    gone->request_csv_file();
    gone.reset();
    chooser.answer(fixture("imu_log.csv"));  // must not reach the destroyed object

    ui.request_csv_file();
    chooser.answer(fixture("imu_log.csv"));
    EXPECT_TRUE(ui.show_csv_dialog);
}

}  // namespace
}  // namespace quorvel
