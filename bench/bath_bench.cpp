// Draws the bath at its busiest moment over and over with a real SDL renderer and prints the frame
// figures: frames per second, frame-time median and tail, the longest frame, draw calls, quads,
// texture and resident memory, and heap allocations per frame. Run by hand, e.g.
//   xvfb-run -a -s '-screen 0 1280x1024x24' env LP_NUM_THREADS=1 build/bench/bath_bench --renderer gl
// Renderers: gl (a window on the default accelerated driver), software (a window drawn by SDL's
// software renderer), offscreen (the software renderer into memory, as headless screenshots are).
#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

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
                 "                  [--without trim,opaque,nearest,hidden,still,upright] [--leave-out "
                 "NAME,...] [--empty] [--dump]\n"
                 "                  [--alternate] [--shot FILE.png]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    std::string renderer = "gl";
    bool dump = false;
    bool empty = false;  // draws nothing: what clearing and presenting cost alone
    std::string without;  // shortcuts to leave out, by name: trim, opaque, nearest, hidden, still, upright
    // What the frame costs without some of its quads: picture names as --dump lists them, or
    // (colour) and (label). Only for measuring what each costs; never the figure to report.
    std::string leaveOut;
    // Frames alternate between the whole frame with every shortcut and the one --without,
    // --leave-out or --empty ask for; both medians are printed. Both see the same load on the
    // machine, so their difference is finer than that of two runs.
    bool alternate = false;
    std::string shot;  // where the last frame is saved as a picture, to compare ways of drawing it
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
        } else if (a == "--leave-out" && i + 1 < argc) {
            leaveOut = "," + std::string(argv[++i]) + ",";
        } else if (a == "--alternate") {
            alternate = true;
        } else if (a == "--empty") {
            empty = true;
        } else if (a == "--shot" && i + 1 < argc) {
            shot = argv[++i];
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
        eng::sdl::Shortcuts asked;
        asked.trim = without.find("trim") == std::string::npos;
        asked.opaque = without.find("opaque") == std::string::npos;
        asked.nearest = without.find("nearest") == std::string::npos;
        asked.hidden = without.find("hidden") == std::string::npos;
        asked.still = without.find("still") == std::string::npos;
        asked.upright = without.find("upright") == std::string::npos;
        if (video) video->renderer().setShortcuts(asked);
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

#ifndef VX_BENCH_BASELINE
        if (dump) {
            // What the frame covers, per picture: its quads, the pixels they span, and what of the
            // picture can show (the box around what is not clear) or hide what lies under it.
            struct Use {
                int quads = 0;
                double area = 0;
                std::string what;
            };
            std::map<std::string, Use> uses;
            double total = 0;
            for (const eng::DrawQuad& q : game.director().drawList().quads) {
                const eng::PictureInfo* info = q.picture >= 0 ? &game.director().pictures().info(q.picture) : nullptr;
                Use& u = uses[info ? info->name : q.text >= 0 ? "(label)" : "(colour)"];
                const eng::Vec2* c = q.corners;
                const double a = std::fabs(double(c[1].x - c[0].x) * (c[3].y - c[0].y) -
                                           double(c[1].y - c[0].y) * (c[3].x - c[0].x));
                ++u.quads;
                u.area += a;
                total += a;
                if (!info || !u.what.empty()) continue;
                SDL_Surface* decoded = IMG_Load(info->path.c_str());
                SDL_Surface* s = decoded ? SDL_ConvertSurfaceFormat(decoded, SDL_PIXELFORMAT_ABGR8888, 0) : nullptr;
                if (!s) continue;
                const auto shape = eng::sdl::pictureShape(static_cast<const uint8_t*>(s->pixels) + 3, s->w, s->h,
                                                          s->pitch, 4);
                double opaque = 0;
                for (size_t i = 0; i < shape.innerCount; ++i)
                    opaque += double(shape.inner[i].x1 - shape.inner[i].x0) * (shape.inner[i].y1 - shape.inner[i].y0);
                const double px = double(s->w) * s->h;
                char buf[160];
                std::snprintf(buf, sizeof buf, "%dx%d, %s, box %.0f%%, opaque boxes %.0f%%", s->w, s->h,
                              shape.opaque ? "opaque" : "clear parts",
                              100.0 * (shape.x1 - shape.x0) * (shape.y1 - shape.y0) / px, 100.0 * opaque / px);
                u.what = buf;
                SDL_FreeSurface(s);
                SDL_FreeSurface(decoded);
            }
            for (const auto& [name, u] : uses)
                std::printf("%-36s %4d quads %5.2f canvases  %s\n", name.c_str(), u.quads, u.area / (width * height),
                            u.what.c_str());
            std::printf("all together %.2f canvases\n", total / (width * height));
        }
#endif
        eng::sdl::FrameStats stats;
        std::string line;
        long frameNew = 0, frameSdl = 0;  // allocations within frames, not in the reports between
        long heldBack = 0;                // frames not drawn for pictures still decoding
        eng::DrawList kept;               // the list with --leave-out's quads left out
        std::vector<size_t> keptBefore;
        std::vector<char> dropPicture;
        const bool dropColours = leaveOut.find(",(colour),") != std::string::npos;
        const bool dropLabels = leaveOut.find(",(label),") != std::string::npos;
        std::vector<float> plainMs, variantMs;  // --alternate's frame times
        plainMs.reserve(1 << 16);
        variantMs.reserve(1 << 16);
        bool variant = true;  // this frame is the one asked for
        auto frame = [&] {
            const long newAtStart = g_allocations.load(), sdlAtStart = g_sdlAllocations.load();
            const double begin = now();
            if (alternate) variant = !variant;
#ifndef VX_BENCH_BASELINE
            if (alternate) video->renderer().setShortcuts(variant ? asked : eng::sdl::Shortcuts{});
#endif
            stats.frameBegin(begin);
            game.director().frame(1.0f / 60);
            static const eng::DrawList nothing;
            const eng::DrawList* list = empty && variant ? &nothing : &game.director().drawList();
            if (!leaveOut.empty() && !empty && variant) {
                // The same list without the named quads; the groups keep their place.
                const eng::DrawList& all = *list;
                const eng::PictureCache& pictures = game.director().pictures();
                while (dropPicture.size() < pictures.count()) {
                    const std::string& name = pictures.info(static_cast<int>(dropPicture.size())).name;
                    dropPicture.push_back(leaveOut.find("," + name + ",") != std::string::npos);
                }
                kept.quads.clear();
                kept.texts = all.texts;
                keptBefore.assign(1, 0);
                for (const eng::DrawQuad& q : all.quads) {
                    const bool drop = q.picture >= 0 ? dropPicture[static_cast<size_t>(q.picture)] != 0
                                      : q.text >= 0  ? dropLabels
                                                     : dropColours;
                    if (!drop) kept.quads.push_back(q);
                    keptBefore.push_back(kept.quads.size());
                }
                kept.groups = all.groups;
                for (eng::DrawGroup& g : kept.groups) {
                    const size_t from = std::min(g.first, all.quads.size());
                    const size_t to = std::min(g.first + g.count, all.quads.size());
                    g.first = keptBefore[from];
                    g.count = keptBefore[to] - keptBefore[from];
                }
                list = &kept;
            }
            video->draw(*list, *game.director().getView());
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
            c.held = !video->drewLastFrame();
#endif
            const double end = now();
            stats.frameEnd(end, "Level_1_Bath_view", c);
            if (alternate && plainMs.size() < plainMs.capacity())
                (variant ? variantMs : plainMs).push_back(static_cast<float>((end - begin) * 1000));
#ifndef VX_BENCH_BASELINE
            heldBack += !video->drewLastFrame();
#endif
            frameNew += g_allocations.load() - newAtStart;
            frameSdl += g_sdlAllocations.load() - sdlAtStart;
        };
        // Warm: every picture decoded and uploaded (a window holds back frames until they are, and
        // such frames cost next to nothing), every buffer grown, every state the driver compiles
        // for seen. The baseline decodes on first draw and needs no settling.
        frame();
#ifndef VX_BENCH_BASELINE
        video->textures().settle();
#endif
        for (int i = 0; i < 60; ++i) frame();
        stats = eng::sdl::FrameStats();
        frameNew = frameSdl = 0;
        heldBack = 0;
        plainMs.clear();
        variantMs.clear();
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
        if (alternate && !plainMs.empty() && !variantMs.empty()) {
            auto median = [](std::vector<float>& v) {
                std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2), v.end());
                return v[v.size() / 2];
            };
            const float a = median(plainMs), b = median(variantMs);
            std::printf("alternating: whole frame %.3f ms median, asked-for frame %.3f ms (%+.3f ms, %zu frames each)\n",
                        a, b, b - a, variantMs.size());
        }
#ifndef VX_BENCH_BASELINE
        std::printf("still layer: the first %zu quads copied\n", video->renderer().stillQuads());
#endif
        if (!shot.empty() && !video->saveScreenshot(game.director().drawList(), *game.director().getView(), shot))
            status = 1;
        // Such frames draw nothing and would flatter the figures: there should be none.
        if (heldBack > 0) std::printf("frames held back for pictures still decoding: %ld\n", heldBack);
        std::printf("allocations per frame: %.2f operator new, %.2f SDL (%ld and %ld in %zu frames)\n",
                    static_cast<double>(frameNew) / frames, static_cast<double>(frameSdl) / frames, frameNew,
                    frameSdl, whole.frames);
        video.reset();
    }
    SDL_Quit();
    return status;
}
