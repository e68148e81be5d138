#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace quorvel::adapters::px4 {

class Px4Bridge;
class Px4PlotManager;

// The "PX4 Live" panel: starts and stops the MAVLink UDP bridge, shows its state, message
// count, rate and last error, and lists the live channels with the values of their newest
// message (double-click a value to plot that channel field). It draws with ImGui into
// whatever window is current; as with the ULog panel, `draw` makes it a window of its own
// and `draw_content` fills a place the application has made for it, an OS window of its
// own included.
//
// The bridge and plot manager belong to the application and outlive the panel. Main thread;
// the bridge is only read through its thread-safe accessors.
class LiveConnectionPanel {
public:
    static constexpr const char* kWindowTitle = "PX4 Live";
    static constexpr std::size_t kHostCapacity = 64;

    LiveConnectionPanel(Px4Bridge& bridge, Px4PlotManager& plot_manager);

    // The panel as the ImGui window "PX4 Live"; its close button clears `*open` (may be null).
    void draw(bool* open);
    // Connection controls, status and channel list, with separators between them.
    void draw_content();

    void draw_connection_controls();
    void draw_status();
    void draw_channel_list();

    // Puts a host and port in the boxes (the program's --host and --port at start-up); the
    // host is cut to the box, the port kept within 1 .. 65535.
    void set_endpoint(const std::string& host, std::uint16_t port);

    // The "Host" and "Port" boxes; a press of "Connect" hands them to the bridge. While it is
    // connected they show its host and port and cannot be edited.
    char host_input[kHostCapacity] = "127.0.0.1";
    std::int32_t port_input = 14540;  // kept within 1 .. 65535

private:
    Px4Bridge& bridge_;
    Px4PlotManager& plot_manager_;
};

}  // namespace quorvel::adapters::px4
