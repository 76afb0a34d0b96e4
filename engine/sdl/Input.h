// SDL events to engine input: the mouse and fingers as one pointer, the back key, and the window
// and app events that mean background, foreground or quit.
#pragma once

#include "engine/Base.h"

union SDL_Event;

namespace eng {
class Director;
}

namespace eng::sdl {

class Video;

// Turns SDL events into queued director input and tells the host what else happened.
class InputTranslator {
public:
    // What the host should do besides the queued input.
    enum class Signal { None, Quit, Background, Foreground, ToggleFullscreen, Screenshot };

    // Handles one event; pointer positions are mapped from the window to frame pixels.
    Signal handle(const SDL_Event& event, Director& director, const Video& video);
    // Forgets a pointer that is still down as the app goes to the background; its lift is owed to
    // the game and queued by resume(), since a stopped frame loop drops input.
    void suspend();
    // Queues the lift of a pointer that suspend() forgot.
    void resume(Director& director);
    // True while the mouse button or a finger is down.
    bool pointerDown() const { return m_pointer != Pointer::None; }

private:
    enum class Pointer { None, Mouse, Finger };
    Pointer m_pointer = Pointer::None;
    long long m_finger = 0;
    Vec2 m_last;
    bool m_owedUp = false;
};

}  // namespace eng::sdl
