/*
 * Gives each test a fresh headless engine and turns simulated input into engine events. Set-up
 * makes a temporary folder, writes the pictures into it, then starts the engine on that folder and
 * runs an empty scene. Each input helper queues its events and steps one frame to have them
 * handled.
 */
#include "TestSupport.h"

#include <cstdlib>
#include <filesystem>
#include <vector>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-function"
#include <stb_image_write.h>
#pragma GCC diagnostic pop

namespace enginetest {

void writePng(const std::string& path, int w, int h) {
    // Alpha is 200 like the colour bytes, so the pictures are slightly see-through.
    std::vector<unsigned char> px(static_cast<size_t>(w * h * 4), 200);
    stbi_write_png_compression_level = 1;
    stbi_write_png(path.c_str(), w, h, 4, px.data(), w * 4);
}

void EngineTest::SetUp() {
    std::string tmpl = "/tmp/vx-engine-XXXXXX";
    // mkdtemp fills in the X's in the string's own buffer, so the path is copied to m_dir only
    // afterwards.
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    m_dir = tmpl;
    std::filesystem::create_directories(assetDir());
    writePng(assetDir() + "/a.png", 100, 50);
    writePng(assetDir() + "/b.png", 40, 40);
    writePng(assetDir() + "/big.png", 300, 200);
    eng::headless::HeadlessEngine::Options o;
    o.settingsFolder = storeDir();
    o.assetFolders = {assetDir()};
    m_engine = std::make_unique<eng::headless::HeadlessEngine>(o);
    m_scene = eng::Scene::create();
    director().runWithScene(m_scene);
}

void EngineTest::TearDown() {
    // The engine goes before the folders it was given. The error code keeps a failed removal from
    // throwing.
    m_engine.reset();
    std::error_code ec;
    std::filesystem::remove_all(m_dir, ec);
}

void EngineTest::down(float x, float y, int pointer) {
    director().queueTouchDown(director().getView()->designToFrame({x, y}), pointer);
    frames(1);
}
void EngineTest::move(float x, float y, int pointer) {
    director().queueTouchMove(director().getView()->designToFrame({x, y}), pointer);
    frames(1);
}
void EngineTest::up(float x, float y, int pointer) {
    director().queueTouchUp(director().getView()->designToFrame({x, y}), pointer);
    frames(1);
}
void EngineTest::key(eng::KeyCode code) {
    director().queueKey(code, true);
    director().queueKey(code, false);
    frames(1);
}

}  // namespace enginetest
