// SDL events to engine input: the mouse and fingers as one pointer, the back key (Escape,
// Backspace and Android's back), and the window and app events that mean background, foreground,
// low memory or the end.
#pragma once

#include <vector>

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
    // Terminating: the system ends the app now (Android), with no second chance to save.
    enum class Signal {
        None,
        Quit,
        Terminating,
        Background,
        Foreground,
        LowMemory,
        ToggleFullscreen,
        Screenshot,
        TargetsLost,  // what was drawn into target textures is gone
        DeviceLost,   // every texture is gone (the graphics context was lost, as on Android)
    };

    // Handles one event; pointer positions are mapped from the window to frame pixels.
    Signal handle(const SDL_Event& event, Director& director, const Video& video);
    // Forgets the pointers that are still down as the app goes to the background; their lifts are
    // owed to the game and queued by resume(), since a stopped frame loop drops input.
    void suspend();
    // Queues the lifts of the pointers that suspend() forgot.
    void resume(Director& director);
    // True while the mouse button or a finger is down.
    bool pointerDown() const { return !m_down.empty(); }

    // The pointer id the mouse gets; fingers keep SDL's finger ids (made non-negative).
    static constexpr int kMousePointer = -1;

private:
    struct Down {
        int pointer;
        Vec2 last;
    };
    // Every pointer goes to the engine with its id; the engine follows one at a time.
    void pointer(Director& director, int kind, int id, Vec2 pixel);
    std::vector<Down> m_down;
    std::vector<Down> m_owed;
};

}  // namespace eng::sdl
