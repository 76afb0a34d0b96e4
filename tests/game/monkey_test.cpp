// Random fingers across every screen: taps, drags and back presses, many of them on the places a
// child would aim for. Nothing may crash, assert or leave the store in a state the game never writes.
#include <gtest/gtest.h>

#include <set>

#include "engine/Platform.h"
#include "harness/GameHarness.h"

namespace {

// Buttons, tiles and tools across the screens, in design units.
const eng::Vec2 kHotSpots[] = {
    {512, 360}, {80, 195},  {815, 725}, {310, 650}, {950, 200}, {60, 700},  {60, 600},  {130, 527},
    {383, 530}, {642, 533}, {893, 533}, {100, 688}, {950, 700}, {950, 600}, {950, 500}, {259, 670},
    {63, 368},  {101, 665}, {537, 400}, {500, 300}, {384, 391}, {293, 391}, {481, 391},
};

TEST(Monkey, RandomPlayNeverBreaksTheGame) {
    const std::set<std::string> screens = {
        "Loading_Screen",       "Main_Screen",           "Level_Screen",         "Level_1_Bath_view",
        "Level_2_Care_view",    "Level_3_Dressup_View",  "Level_4_Eatting_View", "Level_5_PlayGround_view",
        "Level_6_Cleaning_view", "Level_7_Dressup_Sleeping_view", "HelloWorld", "Description_Screen"};
    for (uint64_t seed : {1u, 2u, 3u}) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        test::GameHarness::Options o;
        o.seed = seed;
        // Half the runs start with the rate lock on and every level open, so the popup shows up.
        if (seed % 2 == 0) o.keys = {{"temp", 1}, {"level_open", 7}, {"chack_lock_level", 0}};
        test::GameHarness game(o);
        eng::Random dice(seed * 7919);
        auto pick = [&](int n) { return static_cast<int>(dice.next() % static_cast<uint32_t>(n)); };
        auto point = [&]() -> eng::Vec2 {
            if (pick(3) > 0) {
                eng::Vec2 p = kHotSpots[pick(static_cast<int>(std::size(kHotSpots)))];
                return {p.x + static_cast<float>(pick(21) - 10), p.y + static_cast<float>(pick(21) - 10)};
            }
            return {static_cast<float>(pick(1100)) - 40, static_cast<float>(pick(840)) - 40};
        };
        std::set<std::string> visited;
        game.advance(3.6);
        for (int step = 0; step < 400; ++step) {
            switch (pick(10)) {
                case 0: game.back(); break;
                case 1: case 2: {
                    eng::Vec2 a = point(), b = point();
                    game.drag(a.x, a.y, b.x, b.y, 1 + pick(12), 0.05 * (1 + pick(10)));
                    break;
                }
                case 3: game.frames(1 + pick(90)); break;
                default: {
                    eng::Vec2 p = point();
                    game.tap(p.x, p.y);
                }
            }
            if (game.screenClass() == "HelloWorld") {
                // A dead end by design; start again from the title so the run keeps exploring.
                game.advance(1.1);
                game.back();
                game.director().replaceScene(eng::Scene::create());
                game.frames(1);
                game.launch();
                game.advance(3.6);
            }
            visited.insert(game.screenClass());
            ASSERT_TRUE(screens.count(game.screenClass()) || game.screenClass() == "eng::Scene")
                << game.screenClass();
            int level = game.key("level_open");
            ASSERT_GE(level, 1);
            ASSERT_LE(level, 7);
        }
        // The fingers must get past the title screen for the run to mean anything.
        EXPECT_TRUE(visited.count("Level_Screen"));
        for (const auto& line : game.log().lines()) ASSERT_EQ(line.rfind("Assert failed", 0), std::string::npos) << line;
    }
}

}  // namespace
