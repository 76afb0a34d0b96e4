#include "engine/sdl/Input.h"

#include <SDL.h>

#include "engine/Director.h"
#include "engine/sdl/Video.h"

namespace eng::sdl {

namespace {
bool isBackKey(SDL_Keycode k) {
    return k == SDLK_ESCAPE || k == SDLK_BACKSPACE || k == SDLK_AC_BACK;
}
}  // namespace

void InputTranslator::suspend() {
    if (m_pointer != Pointer::None) m_owedUp = true;
    m_pointer = Pointer::None;
}

void InputTranslator::resume(Director& director) {
    if (m_owedUp) director.queueTouchUp(m_last);
    m_owedUp = false;
}

InputTranslator::Signal InputTranslator::handle(const SDL_Event& e, Director& director, const Video& video) {
    using S = Signal;
    auto fingerPixel = [&](float fx, float fy) {
        Size w = video.windowSize();
        return video.windowToFrame({fx * w.width, fy * w.height});
    };
    switch (e.type) {
        case SDL_QUIT:
        case SDL_APP_TERMINATING:
            return S::Quit;
        case SDL_APP_WILLENTERBACKGROUND:
            return S::Background;
        case SDL_APP_DIDENTERFOREGROUND:
            return S::Foreground;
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
            if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) return S::None;
            if (m_pointer != Pointer::None) return S::None;
            m_pointer = Pointer::Mouse;
            m_last = video.windowToFrame({static_cast<float>(e.button.x), static_cast<float>(e.button.y)});
            director.queueTouchDown(m_last);
            return S::None;
        case SDL_MOUSEMOTION:
            if (e.motion.which == SDL_TOUCH_MOUSEID || m_pointer != Pointer::Mouse) return S::None;
            m_last = video.windowToFrame({static_cast<float>(e.motion.x), static_cast<float>(e.motion.y)});
            director.queueTouchMove(m_last);
            return S::None;
        case SDL_MOUSEBUTTONUP:
            if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) return S::None;
            if (m_pointer != Pointer::Mouse) return S::None;
            m_pointer = Pointer::None;
            m_last = video.windowToFrame({static_cast<float>(e.button.x), static_cast<float>(e.button.y)});
            director.queueTouchUp(m_last);
            return S::None;
        case SDL_FINGERDOWN:
            if (e.tfinger.touchId == SDL_MOUSE_TOUCHID || m_pointer != Pointer::None) return S::None;
            m_pointer = Pointer::Finger;
            m_finger = static_cast<long long>(e.tfinger.fingerId);
            m_last = fingerPixel(e.tfinger.x, e.tfinger.y);
            director.queueTouchDown(m_last);
            return S::None;
        case SDL_FINGERMOTION:
            if (m_pointer != Pointer::Finger || static_cast<long long>(e.tfinger.fingerId) != m_finger)
                return S::None;
            m_last = fingerPixel(e.tfinger.x, e.tfinger.y);
            director.queueTouchMove(m_last);
            return S::None;
        case SDL_FINGERUP:
            if (m_pointer != Pointer::Finger || static_cast<long long>(e.tfinger.fingerId) != m_finger)
                return S::None;
            m_pointer = Pointer::None;
            m_last = fingerPixel(e.tfinger.x, e.tfinger.y);
            director.queueTouchUp(m_last);
            return S::None;
        default:
            return S::None;
    }
}

}  // namespace eng::sdl
