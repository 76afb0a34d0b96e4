// Script replay against a headless engine: which input reaches the game on which frame, and how
// expectations stop a run.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "desktop/Player.h"
#include "engine/Engine.h"
#include "engine/headless/Headless.h"

namespace {

using desktop::ScriptPlayer;

// A scene holding one layer whose listener writes down every touch with its frame number.
class PlayerTest : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/vx-player-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        m_dir = tmpl;
        eng::headless::HeadlessEngine::Options o;
        o.settingsFolder = m_dir + "/store";
        m_engine = std::make_unique<eng::headless::HeadlessEngine>(o);
        eng::Scene* scene = eng::Scene::create();
        eng::Layer* layer = eng::Layer::create();
        scene->addChild(layer);
        director().runWithScene(scene);
        m_engine->runFrames(1);
        auto* t = eng::TouchListener::create();
        auto note = [this](const char* what, eng::Touch* touch) {
            eng::Vec2 p = touch->getLocation();
            trace.push_back(std::string(what) + "@" + std::to_string(director().frameCount()) + "(" +
                            std::to_string(static_cast<int>(std::lround(p.x))) + "," +
                            std::to_string(static_cast<int>(std::lround(p.y))) + ")");
        };
        t->onTouchBegan = [note](eng::Touch* touch, eng::Event*) {
            note("down", touch);
            return true;
        };
        t->onTouchMoved = [note](eng::Touch* touch, eng::Event*) { note("move", touch); };
        t->onTouchEnded = [note](eng::Touch* touch, eng::Event*) { note("up", touch); };
        director().events().addTouchListener(t, layer);
    }
    void TearDown() override {
        m_engine.reset();
        std::filesystem::remove_all(m_dir);
    }
    eng::Director& director() { return m_engine->director(); }

    // Plays a script as the headless program does; returns the final status.
    ScriptPlayer::Status play(const std::string& script, desktop::PlayerHooks hooks = {}) {
        std::vector<desktop::ScriptCommand> commands;
        desktop::ScriptError err;
        EXPECT_TRUE(desktop::parseScript(script, commands, err)) << err.message();
        player = std::make_unique<ScriptPlayer>(commands, director(), std::move(hooks));
        start = director().frameCount();
        for (int guard = 0; guard < 100000; ++guard) {
            auto s = player->beforeFrame();
            if (s != ScriptPlayer::Status::Running) return s;
            director().frame(1.0f / 60);
            player->afterFrame(1.0 / 60);
        }
        ADD_FAILURE() << "the script never ended";
        return ScriptPlayer::Status::Failed;
    }
    uint64_t framesRun() const { return m_engine->director().frameCount() - start; }

    std::vector<std::string> trace;
    std::unique_ptr<ScriptPlayer> player;
    uint64_t start = 0;
    std::string m_dir;
    std::unique_ptr<eng::headless::HeadlessEngine> m_engine;
};

TEST_F(PlayerTest, InputArrivesFrameByFrameAtTheScriptsPoints) {
    ASSERT_EQ(play("tap 100 200\n"
                   "drag 0 0 60 30 3 0\n"
                   "path 0 10 10 20 10 20 20\n"),
              ScriptPlayer::Status::Finished);
    const uint64_t f = start + 1;  // the first frame the script runs
    auto at = [&](const char* what, uint64_t frame, int x, int y) {
        return std::string(what) + "@" + std::to_string(frame) + "(" + std::to_string(x) + "," +
               std::to_string(y) + ")";
    };
    // A tap lands on one frame and lifts on the next; that frame is also the one after the command.
    // A drag of three moves with no seconds still gives each move its own frame.
    const std::vector<std::string> want = {
        at("down", f, 100, 200),   at("up", f + 1, 100, 200), at("down", f + 2, 0, 0),
        at("move", f + 3, 20, 10), at("move", f + 4, 40, 20), at("move", f + 5, 60, 30),
        at("up", f + 6, 60, 30),   at("down", f + 7, 10, 10), at("move", f + 8, 20, 10),
        at("move", f + 9, 20, 20), at("up", f + 10, 20, 20),
    };
    EXPECT_EQ(trace, want);
    EXPECT_EQ(framesRun(), 11u);
}

TEST_F(PlayerTest, WaitsAndDragsTakeTheirSeconds) {
    // One second at 60 frames a second, then the frame after the command.
    ASSERT_EQ(play("wait 1\n"), ScriptPlayer::Status::Finished);
    EXPECT_EQ(framesRun(), 61u);
    // Ten moves over half a second: one every three frames.
    trace.clear();
    ASSERT_EQ(play("drag 0 0 100 0 10 0.5\n"), ScriptPlayer::Status::Finished);
    ASSERT_EQ(trace.size(), 12u);
    EXPECT_EQ(trace[1].rfind("move@" + std::to_string(start + 4) + "(", 0), 0u) << trace[1];
    EXPECT_EQ(trace[11].rfind("up@" + std::to_string(start + 32) + "(100,0)", 0), 0u) << trace[11];
}

TEST_F(PlayerTest, ExpectationsAndTheStoreStopOrPassTheRun) {
    std::vector<std::string> shots;
    desktop::PlayerHooks hooks;
    hooks.shot = [&](const std::string& name) {
        shots.push_back(name);
        return true;
    };
    EXPECT_EQ(play("set-key level_open 4\n"
                   "expect-key level_open 4\n"
                   "expect-scene eng::Layer\n"
                   "shot one\n",
                   hooks),
              ScriptPlayer::Status::Finished);
    EXPECT_EQ(shots, std::vector<std::string>{"one"});
    // The key was flushed: a fresh store over the same folder reads it.
    EXPECT_EQ(eng::SettingsStore(m_dir + "/store").getInt("level_open"), 4);

    EXPECT_EQ(play("wait 0\nexpect-key level_open 5\nshot never\n", hooks), ScriptPlayer::Status::Failed);
    EXPECT_EQ(player->failure(), "script line 2: expect-key level_open 5: level_open is 4, not 5");
    EXPECT_EQ(shots.size(), 1u);  // nothing after the failed line ran

    EXPECT_EQ(play("expect-scene Main_Screen\n"), ScriptPlayer::Status::Failed);
    EXPECT_NE(player->failure().find("the screen is eng::Layer, not Main_Screen"), std::string::npos)
        << player->failure();

    hooks.shot = [](const std::string&) { return false; };
    EXPECT_EQ(play("shot x\n", hooks), ScriptPlayer::Status::Failed);
}

TEST_F(PlayerTest, LifecycleCommandsReachTheHost) {
    std::string calls;
    desktop::PlayerHooks hooks;
    hooks.background = [&] { calls += "B"; };
    hooks.foreground = [&] { calls += "F"; };
    ASSERT_EQ(play("background\nwait 0.05\nforeground\n", hooks), ScriptPlayer::Status::Finished);
    EXPECT_EQ(calls, "BF");
}

}  // namespace
