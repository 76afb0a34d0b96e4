// One game run: the SDL backend, the engine's services, GameApp, the loop.
#include <SDL.h>

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <map>
#include <memory>

#include "GameApp.h"
#include "desktop/Player.h"
#include "engine/Director.h"
#include "engine/sdl/Audio.h"
#include "engine/sdl/FrameStats.h"
#include "engine/sdl/RWopsSource.h"
#include "engine/sdl/TextureCache.h"
#include "engine/sdl/Video.h"
#include "host/Loop.h"
#include "host/Platform.h"

namespace host {

namespace {

// Builds one run in layers: log sink, video, asset lookup, audio and host bridge, then a Director
// that reaches them through Services, the app, the drawing surface and the Loop. A failed start
// gives one of these statuses; otherwise the Loop's result is the exit status. The end undoes the
// layers in reverse, loop first, so nothing borrowed goes before its user. The bridge wraps the
// platform's own to count calls, and its quit callback leads back to the Loop.
constexpr int kExitStartup = 1, kExitUsage = 2;

// Counts the calls that reached a method of the host, for scripts' expect-host-calls.
class CountingBridge : public eng::HostBridge {
public:
    explicit CountingBridge(eng::HostBridge& inner) : m_inner(inner) {}
    bool callStatic(const std::string& classPath, const std::string& method,
                    const std::string& signature) override {
        bool found = m_inner.callStatic(classPath, method, signature);
        // Counted only when the inner bridge answered: two answered "rateUs" calls and one refused
        // read back as 2.
        if (found) ++m_calls[method];
        return found;
    }
    int calls(const std::string& method) const {
        auto it = m_calls.find(method);
        // A lookup with find, not [], keeps this const and adds no entry for a method that was
        // never called.
        return it == m_calls.end() ? 0 : it->second;
    }

private:
    eng::HostBridge& m_inner;
    std::map<std::string, int> m_calls;
};

}  // namespace

std::vector<std::string> preferredLocales() {
    std::vector<std::string> out;
    if (SDL_Locale* list = SDL_GetPreferredLocales()) {
        // The list ends at an entry with a null language. Only the language is kept, so en with
        // country US gives "en"; the single SDL_free releases the whole list.
        for (SDL_Locale* l = list; l->language; ++l) out.emplace_back(l->language);
        SDL_free(list);
    }
    return out;
}

std::string appFolder() {
    // On the desktop, with no organisation, this is the folder the first versions used
    // ($XDG_DATA_HOME/vexlomir), made when missing; on Android the app's internal storage.
    char* path = SDL_GetPrefPath("", "vexlomir");
    if (!path) return {};
    std::string out = path;
    SDL_free(path);
    return out;
}

int runGame(const desktop::Options& opt, const std::vector<desktop::ScriptCommand>& script,
            Platform& platform) {
    // Before SDL, the sound device or the GL driver start threads of their own.
    eng::sdl::tuneHeap();
    std::error_code ec;
    std::filesystem::create_directories(opt.shotsFolder, ec);

    eng::LogSink& logSink = platform.log(opt);
    eng::setLogSink(&logSink);

    const bool windowed = !opt.headless;
    if (windowed) {
        platform.beforeVideo();
        if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
            std::fprintf(stderr, "vexlomir: no video (%s); try --headless with a --script\n", SDL_GetError());
            eng::setLogSink(nullptr);
            return kExitStartup;
        }
    }

    eng::sdl::Video::WindowOptions wo;
    wo.frame = eng::Size(static_cast<float>(opt.frameWidth), static_cast<float>(opt.frameHeight));
    wo.fullscreen = opt.fullscreen;
    wo.vsync = !opt.uncapped;
    if (windowed) platform.window(wo);

    // The sounds and the game read through the same sources: --assets first, the built-in pack last.
    eng::FileLookup assetFiles;
    std::string assetError;
    if (!eng::sdl::setUpAssetLookup(assetFiles, opt.assetFolders, opt.builtInAssets, assetError)) {
        std::fprintf(stderr, "vexlomir: %s\n", assetError.c_str());
        eng::setLogSink(nullptr);
        return kExitUsage;
    }

