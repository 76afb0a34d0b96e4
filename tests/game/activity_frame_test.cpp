/*
 * Shows level scenes in a GameHarness and checks the frame they share: settings panel, background,
 * back key, input pauses, reward bursts and level completion. The table kRows holds what each
 * level should look like, and allLevels pairs its rows with two window sizes for the parameterised
 * test. The other tests fill a store or choose a seed, show a scene, call its methods directly and
 * read the outcome from the stored keys, log, audio calls and panel. The harness has to exist
 * before a scene is shown, and a level's panel variable is read after that, because scene set-up
 * fills it.
 */
#include <gtest/gtest.h>

#include "activities/Activities.h"
#include "activities/ActivityScene.h"
#include "activities/Level_1_Bath_view.h"
#include "activities/RewardBurst.h"
#include "app/GameState.h"
#include "game/loop_support.h"
#include "screens/Setting_Playarea.h"

using test::GameHarness;

namespace {

// Expected set-up of one level. The panel is given as the address of its global variable, because
// the pointer itself is set when the scene is built and must be null again once the scene has
// gone.
struct LevelRow {
    int n;
    Setting_Playarea** global;
    int openMode;
    // In 1024 x 768 design units; the test multiplies x by window width / 1024 and y by window
    // height / 768.
    eng::Vec2 panelDesign;
    const char* tablet;
    const char* phone;
    const char* backTo;
};

// clang-format off
const LevelRow kRows[] = {
    {1, &setting_Bath_view, 1, {850, 600}, "plumora_BG_I-Pad-Size.png", "plumora_BG_I-Phone-Size.png",
     "Level_Screen"},
    {2, &setting_careView, 3, {0, 600}, "Care_View_BG_I Pad Size.png", "Care_View_BG_I Phone Size.png",
     "Level_Screen"},
    {3, &Setting_dressupView, 1, {0, 600}, "Dressup_BG_I-Pad-SIze.png", "Dressup_BG_I-Phone-SIze.png",
     "Main_Screen"},
    {4, &setting_eatting, 1, {0, 600}, "Eatting_view_Bg_I-Pad-Size.png", "Eatting_view_Bg_Iphone5-Size.png",
     "Level_Screen"},
    {5, &setting_playground, 1, {0, 600}, "PlayGround_view_BG_I-Pad-Size.png",
     "PlayGround_view_BG_I-Phone-Size.png", "Main_Screen"},
    {6, &setting_cleaning, 3, {0, 600}, "Cleaning_view_BG_-I-Pad-Size.png",
     "Cleaning_view_BG_-I-Phone-Size.png", "Level_Screen"},
    {7, &setting_sleepingView, 1, {0, 600}, "Care_View_BG_I Pad Size.png", "Care_View_BG_I Phone Size.png",
     "Level_Screen"},
};
// clang-format on

// The shared frame on its own, for a level whose activity is not built yet.
class BareActivity : public ActivityScene {
public:
    explicit BareActivity(int n) : ActivityScene(n) {}
    bool init() override { return initActivity(); }
};

// The level's activity where it exists, otherwise the shared frame alone with the level's row.
eng::Scene* activityOrFrame(int n) {
    if (ActivityFactory factory = activityFactory(n)) return factory();
    auto* layer = new BareActivity(n);
    // A layer whose init fails has not been autoreleased yet, so it is deleted here by hand.
    // Callers get nullptr in that case.
    if (!layer->init()) {
        delete layer;
        return nullptr;
    }
    layer->autorelease();
    auto* scene = eng::Scene::create();
    scene->addChild(layer);
    return scene;
}

struct FrameRowCase {
    LevelRow row;
    eng::Size frame;
};

// Seven rows at two sizes give 14 cases, both sizes of one level next to each other.
std::vector<FrameRowCase> allLevels() {
    std::vector<FrameRowCase> cases;
    for (const LevelRow& r : kRows)
        for (eng::Size frame : {eng::Size(1024, 768), eng::Size(1136, 640)}) cases.push_back({r, frame});
    return cases;
}

class ActivityFrameTest : public ::testing::TestWithParam<FrameRowCase> {};

TEST_P(ActivityFrameTest, SetUpFollowsTheLevelsRowAndBackLeavesForItsTarget) {
    const LevelRow& r = GetParam().row;
    GameHarness::Options o;
    o.frame = GetParam().frame;
    GameHarness game(o);
    const bool wide = GetParam().frame == eng::Size(1136, 640);
    // Stops here if the global flag disagrees with the window, since the background checks below
    // choose their branch by it.
    ASSERT_EQ(isiphone5, wide);
    eng::Size win = game.director().getWinSize();
    // Taken from the director's window size, which can differ from the frame asked for: a 960 x
    // 640 frame gives a 480 x 320 window in the burst test below.
    float sx = win.width / 1024, sy = win.height / 768;

    looptest::show(game, activityOrFrame(r.n));
    auto* activity = game.screen<ActivityScene>();
    ASSERT_NE(activity, nullptr);
    EXPECT_EQ(activity->level().number, r.n);
    EXPECT_EQ(setting_panel_open_mode, r.openMode);

    Setting_Playarea* panel = *r.global;
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel, activity->setting_panel);
    EXPECT_EQ(panel->getParent(), activity);
    EXPECT_EQ(panel->getLocalZOrder(), 9000);
    EXPECT_FALSE(panel->open);
    EXPECT_FLOAT_EQ(panel->getPositionX(), r.panelDesign.x * sx);
    EXPECT_FLOAT_EQ(panel->getPositionY(), r.panelDesign.y * sy);

