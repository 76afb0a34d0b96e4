// Draws the bath at its busiest moment over and over with a real SDL renderer and prints the frame
// figures: frames per second, frame-time median and tail, the longest frame, draw calls, quads,
// texture and resident memory, and heap allocations per frame. Run by hand, e.g.
//   xvfb-run -a -s '-screen 0 1280x1024x24' env LP_NUM_THREADS=1 build/bench/bath_bench --renderer gl
// Renderers: gl (a window on the default accelerated driver), software (a window drawn by SDL's
// software renderer), offscreen (the software renderer into memory, as headless screenshots are).
#include <SDL.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include <SDL_image.h>

#include <map>

#include "AllocationCounter.h"
#include "BusyBath.h"
#include "engine/sdl/FrameStats.h"
#include "engine/sdl/Video.h"

namespace {

std::atomic<long> g_sdlAllocations{0};

void* countingMalloc(size_t n) {
    g_sdlAllocations.fetch_add(1, std::memory_order_relaxed);
    return std::malloc(n);
}
void* countingCalloc(size_t n, size_t size) {
    g_sdlAllocations.fetch_add(1, std::memory_order_relaxed);
    return std::calloc(n, size);
}
void* countingRealloc(void* p, size_t n) {
    g_sdlAllocations.fetch_add(1, std::memory_order_relaxed);
    return std::realloc(p, n);
}
void countingFree(void* p) { std::free(p); }

double now() {
    return static_cast<double>(SDL_GetPerformanceCounter()) / static_cast<double>(SDL_GetPerformanceFrequency());
}

int usage() {
    std::fprintf(stderr,
                 "usage: bath_bench [--renderer gl|software|offscreen] [--seconds N] [--frame WxH]\n"
                 "                  [--without trim,opaque,nearest,hidden] [--empty] [--dump]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    std::string renderer = "gl";
    bool dump = false;
    bool empty = false;  // draws nothing: what clearing and presenting cost alone
    std::string without;  // shortcuts to leave out, by name: trim, opaque, nearest, hidden
    double seconds = 10;
    int width = 1024, height = 768;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--renderer" && i + 1 < argc) {
            renderer = argv[++i];
        } else if (a == "--seconds" && i + 1 < argc) {
            seconds = std::atof(argv[++i]);
        } else if (a == "--without" && i + 1 < argc) {
            without = argv[++i];
        } else if (a == "--empty") {
            empty = true;
        } else if (a == "--dump") {
            dump = true;
        } else if (a == "--frame" && i + 1 < argc) {
            if (std::sscanf(argv[++i], "%dx%d", &width, &height) != 2) return usage();
        } else {
            return usage();
        }
    }
    if (renderer != "gl" && renderer != "software" && renderer != "offscreen") return usage();
    SDL_SetMemoryFunctions(countingMalloc, countingCalloc, countingRealloc, countingFree);
    if (renderer != "offscreen") {
        if (renderer == "software") SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
        if (SDL_Init(SDL_INIT_VIDEO) != 0) {
            std::fprintf(stderr, "bath_bench: no video (%s)\n", SDL_GetError());
            return 1;
        }
    }

