// The desktop's answers to the game's host calls, and its log sink.
#pragma once

#include <functional>
#include <map>
#include <string>

#include "engine/Log.h"
#include "engine/Platform.h"

struct SDL_Window;

namespace desktop {

// Answers the seven methods the game calls; each one writes "host: METHOD" to the log. The exit
// dialog asks in a message box when there is a window and quits on yes.
class DesktopHost : public eng::HostBridge {
public:
    // `window` null: headless, calls are only logged. `quit` runs when the player chose to leave.
    DesktopHost(SDL_Window* window, std::function<void()> quit) : m_window(window), m_quit(std::move(quit)) {}
    bool callStatic(const std::string& classPath, const std::string& method,
                    const std::string& signature) override;
    // The window the exit dialog belongs to, once there is one.
    void setWindow(SDL_Window* window) { m_window = window; }
    // Whether the desktop answers `method`.
    static bool knows(const std::string& method);
    // How many times the game has called `method`.
    int calls(const std::string& method) const;

private:
    SDL_Window* m_window;
    std::function<void()> m_quit;
    std::map<std::string, int> m_calls;
};

// Writes each log line to standard error unchanged, one a line.
class StderrLog : public eng::LogSink {
public:
    void write(const std::string& line) override;
};

}  // namespace desktop