    eng::Sprite* bg = activity->background;
    ASSERT_NE(bg, nullptr);
    EXPECT_EQ(bg->getParent(), activity);
    EXPECT_EQ(bg->getLocalZOrder(), 0);
    // The wide phone centres its own picture at scale 1, while the tablet picture sits at the
    // design centre (512, 384) and is stretched by sx and sy separately.
    if (wide) {
        EXPECT_EQ(bg->getPictureName(), r.phone);
        EXPECT_EQ(bg->getPosition(), eng::Vec2(win.width / 2, win.height / 2));
        EXPECT_EQ(bg->getScaleX(), 1.0f);
        EXPECT_EQ(bg->getScaleY(), 1.0f);
    } else {
        EXPECT_EQ(bg->getPictureName(), r.tablet);
        EXPECT_EQ(bg->getPosition(), eng::Vec2(512 * sx, 384 * sy));
        EXPECT_FLOAT_EQ(bg->getScaleX(), sx);
        EXPECT_FLOAT_EQ(bg->getScaleY(), sy);
    }

    // The back key does nothing while input is off, then fades to the level's target.
    game.director().events().setEnabled(false);
    game.back();
    EXPECT_FALSE(game.director().isInTransition());
    activity->set_touch_enable(1.0f);
    game.back();
    EXPECT_TRUE(game.log().contains("You pressed back button"));
    ASSERT_TRUE(game.director().isInTransition());
    EXPECT_EQ(game.director().currentTransition()->kind(), eng::Transition::Kind::Fade);
    EXPECT_FLOAT_EQ(game.director().currentTransition()->duration(), 0.3f);
    // The target already counts as the current screen while the fade runs. The 0.5 s that follow
    // outlast the 0.3 s fade, so the old scene is gone when its panel variable is checked for
    // null.
    EXPECT_EQ(game.screenClass(), r.backTo);
    game.advance(0.5);
    EXPECT_EQ(game.screenClass(), r.backTo);
    EXPECT_EQ(*r.global, nullptr) << "the panel's variable is cleared with its scene";
}

