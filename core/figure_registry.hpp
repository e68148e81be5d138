#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace quorvel {

class Figure;

// Figure ids are handed out from 1 and never reused; 0 stands for "no figure".
using FigureId = std::uint64_t;
// "No figure" in window records, panes and move requests: every bit set.
inline constexpr FigureId INVALID_FIGURE_ID = ~FigureId{0};

// The one owner of every figure of the process. Everything else refers to a figure by id
// and looks it up again when it needs it, so a closed figure can never be reached through
// a stale pointer. Every operation is atomic with respect to the others; a pointer from
// `get` stays valid until that id is unregistered, released or cleared.
class FigureRegistry {
public:
    FigureRegistry();
    ~FigureRegistry();
    FigureRegistry(const FigureRegistry&) = delete;
    FigureRegistry& operator=(const FigureRegistry&) = delete;

    // Takes the figure over and returns its new id (0 for a null figure, which is not stored).
    FigureId register_figure(std::unique_ptr<Figure> figure);
    // Destroys the figure; an unknown id is ignored.
    void unregister_figure(FigureId id);
    // Hands the figure back to the caller without destroying it; null for an unknown id.
    std::unique_ptr<Figure> release(FigureId id);
    // Destroys every figure; ids handed out later continue the sequence.
    void clear();

    Figure* get(FigureId id) const;
    bool contains(FigureId id) const;
    std::size_t count() const;
    // Ids in the order they were handed out.
    std::vector<FigureId> all_ids() const;
    // The figures, in the same order.
    std::vector<Figure*> all_figures() const;
    // The id under which this object is registered, 0 when it is not.
    FigureId find_id(const Figure* figure) const;

private:
    void erase_from_order(FigureId id);

    mutable std::mutex mutex_;
    std::unordered_map<FigureId, std::unique_ptr<Figure>> figures_;
    std::vector<FigureId> order_;
    FigureId next_id_ = 1;
};

}  // namespace quorvel
