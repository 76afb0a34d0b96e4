// What differs between the hosts that run the one SDL program (desktop/main.cpp): where assets
// come from and where the store lives (the flags' defaults), the device language (the locales),
// where log lines go, how host calls are answered and how the window is made. Each host's build
// links its own makePlatform(); nothing else in the program, and nothing in the game, asks which
// host it runs on.
#pragma once

#include <functional>
#include <memory>

#include "desktop/Options.h"
#include "desktop/Script.h"
#include "engine/Log.h"
#include "engine/Platform.h"
#include "engine/sdl/Video.h"

struct SDL_Window;

namespace host {

class Platform {
public:
    virtual ~Platform() = default;
    // The defaults the flags start from: the built-in assets, the app's folder, the device's locales.
    virtual desktop::Defaults defaults() = 0;
    // Where the game's log lines go for this run; lives as long as the platform.
    virtual eng::LogSink& log(const desktop::Options& options) = 0;
    // Writes out what the log sink holds (before the app may be stopped).
    virtual void flushLog() {}
    // What answers the game's host calls; lives as long as the platform. `quit` ends the game.
    virtual eng::HostBridge& bridge(const desktop::Options& options, std::function<void()> quit) = 0;
    // SDL hints to set before video starts.
    virtual void beforeVideo() {}
    // Settles the window the game opens (size, full screen, font) once video is up.
    virtual void window(eng::sdl::Video::WindowOptions& options) {}
    // The window the host's dialogs belong to; null for a headless run and once it closes.
    virtual void setWindow(SDL_Window* window) {}
    // Gives back what low memory asks for besides the game's own caches.
    virtual void releaseMemory() {}
};

// What SDL reads from the system, for the platforms' defaults: the preferred languages, most
// wanted first, and SDL's folder for the app's files (empty when SDL has none).
std::vector<std::string> preferredLocales();
std::string appFolder();

// The platform of the host this program is built for.
std::unique_ptr<Platform> makePlatform();

// Runs the game with `options` and `script` (may be empty) on `platform`; returns the exit status
// (0, 1 when it could not start, 3 when an expectation of the script failed).
int runGame(const desktop::Options& options, const std::vector<desktop::ScriptCommand>& script,
            Platform& platform);

}  // namespace host
