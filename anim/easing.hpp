#pragma once

// Easing curves: each maps a normalised time t to an eased fraction. They are plain
// functions so that callers can pass them by address. The polynomial ones do not clamp t.
namespace quorvel::ease {

float linear(float t);
float ease_in(float t);       // t³
float ease_out(float t);      // 1 − (1 − t)³
float ease_in_out(float t);   // cubic in, cubic out
float bounce(float t);        // bounce-out
float elastic(float t);       // 0 and 1 at and beyond the ends
float spring(float t);        // 0 and 1 at and beyond the ends
float decelerate(float t);    // 1 − (1 − t)²

// A CSS-style cubic-Bezier easing through (0,0), (x1,y1), (x2,y2), (1,1).
struct CubicBezier {
    float x1 = 0.0f;
    float y1 = 0.0f;
    float x2 = 1.0f;
    float y2 = 1.0f;

    // The curve's height at horizontal position t; 0 at and before 0, 1 at and after 1.
    float operator()(float t) const;
};

}  // namespace quorvel::ease
