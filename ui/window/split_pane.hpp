#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/figure_registry.hpp"
#include "core/types.hpp"

namespace quorvel {

using PaneId = std::uint32_t;

enum class SplitDirection : std::uint8_t {
    Horizontal = 0,  // children side by side, divided by a vertical splitter
    Vertical = 1,    // children stacked, divided by a horizontal splitter
};

// One node of a window's pane tree. A leaf shows one of its own figures (its local tabs);
// an inner node divides its rectangle between exactly two children that it owns. The tree
// has no lock: the split view manager guards it.
class SplitPane {
public:
    static constexpr float header_height = 26.0f;   // pane tab header strip
    static constexpr float splitter_width = 6.0f;   // 3 px on each side of the division
    static constexpr float min_ratio = 0.1f;
    static constexpr float max_ratio = 0.9f;

    // Process-wide and atomic, from 1; ids are never reused.
    static PaneId next_id();

    explicit SplitPane(FigureId figure);
    ~SplitPane();
    SplitPane(const SplitPane&) = delete;
    SplitPane& operator=(const SplitPane&) = delete;

    bool is_leaf() const { return !first && !second; }

    // Local tabs. An out-of-range index or an unlisted figure changes nothing.
    void set_active_local_index(std::size_t index);
    void add_figure(FigureId figure);
    bool has_figure(FigureId figure) const;
    void remove_figure(FigureId figure);
    // Exchanges the shown figure, the figure list and the local index; nothing else.
    void swap_contents(SplitPane& other);

    // The bounds below the header strip for a leaf with figures, else the bounds.
    Rect content_bounds() const;

    // Turns this leaf into an inner node: its contents move to a new first child and the
    // new figure goes to a new second child, which is returned. Null for an inner node.
    SplitPane* split(SplitDirection direction, FigureId new_figure, float ratio);
    // A new inner node owning both parts, the first on the left or top; null when a part is
    // missing. The ratio is clamped like `set_split_ratio`.
    static std::unique_ptr<SplitPane> join(SplitDirection direction, float ratio,
                                           std::unique_ptr<SplitPane> first_part,
                                           std::unique_ptr<SplitPane> second_part);
    void compute_layout(const Rect& rect);
    // Collapses this inner node into the chosen child; false for a leaf.
    bool unsplit(bool keep_first);
    // Clamped to min_ratio .. max_ratio; a value that is not finite is ignored.
    void set_split_ratio(float value);
    Rect splitter_rect() const;

    // Depth first, first subtree before second.
    void collect_leaves(std::vector<SplitPane*>& out);
    void collect_leaves(std::vector<const SplitPane*>& out) const;
    SplitPane* find_by_figure(FigureId figure);
    const SplitPane* find_by_figure(FigureId figure) const;
    SplitPane* find_at_point(float x, float y);
    SplitPane* find_by_id(PaneId pane_id);
    std::size_t count_nodes() const;
    std::size_t count_leaves() const;

    // Compact JSON of this subtree (a leaf records only its shown figure).
    std::string serialize() const;
    // Reads such a text; every node gets a fresh id. Null for text that is not an object,
    // nested deeper than layout_json::max_depth, missing a child, or holding a ratio that
    // is not a finite number. Other ratios are clamped like `set_split_ratio`.
    static std::unique_ptr<SplitPane> deserialize(std::string_view text);

    PaneId id;
    FigureId active_figure;
    std::vector<FigureId> figure_ids;
    std::size_t active_local = 0;
    SplitDirection direction = SplitDirection::Horizontal;
    float ratio = 0.5f;
    SplitPane* parent = nullptr;
    std::unique_ptr<SplitPane> first;
    std::unique_ptr<SplitPane> second;
    Rect bounds{};

private:
    struct InnerNode {};
    explicit SplitPane(InnerNode);
    static std::unique_ptr<SplitPane> read_node(std::string_view text, int depth);
    void write(std::string& out) const;
    void relayout_if_sized();
};

// The ratio clamped to the split limits; 0.5 for a value that is not finite.
float clamp_split_ratio(float value);

}  // namespace quorvel
