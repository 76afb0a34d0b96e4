// Particle files: parsing, and a system built from whatever parses, run for a second.
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/Engine.h"
#include "engine/headless/Headless.h"
#include "fuzz/ScratchFolder.h"

// Input that doesn't parse returns before any engine is made; the rest runs for 60 frames in a new
// scene on one engine that serves the whole process.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    eng::ParticleConfig config;
    std::string error;
    if (!eng::parseParticleConfig(text, config, error)) return 0;
    static const fuzz::ScratchFolder scratch("particles");
    // Made on the first input that parses and never deleted. The scratch folder must be declared
    // above it, because the initializer reads its path.
    static eng::headless::HeadlessEngine* engine = [] {
        eng::headless::HeadlessEngine::Options o;
        o.settingsFolder = scratch.path();
        return new eng::headless::HeadlessEngine(o);
    }();
    eng::Scene* scene = eng::Scene::create();
    engine->director().replaceScene(scene);
    eng::ParticleSystem* system = eng::ParticleSystem::create("missing.plist");
    if (system && system->initWithConfig(config, "fuzz.plist")) scene->addChild(system);
    engine->runFrames(60);
    // The engine outlives this input, so its log would otherwise grow with every run.
    engine->log().clear();
    return 0;
}
