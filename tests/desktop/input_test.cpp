// SDL events to engine input: every pointer goes to the engine with its id, and the engine follows
// one finger at a time.
#include <SDL.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "engine/Director.h"
#include "engine/headless/Headless.h"
#include "engine/sdl/Input.h"
#include "engine/sdl/Video.h"

namespace {

// Sends hand-made SDL events through the input translator into a headless engine and records, as
// one string, the touches that a listener on a layer receives. The helpers build one event, hand
// it over and run one frame, so its effect is in the trace when they return. SetUp needs the
// engine first, because the offscreen video is opened on its picture cache and the listener is
// added through its director. The translator lives as long as the fixture, so which pointer is
// being followed carries over from one helper call to the next.
class SdlInput : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test programs running at the same time out of each other's folder.
        dir = (std::filesystem::temp_directory_path() / ("vx-input-" + std::to_string(::getpid()))).string();
        std::filesystem::create_directories(dir);
        eng::headless::HeadlessEngine::Options o;
        o.settingsFolder = dir;
        engine = std::make_unique<eng::headless::HeadlessEngine>(o);
        video = eng::sdl::Video::openOffscreen({1024, 768}, engine->director().pictures());
        ASSERT_TRUE(video);
        auto* scene = eng::Scene::create();
        auto* layer = eng::Layer::create();
        scene->addChild(layer);
        auto* t = eng::TouchListener::create();
        t->onTouchBegan = [this](eng::Touch* touch, eng::Event*) {
            trace += "began@" + std::to_string(static_cast<int>(touch->getLocation().x)) + " ";
            return true;
        };
        t->onTouchMoved = [this](eng::Touch*, eng::Event*) { trace += "moved "; };
        t->onTouchEnded = [this](eng::Touch* touch, eng::Event*) {
            trace += "ended@" + std::to_string(static_cast<int>(touch->getLocation().x)) + " ";
        };
        engine->director().events().addTouchListener(t, layer);
        engine->director().runWithScene(scene);
    }
    void TearDown() override {
        // The video goes first because it was opened with the engine's picture cache.
        video.reset();
        engine.reset();
        std::filesystem::remove_all(dir);
    }
    // A finger event at window pixel x (the offscreen window is the frame, 1024 x 768).
    void finger(Uint32 type, SDL_FingerID id, float x) {
        SDL_Event e{};
        e.type = type;
        e.tfinger.touchId = 1;
        e.tfinger.fingerId = id;
        // SDL gives finger positions as fractions of the window. Dividing by 1024, a power of two,
        // is exact for these whole pixels, so 100 is not cut down to 99 in the trace.
        e.tfinger.x = x / 1024;
        e.tfinger.y = 0.5f;
        input.handle(e, engine->director(), *video);
        engine->runFrames(1);
    }
    void mouse(Uint32 type, int x) {
        SDL_Event e{};
        e.type = type;
        // SDL_Event is a union, and motion and button events lay out their fields differently, so
        // only the member matching the type may be filled.
        if (type == SDL_MOUSEMOTION) {
            e.motion.x = x;
            e.motion.y = 384;
        } else {
            e.button.button = SDL_BUTTON_LEFT;
            e.button.x = x;
            e.button.y = 384;
        }
        input.handle(e, engine->director(), *video);
        engine->runFrames(1);
    }

    std::string dir, trace;
    std::unique_ptr<eng::headless::HeadlessEngine> engine;
    std::unique_ptr<eng::sdl::Video> video;
    eng::sdl::InputTranslator input;
};

// Finger 7 holds the touch from 100 to 200; whatever finger 8 and the mouse do in between must
// leave no trace. With all pointers up, the mouse can then start a touch of its own.
TEST_F(SdlInput, OtherFingersNeitherStartNorEndTheTouch) {
    finger(SDL_FINGERDOWN, 7, 100);
    finger(SDL_FINGERDOWN, 8, 300);    // a second finger...
    finger(SDL_FINGERMOTION, 8, 310);
    finger(SDL_FINGERUP, 8, 320);      // ...lifts first: the touch goes on
    mouse(SDL_MOUSEBUTTONDOWN, 500);   // the mouse is one more pointer
    mouse(SDL_MOUSEBUTTONUP, 500);
    finger(SDL_FINGERMOTION, 7, 150);
    finger(SDL_FINGERUP, 7, 200);
    EXPECT_EQ(trace, "began@100 moved ended@200 ");
    trace.clear();
    mouse(SDL_MOUSEBUTTONDOWN, 400);
    mouse(SDL_MOUSEMOTION, 410);
    mouse(SDL_MOUSEBUTTONUP, 420);
    EXPECT_EQ(trace, "began@400 moved ended@420 ");
}

TEST_F(SdlInput, AFingerDownWhileTheAppSleepsIsLiftedOnReturn) {
    finger(SDL_FINGERDOWN, 3, 100);
    input.suspend();
    EXPECT_FALSE(input.pointerDown());
    // The lift arrives with the frame after the return, at 100, where the finger was last seen.
    // Without it the game would keep a touch that never ends.
    input.resume(engine->director());
    engine->runFrames(1);
    EXPECT_EQ(trace, "began@100 ended@100 ");
    finger(SDL_FINGERUP, 3, 120);  // the real lift, late: nothing more
    EXPECT_EQ(trace, "began@100 ended@100 ");
}

}  // namespace
