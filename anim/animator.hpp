#pragma once

namespace quorvel {

// The application's animator: evaluated once or twice per frame, it drives nothing yet and
// only keeps a paused flag, which it traces when changed.
class Animator {
public:
    void evaluate(float time);
    void pause();
    void resume();
    void clear();

    bool paused = false;
};

}  // namespace quorvel
