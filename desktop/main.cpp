// The desktop host: flags, the SDL backend, GameApp, the frame loop, script replay and screenshots.
#include <SDL.h>
#include <pwd.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>

#include "GameApp.h"
#include "desktop/CheckAssets.h"
#include "desktop/Host.h"
#include "desktop/Options.h"
#include "desktop/Player.h"
#include "desktop/Script.h"
#include "engine/Director.h"
#include "engine/Log.h"
#include "engine/sdl/Audio.h"
#include "engine/sdl/Input.h"
#include "engine/sdl/Video.h"

#ifndef VX_ASSET_DIR
#define VX_ASSET_DIR ""
#endif

namespace {

// Exit statuses: a bad command line or script, a failed expectation, a start-up failure.
constexpr int kExitUsage = 2, kExitExpectation = 3, kExitStartup = 1;
constexpr double kHeadlessDt = 1.0 / 60;
constexpr double kMaxDt = 0.1;

std::string accountHome() {
    if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) return pw->pw_dir;
    return {};
}

// Calls the app's lifecycle handlers once per change, whoever reports it (the window, a script).
class Lifecycle {
public:
    Lifecycle(eng::Application& app, eng::sdl::InputTranslator& input, eng::Director& director)
        : m_app(app), m_input(input), m_director(director) {}
    void background() {
        if (m_background) return;
        m_background = true;
        m_input.suspend();
        m_app.onEnterBackground();
    }
    void foreground() {
        if (!m_background) return;
        m_background = false;
        m_app.onEnterForeground();
        m_input.resume(m_director);
    }

private:
    eng::Application& m_app;
    eng::sdl::InputTranslator& m_input;
    eng::Director& m_director;
    bool m_background = false;
};

std::string timestampName() {
    char buf[64];
    std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    std::strftime(buf, sizeof buf, "vexlomir-%Y%m%d-%H%M%S", &tm);
    return buf;
}

