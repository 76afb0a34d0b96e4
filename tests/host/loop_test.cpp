// The one host loop with the real game: app and window events pushed through SDL (dummy video
// driver) reach the game's handlers once, pause and resume the music and leave the store on disk;
// every back key of the desktop and of Android is the game's back key.
#include <SDL.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/GameState.h"
#include "engine/sdl/Video.h"
#include "harness/GameHarness.h"
#include "host/Loop.h"

namespace {

class HostLoop : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS), 0) << SDL_GetError();
        game = std::make_unique<test::GameHarness>();
        video = eng::sdl::Video::openOffscreen({1024, 768}, game->director().pictures());
        ASSERT_TRUE(video);
        loop = std::make_unique<host::Loop>(game->director(), game->app(), *video, true, shots.path());
        loop->lifecycle().setReleaseMemory([this] { ++released; });
        // Past the loading screen and the title's flourish: the main screen runs, its music plays
        // and its back key works.
        game->advance(6.0);
        ASSERT_EQ(game->screenClass(), "Main_Screen");
        ASSERT_TRUE(game->audio().musicPlaying());
    }
    void TearDown() override {
        loop.reset();
        video.reset();
        game.reset();
        SDL_Quit();
    }

    static void pushApp(Uint32 type) {
        SDL_Event e{};
        e.type = type;
        SDL_PushEvent(&e);
    }
    static void pushWindow(Uint8 what) {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.event = what;
        SDL_PushEvent(&e);
    }
    static void pushKey(Uint32 type, SDL_Keycode key) {
        SDL_Event e{};
        e.type = type;
        e.key.keysym.sym = key;
        SDL_PushEvent(&e);
    }
    // A key set since the last save, and whether the file on disk has it.
    void setUnsaved(int value) { game->director().settings().setInt("probe", value); }
    bool saved(int value) const {
        std::ifstream in(std::filesystem::path(game->storeFolder()) / "settings.txt");
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str().find("\nprobe=" + std::to_string(value) + "\n") != std::string::npos;
    }
    size_t audioCalls(const std::string& op) const {
        size_t n = 0;
        for (const auto& c : game->audio().calls()) n += c.op == op;
        return n;
    }

    test::TempDir shots;
    std::unique_ptr<test::GameHarness> game;
    std::unique_ptr<eng::sdl::Video> video;
    std::unique_ptr<host::Loop> loop;
    int released = 0;
};

TEST_F(HostLoop, BackgroundAndForegroundRunTheHandlersOnceAndSave) {
    setUnsaved(7);
    size_t resumed = audioCalls("resumeMusic");
    // Android reports going away twice: the window minimised and the app entering the background.
    pushWindow(SDL_WINDOWEVENT_MINIMIZED);
    pushApp(SDL_APP_WILLENTERBACKGROUND);
    pushApp(SDL_APP_DIDENTERBACKGROUND);
    EXPECT_TRUE(loop->handleEvents());
    EXPECT_TRUE(loop->lifecycle().inBackground());
    EXPECT_FALSE(game->director().isAnimating());
    EXPECT_TRUE(game->audio().musicPaused());
    EXPECT_EQ(audioCalls("pauseMusic"), 1u);
    EXPECT_EQ(audioCalls("resumeMusic"), resumed);
    EXPECT_TRUE(saved(7));

    // While away nothing moves.
    uint64_t frames = game->director().frameCount();
    double time = game->director().time();
    game->frames(10);
    EXPECT_EQ(game->director().time(), time);

    pushApp(SDL_APP_WILLENTERFOREGROUND);
    pushApp(SDL_APP_DIDENTERFOREGROUND);
    pushWindow(SDL_WINDOWEVENT_RESTORED);
    EXPECT_TRUE(loop->handleEvents());
    EXPECT_FALSE(loop->lifecycle().inBackground());
    EXPECT_TRUE(game->director().isAnimating());
    EXPECT_TRUE(game->audio().musicPlaying());
    EXPECT_EQ(audioCalls("resumeMusic"), resumed + 1);
    game->frames(2);
    EXPECT_GT(game->director().frameCount(), frames);
    EXPECT_GT(game->director().time(), time);

    // With sound switched off the music stays paused when the app comes back.
    is_music_on = false;
    pushApp(SDL_APP_WILLENTERBACKGROUND);
    pushApp(SDL_APP_DIDENTERFOREGROUND);
    loop->handleEvents();
    is_music_on = true;
    EXPECT_TRUE(game->audio().musicPaused());
    EXPECT_TRUE(game->director().isAnimating());
}

