#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace quorvel {

// A change the user made to a series' points: a transform or a formula. It is kept with the
// series, so that whoever refills the points from their source (a refreshed log field, a live
// channel) applies it again; the user's change stays until the user takes it off.
struct PointEdit {
    std::uint64_t id = 0;     // process-wide, never reused: tells an edit apart from an equal one
    std::string description;  // what the user chose, "sqrt" or "y * 1000"
    // Rewrites the points in place; it may change their number (a spectrum).
    std::function<void(std::vector<double>& x, std::vector<double>& y)> apply;
};

// An edit with a fresh id.
PointEdit make_point_edit(std::string description,
                          std::function<void(std::vector<double>& x, std::vector<double>& y)> apply);

// Applies `edits` to the points, oldest first.
void apply_point_edits(const std::vector<PointEdit>& edits, std::vector<double>& x,
                       std::vector<double>& y);

// Takes the edit of that id out of `edits`; false when it is not there.
bool remove_point_edit(std::vector<PointEdit>& edits, std::uint64_t id);

// Whether both hold the same edits in the same order (told apart by id), so that a copy
// kept elsewhere is made again only when the list changed.
bool same_point_edits(const std::vector<PointEdit>& a, const std::vector<PointEdit>& b);

}  // namespace quorvel
