#pragma once

#include <string>
#include <vector>

#include "core/lifetime.hpp"
#include "ui/dialogs/point_edit_step.hpp"

namespace quorvel {

class ImGuiIntegration;
class Series;

// A series that a delete takes out may be named by the formula of another line. That formula
// goes on with what it last read of the series, so the line keeps its points, and the delete
// says at once, in the log and the status bar,
// that the formula can no longer follow its data; once the series is back (the delete undone),
// the line follows it again and the notice goes. The lines a figure's owner fills from a source
// (those with a `data_source` in a figure with a `series_home`, a viewer's) are left to that
// owner, which shows them again and says what they follow itself.

// What a delete told: the lines it named and the status bar's text (empty: nothing told).
struct FormulasTold {
    std::vector<Checked<Series>> lines;
    std::string shown;
};

// Shows again, from their history, the lines of `reach`'s figures whose formula names one of
// `leaving` (not those leaving themselves), reading the named series as if `leaving` were gone
// already; each that can no longer follow its data is told at WARN, and with `imgui` the first
// in the status bar ("amps: 'y + s0_y' can no longer follow its data: s0 (volts) is gone; it
// goes on with the values it last read"). `leaving` must still live.
FormulasTold tell_formulas_losing(const std::vector<const Series*>& leaving, const ReachableFigures& reach,
                                  ImGuiIntegration* imgui);

// Once `back` are given back (placed, or held by their figure's home to be placed): shows again
// the lines whose formula names one of them, reading them first among `back`; each line `told`
// named that follows again says so at INFO, and once every such line follows the status bar no
// longer shows what `told` showed.
void follow_formulas_again(const std::vector<const Series*>& back, const ReachableFigures& reach,
                           ImGuiIntegration* imgui, const FormulasTold& told);

}  // namespace quorvel
