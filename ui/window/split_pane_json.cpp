// The text form of a pane tree, kept in workspace files.
#include <cmath>
#include <locale>
#include <sstream>

#include "ui/window/layout_json.hpp"
#include "ui/window/split_pane.hpp"

namespace quorvel {

std::string SplitPane::serialize() const {
    std::string out;
    write(out);
    return out;
}

// Each node's id is written but never read back. A leaf keeps only its shown figure, so its other
// local tabs and its local index are lost.
void SplitPane::write(std::string& out) const {
    out += "{\"id\":";
    out += std::to_string(id);
    if (is_leaf()) {
        out += ",\"leaf\":true,\"figure\":";
        out += std::to_string(active_figure);
        out += '}';
        return;
    }
    out += ",\"leaf\":false,\"dir\":";
    out += direction == SplitDirection::Vertical ? "\"v\"" : "\"h\"";
    // Six significant digits, as a default stream writes them; the C locale keeps the point.
    std::ostringstream number;
    number.imbue(std::locale::classic());
    // Six significant digits can round a ratio; for example, 0.123456789 is written as 0.123457.
    number << (std::isfinite(ratio) ? ratio : 0.5f);
    out += ",\"ratio\":";
    out += number.str();
    if (first) {
        out += ",\"first\":";
        first->write(out);
    }
    if (second) {
        out += ",\"second\":";
        second->write(out);
    }
    out += '}';
}

std::unique_ptr<SplitPane> SplitPane::deserialize(std::string_view text) {
    if (text.empty() || text.front() != '{') return nullptr;
    return read_node(text, 1);
}

std::unique_ptr<SplitPane> SplitPane::read_node(std::string_view text, int depth) {
    // A workspace file is outside input: its nesting must not decide how deep we recurse.
    if (depth > layout_json::max_depth || text.empty() || text.front() != '{') return nullptr;

    // Anything but the literal true, including a missing member, is read as an inner node. A leaf
    // whose figure is missing or unreadable gets figure 0.
    if (layout_json::member(text, "leaf") == "true") {
        const FigureId figure =
            layout_json::to_u64(layout_json::member(text, "figure")).value_or(0);
        return std::make_unique<SplitPane>(figure);
    }

    const SplitDirection dir = layout_json::member(text, "dir") == "\"v\""
                                   ? SplitDirection::Vertical
                                   : SplitDirection::Horizontal;
    // A missing or unparsable ratio stays 0.5. Only a value that parses to a non-finite number
    // rejects the node.
    float split_ratio = 0.5f;
    if (const std::string_view value = layout_json::member(text, "ratio"); !value.empty()) {
        if (const auto parsed = layout_json::to_float(value)) {
            if (!std::isfinite(*parsed)) return nullptr;
            split_ratio = clamp_split_ratio(*parsed);
        }
    }

    // A failure in either child discards everything read so far, so the tree is returned whole or
    // not at all. join then gives the new inner node a fresh id.
    auto first_child = read_node(layout_json::member(text, "first"), depth + 1);
    if (!first_child) return nullptr;
    auto second_child = read_node(layout_json::member(text, "second"), depth + 1);
    if (!second_child) return nullptr;

    return join(dir, split_ratio, std::move(first_child), std::move(second_child));
}

}  // namespace quorvel
