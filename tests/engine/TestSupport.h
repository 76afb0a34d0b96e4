// Shared pieces of the engine tests: a headless engine on a temporary store and picture folder.
#pragma once

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "engine/Engine.h"
#include "engine/headless/Headless.h"

namespace enginetest {

// Writes a w x h PNG of one colour to `path`.
void writePng(const std::string& path, int w, int h);

// A fresh engine for each test: 1024 x 768 window, pictures "a.png" (100 x 50), "b.png" (40 x 40),
// "big.png" (300 x 200) in a temporary asset folder.
class EngineTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    eng::Director& director() { return m_engine->director(); }
    eng::headless::HeadlessEngine& engine() { return *m_engine; }
    // A running scene to put nodes in.
    eng::Scene* scene() { return m_scene; }
    void frames(int n) { m_engine->runFrames(n); }
    // Window-coordinate input, one frame each.
    void down(float x, float y, int pointer = 0);
    void move(float x, float y, int pointer = 0);
    void up(float x, float y, int pointer = 0);
    void tap(float x, float y) { down(x, y); up(x, y); }
    void key(eng::KeyCode code);
    std::string assetDir() const { return m_dir + "/assets"; }
    std::string storeDir() const { return m_dir + "/store"; }

    std::string m_dir;
    std::unique_ptr<eng::headless::HeadlessEngine> m_engine;
    eng::Scene* m_scene = nullptr;
};

}  // namespace enginetest
