// How much one frame of a busy screen costs: every sprite pulsing, a few moving, all drawn.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>

#include "AllocationCounter.h"
#include "engine/Engine.h"
#include "engine/headless/Headless.h"

namespace {

void BM_BusyScreenFrame(benchmark::State& state) {
    std::string dir = "/tmp/vx-bench-XXXXXX";
    // mkdtemp overwrites the six X's in place, so from here on dir holds the real folder name, for
    // the options and for the removal at the end.
    if (!mkdtemp(dir.data())) return;
    eng::headless::HeadlessEngine::Options options;
    options.settingsFolder = dir;
    eng::headless::HeadlessEngine engine(options);
    eng::Scene* scene = eng::Scene::create();
    engine.director().runWithScene(scene);
    const int count = static_cast<int>(state.range(0));
    for (int i = 0; i < count; ++i) {
        eng::Sprite* s = eng::Sprite::create("missing.png");
        s->setContentSize({50, 50});
        // Rows of 32, 30 apart: i = 33 lands at (30, 30), and at 50 wide the sprites overlap their
        // neighbours.
        s->setPosition(static_cast<float>(i % 32) * 30, static_cast<float>(i / 32) * 30);
        s->runAction(eng::RepeatForever::create(
            eng::Sequence::create({eng::ScaleTo::create(0.5f, 0.8f), eng::ScaleTo::create(0.5f, 1.0f)})));
        scene->addChild(s, i % 7);
    }
    engine.log().clear();
    engine.runFrames(2);
    // Read only after two frames have run, so the allocations of building the scene and of those
    // frames stay out of the per-frame figure.
    long before = g_allocations.load();
    for (auto _ : state) {
        engine.director().frame(1.0f / 60);
        benchmark::DoNotOptimize(engine.director().drawList().quads.data());
    }
    state.counters["allocs_per_frame"] =
        static_cast<double>(g_allocations.load() - before) / static_cast<double>(state.iterations());
    // Counts sprites, not frames, so the items rate can be compared between the 100 and 400 runs.
    state.SetItemsProcessed(state.iterations() * count);
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_BusyScreenFrame)->Arg(100)->Arg(400);

}  // namespace

BENCHMARK_MAIN();
