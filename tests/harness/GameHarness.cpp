/*
 * Runs the game on a headless engine for a test, feeds it touches and keys, and reads back its
 * scene and stored settings. Construction resets the game state, picks a settings folder, builds
 * the engine, writes preset keys and only then launches. Input is queued on the director first,
 * then frames are run to let the game handle it. Game state is reached through a free function,
 * not held by the harness, so it is reset at both ends of the harness's life.
 */
#include "harness/GameHarness.h"

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

#include "app/GameState.h"

namespace test {

TempDir::TempDir() {
    const char* base = std::getenv("TMPDIR");
    std::string tmpl = std::string(base && *base ? base : "/tmp") + "/vx-test-XXXXXX";
    // mkdtemp replaces the X's in place, so tmpl holds the real folder name afterwards.
    if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
    m_path = tmpl;
}

TempDir::~TempDir() {
    std::error_code ec;
    // The error_code overload reports failure without throwing a filesystem error out of the
    // destructor.
    std::filesystem::remove_all(m_path, ec);
}

std::string placeholderAssets() {
#ifdef VX_ASSET_DIR
    return VX_ASSET_DIR;
#else
    return "assets";
#endif
}

GameHarness::GameHarness(Options o) {
    resetGameState();
    if (o.store.empty()) {
        m_tmp = std::make_unique<TempDir>();
        m_storeFolder = m_tmp->path();
    } else {
        m_storeFolder = o.store;
    }
    eng::headless::HeadlessEngine::Options eo;
    eo.frameSize = o.frame;
    eo.settingsFolder = m_storeFolder;
    eo.assetFolders = o.assets.empty() ? std::vector<std::string>{placeholderAssets()} : o.assets;
    eo.language = o.language;
    eo.seed = o.seed;
    m_engine = std::make_unique<eng::headless::HeadlessEngine>(eo);
    if (!o.keys.empty()) {
        auto& store = director().settings();
        for (const auto& [k, v] : o.keys) store.setInt(k, v);
        store.flush();
    }
    if (o.launch) launch();
}

GameHarness::~GameHarness() {
    // The engine goes first, while m_app and the temporary folder still exist; m_tmp is declared
    // first and so is destroyed last.
    m_engine.reset();
    resetGameState();
}

void GameHarness::launch() { m_app.onLaunch(); }

void GameHarness::frames(int n) { m_engine->runFrames(n); }

void GameHarness::advance(double seconds) { m_engine->runFor(seconds); }

void GameHarness::queueAt(int kind, float x, float y) {
    eng::Vec2 pixel = director().getView()->designToFrame({x, y});
    switch (kind) {
        case 0: director().queueTouchDown(pixel); break;
        case 1: director().queueTouchMove(pixel); break;
        default: director().queueTouchUp(pixel); break;
    }
}

void GameHarness::down(float x, float y) {
    queueAt(0, x, y);
    frames(1);
}

void GameHarness::move(float x, float y) {
    queueAt(1, x, y);
    frames(1);
}

void GameHarness::up(float x, float y) {
    queueAt(2, x, y);
    frames(1);
}

void GameHarness::tap(float x, float y) {
    down(x, y);
    up(x, y);
}

void GameHarness::drag(float x1, float y1, float x2, float y2, int steps, double seconds) {
    down(x1, y1);
    steps = std::max(1, steps);
    // Adding 0.5 rounds to the nearest frame: 0.5 s with 10 steps gives 30 frames, 3 per step.
    // There is at least one frame per step.
    int framesTotal = std::max(steps, static_cast<int>(seconds * 60 + 0.5));
    int perStep = std::max(1, framesTotal / steps);
    for (int i = 1; i <= steps; ++i) {
        // f reaches exactly 1 on the last step, so the final move is already at the end point
        // before the lift.
        float f = static_cast<float>(i) / static_cast<float>(steps);
        queueAt(1, x1 + (x2 - x1) * f, y1 + (y2 - y1) * f);
        frames(perStep);
    }
    up(x2, y2);
}

void GameHarness::path(const std::vector<eng::Vec2>& points) {
    for (const auto& p : points) move(p.x, p.y);
}

void GameHarness::back() {
    director().queueKey(eng::KeyCode::Back, true);
    director().queueKey(eng::KeyCode::Back, false);
    frames(1);
}

eng::Scene* GameHarness::scene() const { return m_engine->director().getTargetScene(); }

std::string GameHarness::screenClass() const {
    eng::Scene* s = scene();
    if (!s) return {};
    if (s->getChildren().empty()) return s->className();
    return s->getChildren().front()->className();
}

// An absent key reads as 0; hasKey tells it from a stored 0.
int GameHarness::key(const std::string& name) const { return m_engine->director().settings().getInt(name, 0); }

bool GameHarness::hasKey(const std::string& name) const { return m_engine->director().settings().has(name); }

}  // namespace test
