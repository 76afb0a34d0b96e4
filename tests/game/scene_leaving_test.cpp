// Leaving a screen: the back key against a pending panel press, and the looping sounds that a
// screen started.
#include <gtest/gtest.h>

#include "activities/Level_1_Bath_view.h"
#include "activities/Level_2_Care_view.h"
#include "activities/Level_3_Dressup_View.h"
#include "game/loop_support.h"
#include "screens/Setting_Playarea.h"

using looptest::centreOf;
using looptest::tapNode;
using test::GameHarness;

namespace {

// Presses a panel button that acts after half a second and then the back key before it is due. The
// back key has to win, with a single change of screen.
TEST(SceneLeaving, BackDuringThePanelsHalfSecondGoesOnlyWhereTheBackKeyLeads) {
    struct Case {
        const char* name;
        eng::Scene* (*scene)();
        const char* backTarget;
        // Expected exactly once, so a target that was built twice would be noticed.
        const char* advert;  // the one advert call the target makes at set-up
    };
    const Case cases[] = {
        {"bath", &Level_1_Bath_view::createScene, "Level_Screen", "showFullAd"},
        {"dress-up", &Level_3_Dressup_View::createScene, "Main_Screen", "showChartboost_FULLAD"},
    };
    for (const Case& c : cases) {
        GameHarness game(looptest::storeAtLevel(7));
        looptest::show(game, c.scene());
        auto* activity = game.screen<ActivityScene>();
        ASSERT_NE(activity, nullptr) << c.name;
        Setting_Playarea* panel = activity->setting_panel;
        tapNode(game, panel->buttons[1]);
        game.advance(1.5);
        tapNode(game, panel->buttons[2]);  // the level screen, 0.5 s from now
        game.advance(0.2);
        // Drops the calls made so far, leaving those that follow the back key.
        game.host().clear();
        game.back();
        // The button was due 0.3 s from here, so 2 s would expose a late jump.
        game.advance(2.0);
        EXPECT_EQ(game.screenClass(), c.backTarget) << c.name;
        EXPECT_FALSE(game.director().isInTransition()) << c.name;
        EXPECT_EQ(game.host().methods(), std::vector<std::string>{c.advert}) << c.name;
    }
}

// Starts a looping sound in three ways, leaves by the back key and checks that the loop is gone.
TEST(SceneLeaving, LoopingSoundsStopWithTheScreenThatStartedThem) {
    // Scrubbing in the bath with the finger still down, or just after wiping the care's nose.
    enum Start { Soap, Shower, Nose };
    for (Start start : {Soap, Shower, Nose}) {
        GameHarness game(looptest::storeAtLevel(7));
        if (start == Nose) {
            looptest::show(game, Level_2_Care_view::createScene());
            auto* care = game.screen<Level_2_Care_view>();
            eng::Vec2 tissue = centreOf(care->tissue_box);
            game.down(tissue.x, tissue.y);
            game.move(513, 445);  // over the runny nose
        } else {
            looptest::show(game, Level_1_Bath_view::createScene());
            auto* bath = game.screen<Level_1_Bath_view>();
            // The shower is used after a soaping stroke, so that case needs a step more than the
            // others.
            if (start == Shower) {
                looptest::bathStroke(game, bath, bath->soap, 1, 41);
                game.advance(0.5);
            }
            eng::Sprite* tool = start == Soap ? bath->soap : bath->shower;
            eng::Vec2 grip = centreOf(tool);
            game.down(grip.x, grip.y);
            eng::Vec2 spot = Level_1_Bath_view::foamSpot(1);
            // The finger is placed off the foam spot by an amount that depends on the tool: 50
            // below for soap, 30 left and 80 below for the shower.
            eng::Vec2 p = start == Soap ? spot - eng::Vec2(0, 50) : spot - eng::Vec2(30, 80);
            game.move(p.x, p.y);
        }
        // Without a loop playing at this point, the check after leaving would pass for nothing.
        ASSERT_FALSE(game.audio().loopingEffects().empty()) << start;
        game.back();
        game.advance(1.0);
        EXPECT_EQ(game.screenClass(), "Level_Screen") << start;
        EXPECT_TRUE(game.audio().loopingEffects().empty()) << start;
        // Stopping the loops must not silence music: either it plays or no track is set.
        EXPECT_TRUE(game.audio().musicPlaying() || game.audio().music().empty()) << start;
    }
}

}  // namespace