    // Declared ahead of the bridge so the quit callback can refer to it. It stays null until the
    // game has launched, and until then a quit request does nothing.
    std::unique_ptr<Loop> loop;
    eng::sdl::MixerAudio audio(assetFiles, /*silent=*/opt.headless);
    CountingBridge bridge(platform.bridge(opt, [&loop] {
        if (loop) loop->quit();
    }));

    eng::Services services;
    services.audio = &audio;
    services.host = &bridge;
    services.log = &logSink;
    services.language = opt.language;
    // A window without --seed plays differently each time; headless runs repeat exactly.
    services.seed = opt.seedGiven || opt.headless ? opt.seed : static_cast<uint64_t>(std::time(nullptr));
    services.settingsFolder = opt.dataFolder;
    // Taken after platform.window() has had its say: on Android a 1080 by 2400 display gives a
    // frame of 2400 by 1080. A headless run keeps the size from the options.
    services.frameSize = wo.frame;
    services.createView = true;

    int status = 0;
    {
        // This scope destroys the app and the director while the audio, bridge and log sink they
        // use through Services still exist.
        eng::Director director(services);
        director.files().setSources(assetFiles.sources());
        GameApp app;
        // The surface attributes have to be known before the window opens, so the app is
        // constructed first and launched only once there is something to draw on.
        wo.surface = app.surfaceAttributes();

        std::unique_ptr<eng::sdl::Video> video;
        if (windowed) {
            video = eng::sdl::Video::openWindow(wo, director.pictures());
        } else {
            video = eng::sdl::Video::openOffscreen(services.frameSize, director.pictures(), wo.font);
        }
        if (video) platform.setWindow(video->window());
        if (!video) {
            std::fprintf(stderr, "vexlomir: nothing to draw on\n");
            status = kExitStartup;
        } else if (!app.onLaunch()) {
            std::fprintf(stderr, "vexlomir: the game did not start\n");
            status = kExitStartup;
        } else {
            loop = std::make_unique<Loop>(director, app, *video, windowed, opt.shotsFolder);
            eng::sdl::FrameReport report(opt.stats);
            loop->setReport(&report);
            loop->setCapped(!opt.uncapped);
            loop->setAudio(&audio);
            loop->lifecycle().setReleaseMemory([&platform, &video, &audio] {
                size_t freed = video->releaseUnusedTextures();
                // Dividing by 2^20 turns bytes into MiB: 3145728 bytes print as 3.0.
                eng::log("textures: %.1f MiB given back", double(freed) / (1 << 20));
                if (size_t sounds = audio.releaseDecodedEffects())
                    eng::log("sounds: %.1f MiB given back", double(sounds) / (1 << 20));
                platform.releaseMemory();
            });
            loop->lifecycle().setOnSave([&platform] { platform.flushLog(); });
            desktop::PlayerHooks hooks;
            hooks.shot = [&](const std::string& name) { return loop->shot(name); };
            hooks.background = [&] { loop->lifecycle().background(); };
            hooks.foreground = [&] { loop->lifecycle().foreground(); };
            hooks.hostCalls = [&](const std::string& method) { return bridge.calls(method); };
            std::unique_ptr<desktop::ScriptPlayer> player;
            // Without a script the player stays null, and run() then goes on until something asks
            // it to quit.
            if (!opt.script.empty())
                player = std::make_unique<desktop::ScriptPlayer>(script, director, hooks);
            status = loop->run(player.get());
            report.finish();
            // Needed here: the loop is declared outside this scope and would otherwise outlive the
            // report, video and director it points to.
            loop.reset();
        }
        // The platform lets go of the window before video.reset() closes it, so no host dialog is
        // tied to a dead window.
        platform.setWindow(nullptr);
        video.reset();
    }
    // Comes after the teardown above, so lines logged during it are written out too.
    platform.flushLog();
    eng::setLogSink(nullptr);
    return status;
}

}  // namespace host
