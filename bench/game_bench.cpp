// What one frame of each screen costs once its animations run, and how many heap allocations it
// makes; each activity at its busiest moment.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "AllocationCounter.h"
#include "BusyScenes.h"
#include "activities/Level_1_Bath_view.h"
#include "activities/Level_2_Care_view.h"
#include "activities/Level_3_Dressup_View.h"
#include "activities/Level_4_Eatting_View.h"
#include "activities/Level_5_PlayGround_view.h"
#include "activities/Level_6_Cleaning_view.h"
#include "activities/Level_7_Dressup_Sleeping_view.h"
#include "harness/GameHarness.h"
#include "screens/Description_Screen.h"
#include "screens/Level_Screen.h"
#include "screens/Main_Screen.h"

namespace {

template <class Screen>
void BM_ScreenFrame(benchmark::State& state) {
    test::GameHarness game;
    game.director().replaceScene(eng::Scene::createWith<Screen>());
    game.advance(3.0);  // past every opening animation
    game.log().clear();
    long before = g_allocations.load();
    for (auto _ : state) {
        game.director().frame(1.0f / 60);
        benchmark::DoNotOptimize(game.director().drawList().quads.data());
    }
    state.counters["allocs_per_frame"] =
        static_cast<double>(g_allocations.load() - before) / static_cast<double>(state.iterations());
    state.counters["quads"] = static_cast<double>(game.director().drawList().quads.size());
}
BENCHMARK_TEMPLATE(BM_ScreenFrame, Main_Screen);
BENCHMARK_TEMPLATE(BM_ScreenFrame, Level_Screen);
BENCHMARK_TEMPLATE(BM_ScreenFrame, Description_Screen);

// An activity at its busiest: every tool pulsing, its own effects running, bursts in flight (each
// new burst is a new particle system, so those frames allocate).
template <class Screen>
void BM_BusyActivityFrame(benchmark::State& state) {
    test::GameHarness game;
    Screen* screen = nullptr;
    bench::Bursts bursts = bench::busyActivity(game, screen);
    if (!screen) {
        state.SkipWithError("the activity did not start");
        return;
    }
    game.log().clear();
    long before = g_allocations.load();
    size_t quads = 0;
    for (auto _ : state) {
        bursts.tick();
        game.director().frame(1.0f / 60);
        quads += game.director().drawList().quads.size();
    }
    const double frames = static_cast<double>(state.iterations());
    state.counters["allocs_per_frame"] = static_cast<double>(g_allocations.load() - before) / frames;
    state.counters["quads"] = static_cast<double>(quads) / frames;
}
BENCHMARK_TEMPLATE(BM_BusyActivityFrame, Level_1_Bath_view);
BENCHMARK_TEMPLATE(BM_BusyActivityFrame, Level_2_Care_view);
BENCHMARK_TEMPLATE(BM_BusyActivityFrame, Level_3_Dressup_View);
BENCHMARK_TEMPLATE(BM_BusyActivityFrame, Level_4_Eatting_View);
BENCHMARK_TEMPLATE(BM_BusyActivityFrame, Level_5_PlayGround_view);
BENCHMARK_TEMPLATE(BM_BusyActivityFrame, Level_6_Cleaning_view);
BENCHMARK_TEMPLATE(BM_BusyActivityFrame, Level_7_Dressup_Sleeping_view);

}  // namespace

BENCHMARK_MAIN();
