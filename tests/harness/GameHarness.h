// Boots the real game on the headless engine and drives it like a finger would.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "GameApp.h"
#include "engine/headless/Headless.h"

namespace test {

// A fresh temporary folder, removed with everything in it when the object dies.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return m_path; }

private:
    std::string m_path;
};

class GameHarness {
public:
    struct Options {
        eng::Size frame{1024, 768};
        std::string language = "en";
        uint64_t seed = 1;
        // Asset folders; empty means the generated placeholder pack.
        std::vector<std::string> assets;
        // Settings store folder; empty means a fresh temporary one.
        std::string store;
        // Keys written (and flushed) before the launch, as a previous run would have left them.
        std::map<std::string, int> keys;
        bool launch = true;
    };
    GameHarness() : GameHarness(Options{}) {}
    explicit GameHarness(Options options);
    ~GameHarness();

    // Runs the launch handler (done by the constructor unless options.launch is false).
    void launch();
    // Time passes: whole frames of 1/60 s.
    void frames(int n);
    void advance(double seconds);
    // Input in window coordinates (design points, origin bottom left). Each call runs one frame.
    void down(float x, float y);
    void move(float x, float y);
    void up(float x, float y);
    // Down, one frame, up, one frame.
    void tap(float x, float y);
    // Down, `steps` moves along the line over `seconds`, up at the end.
    void drag(float x1, float y1, float x2, float y2, int steps = 20, double seconds = 0.5);
    // Moves through the points in order, one move per frame, without lifting.
    void path(const std::vector<eng::Vec2>& points);
    // The back key pressed and released.
    void back();

    // The scene that is running, or coming in during a transition.
    eng::Scene* scene() const;
    // The scene's screen layer (its first child) if it is of type T.
    template <class T>
    T* screen() const {
        eng::Scene* s = scene();
        if (!s || s->getChildren().empty()) return nullptr;
        return dynamic_cast<T*>(s->getChildren().front());
    }
    std::string screenClass() const;

    int key(const std::string& name) const;
    bool hasKey(const std::string& name) const;
    eng::Director& director() { return m_engine->director(); }
    eng::headless::RecordingAudio& audio() { return m_engine->audio(); }
    eng::headless::RecordingHost& host() { return m_engine->host(); }
    eng::headless::RecordingLog& log() { return m_engine->log(); }
    GameApp& app() { return m_app; }
    const std::string& storeFolder() const { return m_storeFolder; }
    // The same folder, once every save the game asked for is on disk (saves are written on the
    // store's own thread): for looking at the files.
    const std::string& savedFolder() {
        director().settings().waitForWrites();
        return m_storeFolder;
    }

private:
    void queueAt(int kind, float x, float y);
    std::unique_ptr<TempDir> m_tmp;
    std::string m_storeFolder;
    std::unique_ptr<eng::headless::HeadlessEngine> m_engine;
    GameApp m_app;
};

// The folder of the generated placeholder pack.
std::string placeholderAssets();

}  // namespace test