int run(const desktop::Options& opt) {
    std::vector<desktop::ScriptCommand> commands;
    if (!opt.script.empty()) {
        std::string error;
        if (!desktop::readScript(opt.script, commands, error)) {
            std::fprintf(stderr, "vexlomir: %s\n", error.c_str());
            return kExitUsage;
        }
    }
    std::error_code ec;
    std::filesystem::create_directories(opt.shotsFolder, ec);

    desktop::StderrLog logSink;
    eng::setLogSink(&logSink);

    const bool windowed = !opt.headless;
    if (windowed && SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        std::fprintf(stderr, "vexlomir: no video (%s); try --headless with a --script\n", SDL_GetError());
        return kExitStartup;
    }

    bool quit = false;
    eng::FileLookup soundFiles;
    soundFiles.setSearchPaths(opt.assetFolders);
    eng::sdl::MixerAudio audio(soundFiles, /*silent=*/opt.headless);
    desktop::DesktopHost host(nullptr, [&quit] { quit = true; });

    eng::Services services;
    services.audio = &audio;
    services.host = &host;
    services.log = &logSink;
    services.language = opt.language;
    // A window without --seed plays differently each time; headless runs repeat exactly.
    services.seed = opt.seedGiven || opt.headless ? opt.seed : static_cast<uint64_t>(std::time(nullptr));
    services.settingsFolder = opt.dataFolder;
    services.assetFolders = opt.assetFolders;
    services.frameSize = eng::Size(static_cast<float>(opt.frameWidth), static_cast<float>(opt.frameHeight));
    services.createView = true;

    int status = 0;
    {
        eng::Director director(services);
        GameApp app;
        eng::Application::SurfaceAttributes attrs = app.surfaceAttributes();

        std::unique_ptr<eng::sdl::Video> video;
        if (windowed) {
            eng::sdl::Video::WindowOptions wo;
            wo.frame = services.frameSize;
            wo.fullscreen = opt.fullscreen;
            wo.surface = attrs;
            video = eng::sdl::Video::openWindow(wo, director.pictures());
            if (video) host.setWindow(video->window());
        } else {
            video = eng::sdl::Video::openOffscreen(services.frameSize, director.pictures());
        }
        if (!video) {
            std::fprintf(stderr, "vexlomir: nothing to draw on\n");
            status = kExitStartup;
        } else if (!app.onLaunch()) {
            std::fprintf(stderr, "vexlomir: the game did not start\n");
            status = kExitStartup;
        } else {
            eng::sdl::InputTranslator input;
            Lifecycle lifecycle(app, input, director);
            auto shotPath = [&](const std::string& name) {
                return (std::filesystem::path(opt.shotsFolder) / (name + ".png")).string();
            };
            desktop::PlayerHooks hooks;
            hooks.shot = [&](const std::string& name) {
                return video->saveScreenshot(director.drawList(), *director.getView(), shotPath(name));
            };
            hooks.background = [&] { lifecycle.background(); };
            hooks.foreground = [&] { lifecycle.foreground(); };
            hooks.hostCalls = [&](const std::string& method) { return host.calls(method); };
            std::unique_ptr<desktop::ScriptPlayer> player;
            if (!opt.script.empty())
                player = std::make_unique<desktop::ScriptPlayer>(commands, director, hooks);

            uint64_t last = SDL_GetPerformanceCounter();
            const double ticks = static_cast<double>(SDL_GetPerformanceFrequency());
            bool firstFrame = true;
            while (!quit) {
                if (windowed) {
                    SDL_Event e;
                    while (SDL_PollEvent(&e)) {
                        using S = eng::sdl::InputTranslator::Signal;
                        switch (input.handle(e, director, *video)) {
                            case S::Quit:
                                quit = true;
                                break;
                            case S::Background:
                                lifecycle.background();
                                break;
                            case S::Foreground:
                                lifecycle.foreground();
                                break;
                            case S::ToggleFullscreen:
                                video->toggleFullscreen();
                                break;
                            case S::Screenshot: {
                                std::string path = shotPath(timestampName());
                                if (video->saveScreenshot(director.drawList(), *director.getView(), path))
                                    eng::log("screenshot saved: %s", path.c_str());
                                break;
                            }
                            case S::None:
                                break;
                        }
                    }
                    if (quit) break;
                }
                if (player) {
                    auto s = player->beforeFrame();
                    if (s == desktop::ScriptPlayer::Status::Finished) break;
                    if (s == desktop::ScriptPlayer::Status::Failed) {
                        std::fprintf(stderr, "vexlomir: %s\n", player->failure().c_str());
                        status = kExitExpectation;
                        break;
                    }
                }
                double dt = kHeadlessDt;
                uint64_t frameStart = SDL_GetPerformanceCounter();
                if (windowed) {
                    dt = firstFrame ? kHeadlessDt
                                    : std::min(kMaxDt, static_cast<double>(frameStart - last) / ticks);
                    last = frameStart;
                }
                firstFrame = false;
                // A stopped director runs nothing and drops the input queued meanwhile.
                director.frame(static_cast<float>(dt));
                if (windowed) {
                    video->draw(director.drawList(), *director.getView());
                    video->present();
                }
                if (player) player->afterFrame(dt);
                if (windowed) {
                    // Without vsync (or while paused) keep to the game's frame interval.
                    double spent = static_cast<double>(SDL_GetPerformanceCounter() - frameStart) / ticks;
                    double interval = director.isAnimating() ? director.getAnimationInterval() : 0.05;
                    if (spent < interval) SDL_Delay(static_cast<Uint32>((interval - spent) * 1000));
                }
            }
        }
        video.reset();
    }
    eng::setLogSink(nullptr);
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    desktop::Options opt;
    std::string error;
    desktop::Defaults defaults{VX_ASSET_DIR, accountHome()};
    if (!desktop::parseOptions(
            args, [](const char* n) { return std::getenv(n); }, defaults, opt, error)) {
        std::fprintf(stderr, "vexlomir: %s\n%s", error.c_str(), desktop::usage().c_str());
        return kExitUsage;
    }
    if (opt.help) {
        std::fputs(desktop::usage().c_str(), stdout);
        return 0;
    }
    if (std::string problem = desktop::assetFolderProblem(opt.assetFolders); !problem.empty()) {
        std::fprintf(stderr, "vexlomir: %s\n", problem.c_str());
        return kExitUsage;
    }
    if (opt.checkAssets) return desktop::checkAssets(opt.assetFolders, std::cout) ? 0 : 1;
    int status = run(opt);
    SDL_Quit();
    return status;
}
