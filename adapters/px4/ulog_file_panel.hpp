#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace quorvel::adapters::px4 {

class ULogReader;
class Px4PlotManager;
struct ULogMessageFormat;

// The "ULog File" panel: the open log's header, a filterable tree of its topics and fields
// (double-click a field to plot it), and tabs with its metadata, information records,
// parameters and logged messages. It draws with ImGui into whatever window is current and
// only reads the reader; opening files and plotting go through the two callbacks the
// application installs.
//
// The application decides where the panel lives: `draw` makes it a window of its own,
// `draw_content` fills a place the application has made for it. Tearing the panel off into
// an OS window of its own is the application's too: that window draws `draw_content`.
//
// The reader and plot manager belong to the application and outlive the panel. Main thread.
class ULogFilePanel {
public:
    static constexpr const char* kWindowTitle = "ULog File";
    static constexpr std::size_t kTopicFilterCapacity = 128;

    ULogFilePanel(const ULogReader& reader, Px4PlotManager& plot_manager);

    // The panel as the ImGui window "ULog File"; its close button clears `*open` (may be null).
    void draw(bool* open);
    // The window's body: the file header, then the hint or the five tabs.
    void draw_content();

    void draw_file_header();
    void draw_topic_tree();
    void draw_metadata();
    void draw_info_table();
    void draw_params_table();
    void draw_log_messages();

    // The parameters table's rows as last drawn: indices into the reader's parameters.
    const std::vector<std::size_t>& parameter_rows() const { return parameter_order_; }

    // Text of the topic filter box, NUL-terminated; kept for the life of the panel.
    char topic_filter[kTopicFilterCapacity] = {};
    // Plots (topic or series key, field without "[i]", array element or -1). When empty, the
    // panel adds the field to the plot manager itself.
    std::function<void(const std::string& topic, const std::string& field, int array_index)> on_plot_field;
    // Opens a file; an empty path asks the application for its open dialog.
    std::function<void(const std::string& path)> on_open_file;

private:
    // A topic whose format no sample can hold: greyed, opening onto why instead of fields.
    void draw_unreadable_topic(const std::string& topic, std::size_t samples,
                               const ULogMessageFormat& format);

    const ULogReader& reader_;
    Px4PlotManager& plot_manager_;
    // Rows of the parameters table in the order its headers ask for; file order when none.
    std::vector<std::size_t> parameter_order_;
};

}  // namespace quorvel::adapters::px4