INSTANTIATE_TEST_SUITE_P(Levels, ActivityFrameTest, ::testing::ValuesIn(allLevels()),
                         [](const ::testing::TestParamInfo<FrameRowCase>& info) {
                             // Gives names such as Level1_1024. The cast keeps a decimal point out
                             // of the name, which the test framework would refuse.
                             return "Level" + std::to_string(info.param.row.n) + "_" +
                                    std::to_string(static_cast<int>(info.param.frame.width));
                         });

TEST(RewardBurst, RowComesFromTheEnginesRandomSourceWithItsPraiseSound) {
    // Entry 0 is unused because rows run from 1 to 5. Rows 3 and 4 share a particle file, so just
    // the praise sound tells them apart.
    const char* files[] = {nullptr,
                           "yanhua.plist",
                           "dress.plist",
                           "ExplodingRing.plist",
                           "ExplodingRing.plist",
                           "Tool_Completion.plist"};
    const char* praise[] = {nullptr, "I like it.mp3", "good.mp3", "nice.mp3", "nice1.mp3", "owsome.mp3"};
    // A seed for each row, found the way the burst draws.
    uint64_t seedFor[6] = {};
    for (uint64_t s = 1; s < 200; ++s) {
        // A draw of 12 gives 12 % 5 + 1 = row 3.
        int k = static_cast<int>(eng::Random(s).next() % 5) + 1;
        // Keeps the first seed found for a row. Zero means none was found, which is why the search
        // starts at 1.
        if (!seedFor[k]) seedFor[k] = s;
    }

    GameHarness::Options o;
    o.frame = {960, 640};
    GameHarness game(o);
    looptest::show(game, Level_1_Bath_view::createScene());
    auto* bath = game.screen<Level_1_Bath_view>();
    float sx = 480.0f / 1024, sy = 320.0f / 768;
    size_t kids = bath->getChildren().size();
    for (int k = 1; k <= 5; ++k) {
        ASSERT_NE(seedFor[k], 0u);
        // Must come right before the burst, so that the burst's draw is the first one from this
        // seed.
        game.director().random().reseed(seedFor[k]);
        game.audio().clear();
        // A different x for each burst shows that the position is read anew each time.
        bath->burst_x = 10.0f * static_cast<float>(k);
        bath->burst_y = 20;
        bath->partice(1.0f);
        ASSERT_NE(bath->current_burst, nullptr);
        EXPECT_EQ(bath->current_burst->fileName(), files[k]);
        EXPECT_EQ(bath->current_burst->getParent(), bath);
        EXPECT_EQ(bath->current_burst->getLocalZOrder(), 100);
        EXPECT_EQ(bath->current_burst->getPosition(), eng::Vec2(10.0f * static_cast<float>(k), 20));
        EXPECT_FLOAT_EQ(bath->current_burst->getScaleX(), sx);
        EXPECT_FLOAT_EQ(bath->current_burst->getScaleY(), sy);
        const auto& calls = game.audio().calls();
        // The order matters: stopping effects after the glitter or the praise had started would
        // silence them.
        ASSERT_EQ(calls.size(), 3u);
        EXPECT_EQ(calls[0].op, "stopAllEffects");
        EXPECT_EQ(calls[1].file, "spa_glitter.mp3");
        EXPECT_EQ(calls[2].file, praise[k]);
        EXPECT_FALSE(calls[2].loop);
    }
    EXPECT_EQ(bath->getChildren().size(), kids + 5) << "earlier bursts stay";
    EXPECT_EQ(bath->burst_count, 0) << "the bath does not count bursts";
    EXPECT_EQ(game.key("level_open"), 1);
}

// One level's counting rule: the stored level at entry, the burst that completes it, and the
// stored level from that burst on.
struct GoalCase {
    int level;
    int levelOpen;
    int goal;  // the burst that completes the level; 0 for none
    int after;
};

