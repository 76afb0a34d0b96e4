#include <gtest/gtest.h>

#include "activities/Level_1_Bath_view.h"
#include "app/GameState.h"
#include "game/loop_support.h"
#include "screens/Level_Screen.h"
#include "screens/Main_Screen.h"
#include "screens/Setting_Playarea.h"

using looptest::tapNode;
using test::GameHarness;

namespace {

// A new player's first round: launch, title, level screen, the bath to its end, and back to the
// level screen through the bath's panel, where level 2 is now open.
TEST(FirstLoop, FreshStoreBathUnlocksLevel2) {
    GameHarness game;
    game.advance(3.6);
    ASSERT_NE(game.screen<Main_Screen>(), nullptr) << game.screenClass();
    game.advance(2.1);  // the title's opening flourish keeps input off until 2.0 s

    game.tap(512, 360);
    game.advance(1.1);
    auto* levels = game.screen<Level_Screen>();
    ASSERT_NE(levels, nullptr) << game.screenClass();
    EXPECT_EQ(levels->level[1]->getOpacity(), 255);
    EXPECT_EQ(levels->level[2]->getOpacity(), 150);

    game.frames(1);
    tapNode(game, levels->level[1]);
    game.advance(1.1);
    auto* bath = game.screen<Level_1_Bath_view>();
    ASSERT_NE(bath, nullptr) << game.screenClass();

    looptest::bathStroke(game, bath, bath->soap, 1, 41);
    looptest::bathStroke(game, bath, bath->shower, 1, 25);
    looptest::bathStroke(game, bath, bath->shower, 26, 41);
    looptest::bathStroke(game, bath, bath->towel, 1, 41);
    ASSERT_EQ(bath->stage, 100);
    EXPECT_EQ(game.key("level_open"), 2);
    ASSERT_TRUE(setting_Bath_view->open);

    // The panel opened downwards from (850, 600): its level-screen button now stands at (950, 600).
    game.advance(1.5);
    EXPECT_EQ(looptest::centreOf(setting_Bath_view->buttons[2]), eng::Vec2(950, 600));
    game.tap(950, 600);
    game.advance(1.0);
    levels = game.screen<Level_Screen>();
    ASSERT_NE(levels, nullptr) << game.screenClass();
    EXPECT_FALSE(game.director().isInTransition());
    EXPECT_EQ(levels->level[2]->getOpacity(), 255);
    EXPECT_EQ(levels->level[3]->getOpacity(), 150);
    EXPECT_EQ(setting_Bath_view, nullptr);
}

}  // namespace
