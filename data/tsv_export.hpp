#pragma once

#include <string>
#include <vector>

namespace quorvel {

class Series;

// Tab-separated text of the 2D line and scatter series in `series` (other kinds and nulls
// are skipped): a header "<name>_x<TAB><name>_y" per series, the name being the label or
// "series", then one line per row up to the longest series, values as the shortest text
// that reads back to them (with ".", -0 as "-0"; see append_shortest), and empty cells
// where a series has no value. Every line ends with a line feed. Empty when no
// series is kept.
std::string series_to_tsv(const std::vector<const Series*>& series);

}  // namespace quorvel
