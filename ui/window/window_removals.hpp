#pragma once

namespace quorvel {

class AxesBase;
class Series;
struct WindowUIContext;

// What a window drops when a series or an axes of one of its figures leaves, whichever path
// removes it. Both are called before the object is freed but never read it, so
// `forget_axes_in` also serves for an axes found freed without a notice.
void forget_series_in(WindowUIContext& ui, const Series* series);
void forget_axes_in(WindowUIContext& ui, const AxesBase* axes);

}  // namespace quorvel