TEST_F(HostLoop, LowMemoryReleasesAndSavesAndPlayGoesOn) {
    setUnsaved(8);
    pushApp(SDL_APP_LOWMEMORY);
    EXPECT_TRUE(loop->handleEvents());
    EXPECT_EQ(released, 1);
    EXPECT_TRUE(saved(8));
    EXPECT_TRUE(game->log().contains("host: low memory"));
    EXPECT_FALSE(loop->lifecycle().inBackground());
    EXPECT_TRUE(game->audio().musicPlaying());
}

TEST_F(HostLoop, ALostGraphicsContextMakesEveryTextureAgain) {
    auto bytes = [this](const std::string& name) {
        std::ifstream in(shots.path() + "/" + name + ".png", std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    };
    ASSERT_TRUE(loop->shot("before"));
    const size_t uploads = video->textures().uploads();
    ASSERT_GT(video->textures().residentBytes(), 0u);

    // Android sends this when it gave the app a new context: the old textures are no more.
    pushApp(SDL_RENDER_DEVICE_RESET);
    EXPECT_TRUE(loop->handleEvents());
    EXPECT_TRUE(game->log().contains("the renderer lost its textures; they are made again"));
    EXPECT_EQ(video->textures().residentBytes(), 0u);
    ASSERT_TRUE(loop->shot("after"));
    EXPECT_GT(video->textures().uploads(), uploads);
    EXPECT_EQ(bytes("after"), bytes("before"));

    // Lost target textures only: the frame still comes out the same.
    pushApp(SDL_RENDER_TARGETS_RESET);
    EXPECT_TRUE(loop->handleEvents());
    ASSERT_TRUE(loop->shot("targets"));
    EXPECT_EQ(bytes("targets"), bytes("before"));
    EXPECT_TRUE(game->audio().musicPlaying());
}

TEST_F(HostLoop, TheEndSavesWhicheverWayItComes) {
    setUnsaved(9);
    pushApp(SDL_APP_TERMINATING);
    EXPECT_FALSE(loop->handleEvents());
    EXPECT_TRUE(saved(9));

    // A plain quit (the window closed) ends the run, which saves on its way out.
    host::Loop again(game->director(), game->app(), *video, true, shots.path());
    setUnsaved(10);
    pushApp(SDL_QUIT);
    EXPECT_EQ(again.run(nullptr), host::Loop::kFinished);
    EXPECT_TRUE(saved(10));
}

TEST_F(HostLoop, EveryBackKeyIsTheGamesBackKey) {
    // On the main screen the back key asks the host for the exit dialog, once per release.
    const SDL_Keycode keys[] = {SDLK_ESCAPE, SDLK_BACKSPACE, SDLK_AC_BACK};
    size_t asked = game->host().calls().size();
    for (SDL_Keycode key : keys) {
        SCOPED_TRACE(SDL_GetKeyName(key));
        pushKey(SDL_KEYDOWN, key);
        loop->handleEvents();
        game->frames(1);
        EXPECT_EQ(game->host().calls().size(), asked) << "the game acts on the release";
        pushKey(SDL_KEYUP, key);
        loop->handleEvents();
        game->frames(1);
        ++asked;
        ASSERT_EQ(game->host().calls().size(), asked);
        EXPECT_EQ(game->host().calls().back().method, "extiDialog");
    }
    // Other keys are not the back key.
    pushKey(SDL_KEYDOWN, SDLK_a);
    pushKey(SDL_KEYUP, SDLK_a);
    loop->handleEvents();
    game->frames(1);
    EXPECT_EQ(game->host().calls().size(), asked);
}

}  // namespace
