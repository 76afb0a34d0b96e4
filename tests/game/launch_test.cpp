#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>

#include "activities/Level_1_Bath_view.h"
#include "app/AdmobHelper.h"
#include "app/GameState.h"
#include "game/loop_support.h"
#include "harness/GameHarness.h"
#include "screens/Level_Screen.h"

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

TEST(Launch, FirstLaunchSeedsAllThreeKeysInOneFlush) {
    GameHarness game;
    EXPECT_EQ(game.key("temp"), 1);
    EXPECT_EQ(game.key("level_open"), 1);
    EXPECT_EQ(game.key("chack_lock_level"), 2);
    EXPECT_FALSE(game.hasKey("set_language"));
    // Flushed: a second store opened on the same folder sees the values.
    eng::SettingsStore reread(game.savedFolder());
    EXPECT_EQ(reread.getInt("temp"), 1);
    EXPECT_EQ(reread.getInt("level_open"), 1);
    EXPECT_EQ(reread.getInt("chack_lock_level"), 2);
    // A flush keeps the version it replaces: a half-seeded one would be what a kill between two
    // flushes leaves behind.
    const auto previous = std::filesystem::path(game.savedFolder()) / "settings.prev";
    EXPECT_FALSE(std::filesystem::exists(previous)) << "seeding wrote the store more than once";
    EXPECT_EQ(game.director().settings().values().size(), 3u);
    EXPECT_FLOAT_EQ(game.audio().musicVolume(), 0.3f);
    EXPECT_FLOAT_EQ(game.audio().effectsVolume(), 1.0f);
    EXPECT_TRUE(game.audio().music().empty()) << "no music before the loading screen starts it";
    EXPECT_FALSE(game.director().isDisplayStats());
    EXPECT_DOUBLE_EQ(game.director().getAnimationInterval(), 1.0 / 60);
}

// What a launch from `folder` offers: tile 1 opens, and whether level 4's rate lock is off.
struct Playable {
    bool tileOneOpens;
    bool rateLockOff;
};

Playable playFrom(const std::string& folder) {
    GameHarness::Options o;
    o.store = folder;
    GameHarness game(o);
    looptest::show(game, Level_Screen::createScene());
    game.frames(1);  // the lock check has run
    auto* levels = game.screen<Level_Screen>();
    Playable out{levels->level[1]->getOpacity() == 255, get_rateus_item == 2};
    looptest::tapNode(game, levels->level[1]);
    out.tileOneOpens = out.tileOneOpens && game.screenClass() == "Level_1_Bath_view";
    return out;
}

void writeStore(const std::string& folder, const std::map<std::string, int>& keys) {
    eng::SettingsStore store(folder);
    for (const auto& [k, v] : keys) store.setInt(k, v);
    ASSERT_TRUE(store.flush());
}

// Every store a first launch can leave when it is killed, and stores that older builds left when
// theirs was: each launches into a game whose level 1 opens and whose level 4 is not locked.
TEST(Launch, StoresLeftByAFirstLaunchCutShortStillPlay) {
    struct Case {
        const char* what;
        std::map<std::string, int> keys;
        bool rateLockOff;
    } cases[] = {
        {"killed before seeding", {}, true},
        {"seeded", {{"temp", 1}, {"level_open", 1}, {"chack_lock_level", 2}}, true},
        {"older build, killed after its first flush", {{"temp", 1}}, true},
        {"older build, disk full at the third write", {{"temp", 1}, {"level_open", 1}}, true},
        {"hand-edited below 1", {{"temp", 1}, {"level_open", -4}, {"chack_lock_level", 2}}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::TempDir folder;
        if (!c.keys.empty()) writeStore(folder.path(), c.keys);
        Playable first = playFrom(folder.path());
        EXPECT_TRUE(first.tileOneOpens);
        EXPECT_EQ(first.rateLockOff, c.rateLockOff);
        // And on every later launch.
        Playable again = playFrom(folder.path());
        EXPECT_TRUE(again.tileOneOpens);
        EXPECT_EQ(again.rateLockOff, c.rateLockOff);
        // Reading "level_open" as at least 1 does not write it.
        eng::SettingsStore reread(folder.path());
        if (c.keys.count("level_open")) {
            EXPECT_EQ(reread.getInt("level_open"), c.keys.at("level_open"));
        }
    }

    // Every file version the seeding left on disk is itself a state a kill could have left.
    test::TempDir fresh;
    {
        GameHarness::Options o;
        o.store = fresh.path();
        GameHarness game(o);
    }
    for (const char* name : {"settings.txt", "settings.prev"}) {
        const auto file = std::filesystem::path(fresh.path()) / name;
        if (!std::filesystem::exists(file)) continue;
        SCOPED_TRACE(name);
        test::TempDir copy;
        std::filesystem::copy_file(file, std::filesystem::path(copy.path()) / "settings.txt");
        Playable p = playFrom(copy.path());
        EXPECT_TRUE(p.tileOneOpens);
        EXPECT_TRUE(p.rateLockOff);
    }
}

// A first launch whose write fails (a directory stands where the store writes its new file) plays
// as a complete first launch; the file keeps no marker, so the next launch seeds again.
TEST(Launch, FailedSeedingWritePlaysFromMemoryAndSeedsAgainNextTime) {
    test::TempDir tmp;
    // A file where the store's folder should be makes every write fail, for root too.
    const std::string folder = tmp.path() + "/store";
    std::ofstream(folder) << "in the way";
    Playable p = playFrom(folder);
    EXPECT_TRUE(p.tileOneOpens);
    EXPECT_TRUE(p.rateLockOff);
    std::filesystem::remove(folder);

    Playable later = playFrom(folder);
    EXPECT_TRUE(later.tileOneOpens);
    EXPECT_TRUE(later.rateLockOff);
    eng::SettingsStore reread(folder);
    EXPECT_EQ(reread.getInt("temp"), 1);
    EXPECT_EQ(reread.getInt("level_open"), 1);
    EXPECT_EQ(reread.getInt("chack_lock_level"), 2);
}

// A store whose "level_open" is below 1 finishes level 1 into level 2 like a seeded one.
TEST(Launch, LevelOpenBelowOneFinishesTheBathIntoLevelTwo) {
    for (int stored : {0, -1}) {
        GameHarness::Options o;
        o.keys = {{"temp", 1}, {"level_open", stored}, {"chack_lock_level", 2}};
        GameHarness game(o);
        looptest::show(game, Level_1_Bath_view::createScene());
        game.screen<Level_1_Bath_view>()->completion_step();
        EXPECT_EQ(game.key("level_open"), 2) << stored;
    }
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
