#include <gtest/gtest.h>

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
