// What the renderer's own work costs per frame: one draw of an activity's busiest frame, and the
// heap allocations it makes (the goal is none). The software renderer draws offscreen (its time
// includes filling the pixels); the GL renderer draws in a window when there is a display, and its
// time is the work of handing the frame to GL (the filling runs on the driver's threads).
//   build/bench/render_bench
//   xvfb-run -a -s '-screen 0 1280x1024x24' env LP_NUM_THREADS=1 build/bench/render_bench
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

#include "AllocationCounter.h"
#include "BusyScenes.h"
#include "engine/sdl/Video.h"

namespace {

enum class Kind { Software, Gl };

template <class Screen, Kind kind>
void BM_RendererDraw(benchmark::State& state) {
    if (kind == Kind::Gl && (!std::getenv("DISPLAY") || SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)) {
        state.SkipWithError("no display for the GL renderer");
        return;
    }
    {
        test::GameHarness game;
        std::unique_ptr<eng::sdl::Video> video;
        if (kind == Kind::Gl) {
            eng::sdl::Video::WindowOptions o;
            video = eng::sdl::Video::openWindow(o, game.director().pictures());
            if (video) SDL_RenderSetVSync(SDL_GetRenderer(video->window()), 0);
        } else {
            video = eng::sdl::Video::openOffscreen({1024, 768}, game.director().pictures());
        }
        Screen* screen = nullptr;
        bench::Bursts bursts = bench::busyActivity(game, screen);
        if (!video || !screen || (kind == Kind::Gl && !video->accelerated())) {
            state.SkipWithError("no renderer or no scene");
        } else {
            const eng::DrawList& list = game.director().drawList();
            const eng::View& view = *game.director().getView();
            SDL_Renderer* sdl = video->window() ? SDL_GetRenderer(video->window()) : nullptr;
            // Every picture decoded and uploaded (a window holds back a frame until they are, which
            // costs next to nothing), every buffer grown, every state the driver compiles for seen.
            video->draw(list, view);
            video->textures().settle();
            for (int i = 0; i < 60; ++i) {
                video->draw(list, view);
                video->present();
            }
            long before = g_allocations.load();
            for (auto _ : state) {
                video->draw(list, view);
                if (sdl) {
                    SDL_RenderFlush(sdl);
                    // Now and then the frame goes out, so the driver's queue does not grow.
                    if (state.iterations() % 16 == 0) video->present();
                }
            }
            const double draws = static_cast<double>(state.iterations());
            if (!video->drewLastFrame()) state.SkipWithError("frames held back for pictures still decoding");
            state.counters["allocs_per_draw"] = static_cast<double>(g_allocations.load() - before) / draws;
            state.counters["draw_calls"] = static_cast<double>(video->renderer().drawCalls());
            state.counters["quads"] = static_cast<double>(video->renderer().quadsDrawn());
        }
        (void)bursts;
        video.reset();
    }
    if (kind == Kind::Gl) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

#define VX_RENDER_BENCH(Screen)                                   \
    BENCHMARK_TEMPLATE(BM_RendererDraw, Screen, Kind::Software); \
    BENCHMARK_TEMPLATE(BM_RendererDraw, Screen, Kind::Gl)
VX_RENDER_BENCH(Level_1_Bath_view);
VX_RENDER_BENCH(Level_2_Care_view);
VX_RENDER_BENCH(Level_3_Dressup_View);
VX_RENDER_BENCH(Level_4_Eatting_View);
VX_RENDER_BENCH(Level_5_PlayGround_view);
VX_RENDER_BENCH(Level_6_Cleaning_view);
VX_RENDER_BENCH(Level_7_Dressup_Sleeping_view);

}  // namespace

BENCHMARK_MAIN();
