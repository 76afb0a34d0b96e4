// The frame loop that the desktop program and the Android app both run: SDL events to input and
// lifecycle calls, frames at the game's interval, script replay and screenshots.
#pragma once

#include <functional>
#include <string>

#include "engine/sdl/Input.h"

namespace eng {
class Application;
class Director;
}  // namespace eng

namespace eng::sdl {
class FrameReport;
class MixerAudio;
class Video;
}

namespace desktop {
class ScriptPlayer;
}

namespace host {

// Calls the game's background and foreground handlers once per change, whoever reports it (SDL,
// a script), and keeps the store on disk whenever the app may not come back: going to the
// background, low memory, the end.
class Lifecycle {
public:
    Lifecycle(eng::Application& app, eng::Director& director, eng::sdl::InputTranslator& input)
        : m_app(app), m_director(director), m_input(input) {}
    void background();
    void foreground();
    // The system is short of memory: give back what can be loaded again, and save.
    void lowMemory();
    // The app is about to end.
    void terminating();
    bool inBackground() const { return m_background; }
    // What low memory also releases (the texture cache's spare pictures).
    void setReleaseMemory(std::function<void()> release) { m_release = std::move(release); }
    // Runs with every save, for what else must reach the disk (the log file).
    void setOnSave(std::function<void()> save) { m_onSave = std::move(save); }

private:
    void save();

    eng::Application& m_app;
    eng::Director& m_director;
    eng::sdl::InputTranslator& m_input;
    std::function<void()> m_release, m_onSave;
    bool m_background = false;
};

// One game run on one drawing surface: windowed (real time, SDL events) or headless (frames of
// 1/60 s, no events).
class Loop {
public:
    // Exit statuses of run().
    static constexpr int kFinished = 0, kExpectationFailed = 3;

    Loop(eng::Director& director, eng::Application& app, eng::sdl::Video& video, bool windowed,
         std::string shotsFolder);
    // Handles every pending SDL event. False once the program should end.
    bool handleEvents();
    // Runs frames until the player leaves or the script ends (kFinished) or an expectation fails.
    int run(desktop::ScriptPlayer* player);
    // Ends the loop after the current frame (the player chose to leave).
    void quit() { m_quit = true; }
    bool quitting() const { return m_quit; }
    // Saves the current frame as NAME.png in the shots folder; false when it could not.
    bool shot(const std::string& name);
    Lifecycle& lifecycle() { return m_lifecycle; }
    // Frame figures, measured every frame (F3 shows them in the window); none when null.
    void setReport(eng::sdl::FrameReport* report) { m_report = report; }
    // False: frames as fast as they go, not held to the game's interval.
    void setCapped(bool capped) { m_capped = capped; }
    // The audio engine, given its turn every frame (effects decoded meanwhile start); none when null.
    void setAudio(eng::sdl::MixerAudio* audio) { m_audio = audio; }

private:
    eng::Director& m_director;
    eng::sdl::Video& m_video;
    bool m_windowed;
    std::string m_shots;
    eng::sdl::InputTranslator m_input;
    Lifecycle m_lifecycle;
    bool m_quit = false;
    eng::sdl::FrameReport* m_report = nullptr;
    eng::sdl::MixerAudio* m_audio = nullptr;
    bool m_capped = true;
};

}  // namespace host