    int status = 0;
    {
        test::TempDir extra;
        if (!bench::writeBusyBurst(VX_ASSET_DIR, extra.path())) {
            std::fprintf(stderr, "bath_bench: no yanhua.plist in %s\n", VX_ASSET_DIR);
            return 1;
        }
        test::GameHarness::Options o;
        o.frame = {static_cast<float>(width), static_cast<float>(height)};
        o.assets = {extra.path(), VX_ASSET_DIR};
        test::GameHarness game(o);
        std::unique_ptr<eng::sdl::Video> video;
        if (renderer == "offscreen") {
            video = eng::sdl::Video::openOffscreen(o.frame, game.director().pictures());
        } else {
            eng::sdl::Video::WindowOptions wo;
            wo.frame = o.frame;
            video = eng::sdl::Video::openWindow(wo, game.director().pictures());
            // Measured as fast as it goes.
            if (video) SDL_RenderSetVSync(SDL_GetRenderer(video->window()), 0);
        }
#ifndef VX_BENCH_BASELINE
        if (video) {
            eng::sdl::Shortcuts s;
            s.trim = without.find("trim") == std::string::npos;
            s.opaque = without.find("opaque") == std::string::npos;
            s.nearest = without.find("nearest") == std::string::npos;
            s.hidden = without.find("hidden") == std::string::npos;
            video->renderer().setShortcuts(s);
        }
#endif
        Level_1_Bath_view* bath = video ? bench::busyBath(game) : nullptr;
        if (!bath) {
            std::fprintf(stderr, "bath_bench: %s\n", video ? "the bath did not start" : "nothing to draw on");
            return 1;
        }
        SDL_RendererInfo info{};
        if (video->window()) SDL_GetRendererInfo(SDL_GetRenderer(video->window()), &info);
        std::printf("bath_bench: %s renderer (%s), %dx%d, %zu quads in the draw list\n", renderer.c_str(),
                    info.name ? info.name : "software", width, height, game.director().drawList().quads.size());

        if (dump) {
            // What the frame covers, per picture: pixels drawn, and how many of them are transparent.
            struct Use {
                int quads = 0;
                double area = 0;
                double clear = 0;  // fraction of the picture's pixels with alpha below 255
                int w = 0, h = 0;
                std::string blend;
            };
            std::map<std::string, Use> uses;
            double total = 0;
            for (const eng::DrawQuad& q : game.director().drawList().quads) {
                std::string name = q.picture >= 0 ? game.director().pictures().info(q.picture).name
                                                  : (q.text >= 0 ? "(label)" : "(solid)");
                if (q.picture < 0 && q.text < 0 && q.node)
                    std::printf("solid quad of %s: colour %d,%d,%d,%d\n", q.node->className().c_str(), q.color.r,
                                q.color.g, q.color.b, q.color.a);
                Use& u = uses[name];
                auto c = q.corners;
                double a = std::fabs((c[1].x - c[0].x) * (c[3].y - c[0].y) - (c[1].y - c[0].y) * (c[3].x - c[0].x));
                ++u.quads;
                u.area += a;
                total += a;
                u.blend = std::to_string(q.blend.src) + "/" + std::to_string(q.blend.dst);
                if (q.picture >= 0 && u.w == 0) {
                    SDL_Surface* s = IMG_Load(game.director().pictures().info(q.picture).path.c_str());
                    if (s) {
                        SDL_Surface* r = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_ABGR8888, 0);
                        long clear = 0, none = 0;
                        int x0 = r->w, x1 = -1, y0 = r->h, y1 = -1;
                        for (int y = 0; y < r->h; ++y)
                            for (int x = 0; x < r->w; ++x) {
                                int a = static_cast<uint8_t*>(r->pixels)[y * r->pitch + x * 4 + 3];
                                clear += a < 255;
                                none += a == 0;
                                if (a) {
                                    x0 = std::min(x0, x); x1 = std::max(x1, x);
                                    y0 = std::min(y0, y); y1 = std::max(y1, y);
                                }
                            }
                        std::printf("  %s: %.1f%% alpha 0, box of the rest %.1f%% of the picture\n",
                                    game.director().pictures().info(q.picture).name.c_str(), 100.0 * none / (r->w * r->h),
                                    x1 < 0 ? 0.0 : 100.0 * (x1 - x0 + 1) * (y1 - y0 + 1) / (r->w * r->h));
                        u.w = r->w;
                        u.h = r->h;
                        u.clear = static_cast<double>(clear) / (r->w * r->h);
                        SDL_FreeSurface(r);
                        SDL_FreeSurface(s);
                    }
                }
            }
            for (const auto& [name, u] : uses)
                std::printf("%-40s %4d quads %9.0f px (%4.2f canvases) %4dx%-4d %5.1f%% clear, blend %s\n",
                            name.c_str(), u.quads, u.area, u.area / (width * height), u.w, u.h, u.clear * 100,
                            u.blend.c_str());
            std::printf("total %.2f canvases\n", total / (width * height));
        }
        eng::sdl::FrameStats stats;
        std::string line;
        auto frame = [&] {
            stats.frameBegin(now());
            game.director().frame(1.0f / 60);
            static const eng::DrawList nothing;
            video->draw(empty ? nothing : game.director().drawList(), *game.director().getView());
            video->present();
            if (video->window()) {
                SDL_Event e;
                while (SDL_PollEvent(&e)) {
                }
            }
            eng::sdl::FrameStats::Counters c;
            c.drawCalls = video->renderer().drawCalls();
#ifndef VX_BENCH_BASELINE
            c.quads = video->renderer().quadsDrawn();
            c.textureBytes = video->renderer().textureBytes();
#endif
            stats.frameEnd(now(), "Level_1_Bath_view", c);
        };
        for (int i = 0; i < 60; ++i) frame();  // warm: every picture made, every buffer grown
        stats = eng::sdl::FrameStats();
        const long newBefore = g_allocations.load(), sdlBefore = g_sdlAllocations.load();
        const double start = now();
        while (now() - start < seconds) {
            frame();
            if (stats.reportDue(now())) {
                eng::sdl::FrameStats::format(stats.takeSecond(now()), "second", line);
                std::printf("%s\n", line.c_str());
            }
        }
        const eng::sdl::FrameStats::Summary& whole = stats.whole();
        eng::sdl::FrameStats::format(whole, "whole run", line);
        std::printf("%s\n", line.c_str());
        const double frames = static_cast<double>(whole.frames);
        std::printf("allocations per frame: %.2f operator new, %.2f SDL\n",
                    static_cast<double>(g_allocations.load() - newBefore) / frames,
                    static_cast<double>(g_sdlAllocations.load() - sdlBefore) / frames);
        video.reset();
    }
    SDL_Quit();
    return status;
}
