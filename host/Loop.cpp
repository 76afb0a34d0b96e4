#include "host/Loop.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <filesystem>

#include "desktop/Player.h"
#include "engine/Director.h"
#include "engine/Log.h"
#include "engine/sdl/Audio.h"
#include "engine/sdl/FrameStats.h"
#include "engine/sdl/Video.h"

namespace host {

namespace {

constexpr double kHeadlessDt = 1.0 / 60;
// A longer gap (a breakpoint, a dragged window) counts as this much, so nothing jumps.
constexpr double kMaxDt = 0.1;
// While the frame loop is stopped the window is still served this often.
constexpr double kPausedInterval = 0.05;

std::string timestampName() {
    char buf[64];
    std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    std::strftime(buf, sizeof buf, "vexlomir-%Y%m%d-%H%M%S", &tm);
    return buf;
}

}  // namespace

void Lifecycle::background() {
    if (m_background) return;
    m_background = true;
    m_input.suspend();
    m_app.onEnterBackground();
    save();
}

void Lifecycle::foreground() {
    if (!m_background) return;
    m_background = false;
    m_app.onEnterForeground();
    m_input.resume(m_director);
}

void Lifecycle::lowMemory() {
    eng::log("host: low memory");
    if (m_release) m_release();
    save();
}

void Lifecycle::terminating() {
    save();
}

void Lifecycle::save() {
    // The game flushes after each of its writes; this catches anything set since, and makes sure
    // the file is whole before the system may end the process without warning.
    m_director.settings().flush();
    if (m_onSave) m_onSave();
}

Loop::Loop(eng::Director& director, eng::Application& app, eng::sdl::Video& video, bool windowed,
           std::string shotsFolder)
    : m_director(director),
      m_video(video),
      m_windowed(windowed),
      m_shots(std::move(shotsFolder)),
      m_lifecycle(app, director, m_input) {}

bool Loop::shot(const std::string& name) {
    std::string path = (std::filesystem::path(m_shots) / (name + ".png")).string();
    return m_video.saveScreenshot(m_director.drawList(), *m_director.getView(), path);
}

bool Loop::handleEvents() {
    SDL_Event e;
    // App events are taken here, on the game's thread, not in an event watch on the system's
    // thread: the game's handlers run only on its own thread. SDL waits for the background event
    // to be taken before it pauses this thread.
    while (SDL_PollEvent(&e)) {
        if (m_report && e.type == SDL_KEYDOWN && e.key.keysym.sym == SDLK_F3 && !e.key.repeat) {
            m_report->toggleCorner(m_video.renderer());
            continue;
        }
        using S = eng::sdl::InputTranslator::Signal;
        const S signal = m_input.handle(e, m_director, m_video);
        switch (signal) {
            case S::Quit:
                m_quit = true;
                break;
            case S::Terminating:
                m_lifecycle.terminating();
                m_quit = true;
                break;
            case S::Background:
                m_lifecycle.background();
                break;
            case S::Foreground:
                m_lifecycle.foreground();
                break;
            case S::LowMemory:
                m_lifecycle.lowMemory();
                break;
            case S::ToggleFullscreen:
                m_video.toggleFullscreen();
                break;
            case S::TargetsLost:
            case S::DeviceLost:
                eng::log("the renderer lost its %s; they are made again",
                         signal == S::DeviceLost ? "textures" : "target textures");
                m_video.renderer().texturesLost(signal == S::DeviceLost);
                break;
            case S::Screenshot: {
                std::string name = timestampName();
                if (shot(name)) eng::log("screenshot saved: %s", (m_shots + "/" + name + ".png").c_str());
                break;
            }
            case S::None:
                break;
        }
    }
    return !m_quit;
}

int Loop::run(desktop::ScriptPlayer* player) {
    int status = kFinished;
    uint64_t last = SDL_GetPerformanceCounter();
    const double ticks = static_cast<double>(SDL_GetPerformanceFrequency());
    bool firstFrame = true;
    while (!m_quit) {
        if (m_windowed && !handleEvents()) break;
        if (player) {
            auto s = player->beforeFrame();
            if (s == desktop::ScriptPlayer::Status::Finished) break;
            if (s == desktop::ScriptPlayer::Status::Failed) {
                std::fprintf(stderr, "vexlomir: %s\n", player->failure().c_str());
                status = kExpectationFailed;
                break;
            }
        }
        double dt = kHeadlessDt;
        uint64_t frameStart = SDL_GetPerformanceCounter();
        if (m_windowed) {
            dt = firstFrame ? kHeadlessDt : std::min(kMaxDt, static_cast<double>(frameStart - last) / ticks);
            last = frameStart;
        }
        firstFrame = false;
        if (m_report) m_report->frameBegin();
        if (m_audio) m_audio->update();
        // A stopped director runs nothing and drops the input queued meanwhile.
        m_director.frame(static_cast<float>(dt));
        if (m_windowed) {
            m_video.draw(m_director.drawList(), *m_director.getView());
            m_video.present();
        }
        // A frame held back for pictures still being decoded leaves the last one on show.
        if (m_report) m_report->frameEnd(m_director, m_video.renderer(), !m_windowed || m_video.drewLastFrame());
        if (player) player->afterFrame(dt);
        if (m_windowed && m_capped) {
            // Without vsync (or while paused) keep to the game's frame interval.
            double spent = static_cast<double>(SDL_GetPerformanceCounter() - frameStart) / ticks;
            double interval = m_director.isAnimating() ? m_director.getAnimationInterval() : kPausedInterval;
            if (spent < interval) SDL_Delay(static_cast<Uint32>((interval - spent) * 1000));
        } else if (m_windowed && !m_video.drewLastFrame()) {
            // Uncapped, a frame held for pictures still decoding draws nothing: rather than spin,
            // it leaves the core to the decoding threads for a moment.
            SDL_Delay(1);
        }
    }
    // However the run ended, what the player earned is on disk.
    m_lifecycle.terminating();
    return status;
}

}  // namespace host
