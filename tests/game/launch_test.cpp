#include <gtest/gtest.h>

#include <set>
#include <string>

#include "app/AdmobHelper.h"
#include "app/GameState.h"
#include "harness/GameHarness.h"

using test::GameHarness;

namespace {

struct FrameCase {
    eng::Size frame;
    bool wide;
    eng::Size design;
    eng::FitPolicy policy;
};

class AdaptationTest : public ::testing::TestWithParam<FrameCase> {};

TEST_P(AdaptationTest, FrameSizePicksDesignResolution) {
    const FrameCase& c = GetParam();
    GameHarness::Options o;
    o.frame = c.frame;
    GameHarness game(o);
    EXPECT_EQ(isiphone5, c.wide);
    EXPECT_EQ(game.director().getView()->designSize(), c.design);
    EXPECT_EQ(game.director().getView()->policy(), c.policy);
    EXPECT_EQ(game.director().getWinSize(), c.design);
    bool stretched = c.policy == eng::FitPolicy::ExactFit;
    EXPECT_EQ(game.log().count("ferrow and"), stretched ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Frames, AdaptationTest,
    ::testing::Values(FrameCase{{568, 320}, true, {568, 320}, eng::FitPolicy::ShowAll},
                      FrameCase{{1136, 640}, true, {568, 320}, eng::FitPolicy::ShowAll},
                      FrameCase{{480, 320}, false, {480, 320}, eng::FitPolicy::ShowAll},
                      FrameCase{{960, 640}, false, {480, 320}, eng::FitPolicy::ShowAll},
                      FrameCase{{1024, 768}, false, {1024, 768}, eng::FitPolicy::ExactFit},
                      FrameCase{{1920, 1080}, false, {1024, 768}, eng::FitPolicy::ExactFit},
                      FrameCase{{2048, 1536}, false, {1024, 768}, eng::FitPolicy::ExactFit},
                      FrameCase{{640, 1136}, false, {1024, 768}, eng::FitPolicy::ExactFit},
                      FrameCase{{1136, 641}, false, {1024, 768}, eng::FitPolicy::ExactFit}),
    [](const ::testing::TestParamInfo<FrameCase>& info) {
        return "F" + std::to_string(static_cast<int>(info.param.frame.width)) + "x" +
               std::to_string(static_cast<int>(info.param.frame.height));
    });

// A host that leaves the view to the launch handler: the new view must take the device's frame,
// so the adaptation table still sees the real size.
TEST(Launch, ViewCreatedAtLaunchTakesTheDeviceFrame) {
    struct Case {
        eng::Size frame;
        bool wide;
        eng::Size design;
    } cases[] = {
        {{1136, 640}, true, {568, 320}}, {{960, 640}, false, {480, 320}}, {{1920, 1080}, false, {1024, 768}}};
    for (const auto& c : cases) {
        resetGameState();
        test::TempDir store;
        eng::headless::HeadlessEngine::Options o;
        o.frameSize = c.frame;
        o.settingsFolder = store.path();
        o.assetFolders = {test::placeholderAssets()};
        o.createView = false;
        eng::headless::HeadlessEngine engine(o);
        ASSERT_EQ(engine.director().getView(), nullptr);
        GameApp app;
        EXPECT_TRUE(app.onLaunch());
        eng::View* view = engine.director().getView();
        ASSERT_NE(view, nullptr);
        EXPECT_EQ(view->name(), "Vexlomir");
        EXPECT_EQ(view->frameSize(), c.frame);
        EXPECT_EQ(isiphone5, c.wide) << c.frame.width;
        EXPECT_EQ(engine.director().getWinSize(), c.design) << c.frame.width;
        engine.runFor(3.5);
        EXPECT_EQ(engine.director().getRunningScene()->getChildren().front()->className(), "Main_Screen");
    }
    resetGameState();
}

TEST(Launch, FirstLaunchSeedsKeysInOrderWithAFlushEach) {
    GameHarness game;
    EXPECT_EQ(game.key("temp"), 1);
    EXPECT_EQ(game.key("level_open"), 1);
    EXPECT_EQ(game.key("chack_lock_level"), 2);
    EXPECT_FALSE(game.hasKey("set_language"));
    // Flushed: a second store opened on the same folder sees the values.
    eng::SettingsStore reread(game.storeFolder());
    EXPECT_EQ(reread.getInt("temp"), 1);
    EXPECT_EQ(reread.getInt("level_open"), 1);
    EXPECT_EQ(reread.getInt("chack_lock_level"), 2);
    EXPECT_EQ(game.director().settings().values().size(), 3u);
    EXPECT_FLOAT_EQ(game.audio().musicVolume(), 0.3f);
    EXPECT_FLOAT_EQ(game.audio().effectsVolume(), 1.0f);
    EXPECT_TRUE(game.audio().music().empty()) << "no music before the loading screen starts it";
    EXPECT_FALSE(game.director().isDisplayStats());
    EXPECT_DOUBLE_EQ(game.director().getAnimationInterval(), 1.0 / 60);
}

TEST(Launch, SeedingFollowsTheStoredMarker) {
    struct Case {
        int temp;
        int levelBefore;
        int levelAfter;
    } cases[] = {{1, 5, 5}, {0, 5, 1}, {2, 5, 1}, {-1, 7, 1}};
    for (const auto& c : cases) {
        GameHarness::Options o;
        o.keys = {{"temp", c.temp}, {"level_open", c.levelBefore}, {"chack_lock_level", 0}};
        GameHarness game(o);
        EXPECT_EQ(game.key("level_open"), c.levelAfter) << "temp=" << c.temp;
        EXPECT_EQ(game.key("chack_lock_level"), c.temp == 1 ? 0 : 2) << "temp=" << c.temp;
        EXPECT_EQ(game.key("temp"), 1);
    }
}

TEST(Launch, SurfaceAttributes) {
    GameHarness game;
    auto a = game.app().surfaceAttributes();
    EXPECT_EQ(a.red, 8);
    EXPECT_EQ(a.green, 8);
    EXPECT_EQ(a.blue, 8);
    EXPECT_EQ(a.alpha, 8);
    EXPECT_EQ(a.depth, 24);
    EXPECT_EQ(a.stencil, 8);
}

// Every host call goes to the activity's class with "()V"; the game's own log line is written
// whether or not the host has the method.
TEST(HostBridge, EachCallNamesItsMethodAndLogsEvenWhenTheHostLacksIt) {
    struct Case {
        void (*call)();
        const char* method;
        const char* logLine;
    } cases[] = {
        {&AdmobHelper::showAdFullScreen, "showFullAd", "Android full screen called"},
        {&AdmobHelper::SHOW_CHARTBOOST_FULLSCREEN, "showChartboost_FULLAD", "CHARTBOOST FULLAD CALLED"},
        {&AdmobHelper::showVideo, "displayVideoAds", "showVideo"},
        {&AdmobHelper::exitDialog, "extiDialog", nullptr},
        {&AdmobHelper::rateUs, "rateUs", nullptr},
        {&AdmobHelper::moreGames, "moreGames", nullptr},
        {&AdmobHelper::shareApp, "shareApp", nullptr}};
    GameHarness::Options o;
    o.launch = false;
    GameHarness game(o);
    for (bool missing : {false, true}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.method) + (missing ? " missing" : " present"));
            game.host().clear();
            game.host().setMissing(missing ? std::set<std::string>{c.method} : std::set<std::string>{});
            game.log().clear();
            c.call();
            ASSERT_EQ(game.host().calls().size(), 1u);
            EXPECT_EQ(game.host().calls()[0].classPath, AppActivityClassName);
            EXPECT_EQ(game.host().calls()[0].method, c.method);
            EXPECT_EQ(game.host().calls()[0].signature, "()V");
            // Only the engine speaks about a missing method; the game adds its own line or nothing.
            size_t own = c.logLine ? 1 : 0;
            EXPECT_EQ(game.log().lines().size(), own + (missing ? 1 : 0));
            if (c.logLine) {
                EXPECT_EQ(game.log().count(c.logLine), 1u);
            }
        }
    }
}

TEST(Lifecycle, BackgroundStopsTheLoopAndForegroundResumesMusicOnlyWithSoundOn) {
    for (bool soundOn : {true, false}) {
        GameHarness game;
        game.audio().playMusic("Plumora.mp3", true);
        is_music_on = soundOn;
        game.app().onEnterBackground();
        EXPECT_FALSE(game.director().isAnimating());
        EXPECT_TRUE(game.audio().musicPaused());
        uint64_t before = game.director().frameCount();
        game.frames(10);
        EXPECT_EQ(game.director().frameCount(), before) << "a stopped loop runs no frames";
        game.app().onEnterForeground();
        EXPECT_TRUE(game.director().isAnimating());
        EXPECT_EQ(game.audio().musicPaused(), !soundOn);
        // The first frame after a restart has dt 0, so nothing jumps.
        double t = game.director().time();
        game.frames(1);
        EXPECT_DOUBLE_EQ(game.director().time(), t);
    }
}

}  // namespace
