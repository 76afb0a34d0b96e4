/*
 * Sorts each SDL event into touch or key input queued on the director, or a signal returned to the
 * caller; events of neither sort yield None. Mouse and finger events are mapped to frame pixels
 * and pass through one list of pressed pointers, which decides whether the game hears of them.
 * Suspending moves that list to the owed lifts, and resuming queues them, so a touch the game saw
 * start also gets its end.
 */
#include "engine/sdl/Input.h"

#include <SDL.h>

#include <algorithm>

#include "engine/Director.h"
#include "engine/sdl/Video.h"

namespace eng::sdl {

namespace {
bool isBackKey(SDL_Keycode k) {
    return k == SDLK_ESCAPE || k == SDLK_BACKSPACE || k == SDLK_AC_BACK;
}

// Keeps the low 31 bits, so the result is never negative and cannot equal kMousePointer (-1). An
// id of -1, for example, becomes 2147483647.
int fingerPointer(SDL_FingerID id) { return static_cast<int>(static_cast<unsigned long long>(id) & 0x7fffffffu); }

enum { kDown, kMove, kUp };
}  // namespace

// Appends to the owed lifts instead of replacing them, so a second call before resume() loses
// none. With m_down empty, the real release of such a pointer is ignored later and the game gets
// one lift, not two.
void InputTranslator::suspend() {
    m_owed.insert(m_owed.end(), m_down.begin(), m_down.end());
    m_down.clear();
}

void InputTranslator::resume(Director& director) {
    // Each lift lands where the pointer was last seen, as its real release may never have been
    // reported.
    for (const Down& d : m_owed) director.queueTouchUp(d.last, d.pointer);
    m_owed.clear();
}

void InputTranslator::pointer(Director& director, int kind, int id, Vec2 pixel) {
    auto it = std::find_if(m_down.begin(), m_down.end(), [id](const Down& d) { return d.pointer == id; });
    if (kind == kDown) {
        if (it != m_down.end()) return;  // a second press of a pointer that is down: not a new touch
        m_down.push_back({id, pixel});
        director.queueTouchDown(pixel, id);
        return;
    }
    if (it == m_down.end()) return;  // moves and lifts of pointers the game never saw go down
    // Kept current on each move, because suspend() hands this position on for the owed lift.
    it->last = pixel;
    if (kind == kMove) {
        director.queueTouchMove(pixel, id);
    } else {
        m_down.erase(it);
        director.queueTouchUp(pixel, id);
    }
}

InputTranslator::Signal InputTranslator::handle(const SDL_Event& e, Director& director, const Video& video) {
    using S = Signal;
    // SDL gives finger positions as fractions of the window: 0.5 across a window 800 wide becomes
    // 400, the same units as mouse positions, before the mapping to the frame.
    auto fingerPixel = [&](float fx, float fy) {
        Size w = video.windowSize();
        return video.windowToFrame({fx * w.width, fy * w.height});
    };
    switch (e.type) {
        case SDL_QUIT:
            return S::Quit;
        case SDL_APP_TERMINATING:
            return S::Terminating;
        case SDL_APP_LOWMEMORY:
            return S::LowMemory;
        case SDL_APP_WILLENTERBACKGROUND:
            return S::Background;
        case SDL_APP_DIDENTERFOREGROUND:
            return S::Foreground;
        case SDL_RENDER_TARGETS_RESET:
            return S::TargetsLost;
        case SDL_RENDER_DEVICE_RESET:
            return S::DeviceLost;
        case SDL_WINDOWEVENT:
            switch (e.window.event) {
                case SDL_WINDOWEVENT_MINIMIZED:
                case SDL_WINDOWEVENT_FOCUS_LOST:
                    return S::Background;
                case SDL_WINDOWEVENT_RESTORED:
                case SDL_WINDOWEVENT_FOCUS_GAINED:
                    return S::Foreground;
                default:
                    return S::None;
            }
        case SDL_KEYDOWN:
            // Holding a key makes SDL repeat the press; dropping repeats keeps a held F11 from
            // toggling over and over.
            if (e.key.repeat) return S::None;
            if (e.key.keysym.sym == SDLK_F11) return S::ToggleFullscreen;
            if (e.key.keysym.sym == SDLK_F12) return S::Screenshot;
            if (isBackKey(e.key.keysym.sym)) {
                director.queueKey(KeyCode::Back, true);
            }
            return S::None;
        case SDL_KEYUP:
            // The game acts on the release; a release without its press (the key was held when the
            // window opened) still counts, as it would on a phone.
            if (isBackKey(e.key.keysym.sym)) {
                director.queueKey(KeyCode::Back, false);
            }
            return S::None;
        // Touches that SDL also reports as mouse events (and the other way round) are taken once.
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) return S::None;
            pointer(director, e.type == SDL_MOUSEBUTTONDOWN ? kDown : kUp, kMousePointer,
                    video.windowToFrame({static_cast<float>(e.button.x), static_cast<float>(e.button.y)}));
            return S::None;
        case SDL_MOUSEMOTION:
            // No button test is needed here: pointer() drops moves until a left press has put the
            // mouse in m_down.
            if (e.motion.which == SDL_TOUCH_MOUSEID) return S::None;
            pointer(director, kMove, kMousePointer,
                    video.windowToFrame({static_cast<float>(e.motion.x), static_cast<float>(e.motion.y)}));
            return S::None;
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
            if (e.tfinger.touchId == SDL_MOUSE_TOUCHID) return S::None;
            int kind = e.type == SDL_FINGERDOWN ? kDown : e.type == SDL_FINGERMOTION ? kMove : kUp;
            pointer(director, kind, fingerPointer(e.tfinger.fingerId), fingerPixel(e.tfinger.x, e.tfinger.y));
            return S::None;
        }
        default:
            return S::None;
    }
}

}  // namespace eng::sdl