TEST(ActivityFrame, BurstsCountOnlyWhereTheLevelCountsAndCompleteOnTheGoalOnly) {
    // For {4, 4, 3, 5}, bursts 1 and 2 leave the key at 4, the third raises it to 5 and opens the
    // panel, and bursts 4 to 9 change neither.
    const GoalCase cases[] = {{2, 2, 5, 3}, {4, 4, 3, 5}, {5, 5, 7, 6}, {6, 6, 0, 6}, {3, 3, 0, 3}};
    for (const GoalCase& c : cases) {
        SCOPED_TRACE(c.level);
        GameHarness::Options o;
        o.keys = {{"temp", 1}, {"level_open", c.levelOpen}, {"chack_lock_level", 2}};
        GameHarness game(o);
        looptest::show(game, activityOrFrame(c.level));
        auto* layer = game.screen<ActivityScene>();
        ASSERT_NE(layer, nullptr);
        // Nine bursts go past the highest goal, 7, so a second completion would show up as a
        // second log line.
        for (int i = 1; i <= 9; ++i) {
            layer->partice(1.0f);
            // Without the test for a goal of 0, a level that has none would count as done from the
            // first burst.
            bool done = c.goal && i >= c.goal;
            EXPECT_EQ(game.key("level_open"), done ? c.after : c.levelOpen) << "burst " << i;
            EXPECT_EQ(layer->setting_panel->open, done) << "burst " << i;
        }
        EXPECT_EQ(layer->burst_count, c.goal ? 9 : 0);
        EXPECT_EQ(game.log().withPrefix("ferrow level_open=").size(), c.goal ? 1u : 0u);
    }
}

// Input paused again while an earlier pause runs stays off for the whole of the later pause: the
// earlier pause's re-enable does not end it.
TEST(ActivityFrame, OnlyTheLatestInputPauseTurnsInputBackOn) {
    GameHarness game(looptest::storeAtLevel(4));
    looptest::show(game, activityOrFrame(4));
    auto* layer = game.screen<ActivityScene>();
    ASSERT_NE(layer, nullptr);
    auto& events = game.director().events();
    layer->inputOff(1.0f);
    game.advance(0.5);
    layer->inputOff(1.0f);
    // Now at 1.1 s: the first pause would have ended at 1.0 s, but the second, begun at 0.5 s,
    // lasts until 1.5 s. The next check is at 1.6 s.
    game.advance(0.6);
    EXPECT_FALSE(events.isEnabled()) << "the first pause's timer ended the second pause";
    game.advance(0.5);
    EXPECT_TRUE(events.isEnabled());
}

TEST(ActivityFrame, CompletionOfTheLastLevelKeepsSeven) {
    GameHarness::Options o;
    o.keys = {{"temp", 1}, {"level_open", 7}, {"chack_lock_level", 2}};
    GameHarness game(o);
    looptest::show(game, activityOrFrame(7));
    auto* layer = game.screen<ActivityScene>();
    ASSERT_NE(layer, nullptr);
    // There is no level 8 to unlock, so the key stays at 7, yet the log line is still written and
    // the panel still opens.
    layer->completion_step();
    EXPECT_EQ(game.key("level_open"), 7);
    EXPECT_TRUE(game.log().contains("ferrow level_open=7"));
    EXPECT_TRUE(setting_sleepingView->open);
}

TEST(RewardBurst, SameSeedSameBursts) {
    // Each run builds its own harness, so the seed is the one thing that differs between runs.
    auto run = [](uint64_t seed) {
        GameHarness::Options o;
        o.seed = seed;
        GameHarness game(o);
        looptest::show(game, Level_1_Bath_view::createScene());
        auto* bath = game.screen<Level_1_Bath_view>();
        std::vector<std::string> praised;
        for (int i = 0; i < 8; ++i) {
            bath->partice(1.0f);
            // Relies on the praise being the last sound a burst plays.
            praised.push_back(game.audio().calls().back().file);
        }
        return praised;
    };
    EXPECT_EQ(run(7), run(7));
    EXPECT_NE(run(7), run(8));
}

}  // namespace
