#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <string>
#include <vector>

#include "activities/Level_4_Eatting_View.h"
#include "app/GameState.h"
#include "game/loop_support.h"
#include "screens/Setting_Playarea.h"

using looptest::centreOf;
using test::GameHarness;
using Feeding = Level_4_Eatting_View;

namespace {

constexpr const char* kSpoonEmpty = "Eatting_view_poon-Use.png";
constexpr const char* kSpoonFull = "Eatting_view_Spoon-With-Food.png";
constexpr const char* kLipsShut = "Eatting_view_Lips.png";

// A meal on a window of `frame` (1024 x 768 unless said), entered from a store in which
// "level_open" is `levelOpen`.
struct FeedFixture {
    explicit FeedFixture(int levelOpen = 4, eng::Size frame = {1024, 768}) : game(options(levelOpen, frame)) {
        looptest::show(game, Feeding::createScene());
        meal = game.screen<Feeding>();
        eng::Size win = game.director().getWinSize();
        sx = win.width / 1024.0f;
        sy = win.height / 768.0f;
        m = (sx + sy) / 2;
    }
    static GameHarness::Options options(int levelOpen, eng::Size frame) {
        return looptest::storeAtLevel(levelOpen, frame);
    }

    eng::Vec2 design(float x, float y) const { return {x * sx, y * sy}; }
    bool inputOn() { return game.director().events().isEnabled(); }

    // Finger positions that put the spoon's probe (130 left, 35 below the finger) on the food or on
    // the mouth; the mouth is taken in the figure container's own coordinates.
    eng::Vec2 spoonOverFood() const {
        return meal->food_marker->getPosition() + eng::Vec2(130 * sx, 35 * sy);
    }
    eng::Vec2 spoonAtMouth() const {
        return meal->mouth_marker->getPosition() + eng::Vec2(130 * sx, 35 * sy);
    }
    // A bottle's probe is 50 above the finger.
    eng::Vec2 bottleAtMouth() const { return meal->mouth_marker->getPosition() - eng::Vec2(0, 50 * sy); }

    void down(eng::Vec2 p) { game.down(p.x, p.y); }
    void move(eng::Vec2 p) { game.move(p.x, p.y); }
    void up(eng::Vec2 p) { game.up(p.x, p.y); }

    // Picks the spoon and scoops; the finger stays down, input is off for 2.6 s.
    void scoop() {
        down(centreOf(meal->spoon_table));
        move(spoonOverFood());
    }
    // Scoops, waits for input, feeds, waits for spoon_end and lifts the finger.
    void spoonful() {
        scoop();
        game.advance(2.7);
        move(spoonAtMouth());
        game.advance(1.8);
        up(spoonAtMouth());
    }
    // Scoops, waits for input and lets the spoon go away from the baby.
    void scoopAndDrop() {
        scoop();
        game.advance(2.7);
        up({700, 100});
    }
    void drink(eng::Sprite* bottle) {
        down(centreOf(bottle));
        move(bottleAtMouth());
        game.advance(2.3);
        up(bottleAtMouth());
    }
    // Touches a tool where it rests, carries it to the mouth and lets it go.
    void tryTool(eng::Sprite* tool, eng::Vec2 to) {
        down(centreOf(tool));
        move(to);
        up(to);
    }

    size_t bursts() { return game.audio().countEffect("spa_glitter.mp3"); }

    GameHarness game;
    Feeding* meal = nullptr;
    float sx = 1, sy = 1, m = 1;
};

// Touch points pass through the window's scaling, so they land within a small fraction of a point.
void expectAt(const eng::Node* node, eng::Vec2 p) {
    EXPECT_NEAR(node->getPositionX(), p.x, 0.01f);
    EXPECT_NEAR(node->getPositionY(), p.y, 0.01f);
}

class FeedingBuildTest : public ::testing::TestWithParam<eng::Size> {};

TEST_P(FeedingBuildTest, TableBabyAndToolsStandWhereTheyBelongWithTheSpoonHinted) {
    FeedFixture f(4, GetParam());
    Feeding* e = f.meal;
    const float sx = f.sx, sy = f.sy, m = f.m;
    EXPECT_EQ(e->task, 1);
    EXPECT_EQ(e->tool_in_hand, 0);
    EXPECT_FALSE(e->spoon_loaded);
    EXPECT_EQ(e->food_stage, 1);
    EXPECT_EQ(e->burst_count, 0);
    EXPECT_EQ(e->log_counter, 1);

    // Chair back right after the background, table front at z 100.
    const auto& kids = e->getChildren();
    auto at = [&](eng::Node* n) { return std::find(kids.begin(), kids.end(), n) - kids.begin(); };
    EXPECT_EQ(at(e->chair_back), at(e->background) + 1);
    EXPECT_EQ(e->chair_back->getLocalZOrder(), 0);
    EXPECT_EQ(e->table_front->getLocalZOrder(), 100);
    EXPECT_EQ(e->chair_back->getPictureName(), "Eatting_view_Chair-Back.png");
    EXPECT_EQ(e->table_front->getPictureName(), "Eatting_view_Table-Front.png");
    EXPECT_FLOAT_EQ(e->table_front->getPositionX(), 504.014374f * sx);
    EXPECT_FLOAT_EQ(e->table_front->getScaleY(), sy);

    // The figure: eleven parts in order, with their z in the container.
    ASSERT_NE(e->character, nullptr);
    EXPECT_EQ(e->character->getLocalZOrder(), 5);
    EXPECT_EQ(e->character->getContentSize(), eng::Size(1024, 768));
    EXPECT_EQ(e->character->getPosition(), isiphone5 ? eng::Vec2(-10, 0) : eng::Vec2(-20, 0));
    struct Part {
        const char* picture;
        eng::Vec2 design;
        int z;
    };
    const Part parts[] = {
        {"Dressup_Body.png", {515.98645f, 285.162903f}, 0},
        {"Dressup_Eye-White-Part.png", {512.001221f, 497.81308f}, 0},
        {"Dressup_Left-Eye-Ball.png", {456.093201f, 497.81308f}, 0},
        {"Dressup_Right-EYe-Ball.png", {562.91748f, 497.81308f}, 0},
        {"Dressup_Face.png", {510.004517f, 522.772034f}, 10},
        {"Dressup_Eye-Lash.png", {510.004517f, 508.795013f}, 10},
        {"Dressup_Lips.png", {506.011108f, 419.941162f}, 11},
        {"Dressup_Hair 8_Use.png", {508.007843f, 561.708008f}, 20},
        {"Eatting_view_Face-Dust.png", {516.993042f, 411.954315f}, 20},
        {"SPA_VIEW_SPA_water_drop.png.png", {512.999634f, 422.936249f}, 201},
        {"Eatting_view_Milk-Bottle-Use.png", {524.979919f, 381.005249f}, 501},
    };
    // Children are kept sorted by z; equal z in the order added, which is the order above.
    std::vector<const Part*> byZ;
    for (int z : {0, 10, 11, 20, 201, 501})
        for (const Part& p : parts)
            if (p.z == z) byZ.push_back(&p);
    const auto& figure = e->character->getChildren();
    ASSERT_EQ(figure.size(), 11u);
    for (size_t i = 0; i < figure.size(); ++i) {
        auto* s = static_cast<eng::Sprite*>(figure[i]);
        SCOPED_TRACE(byZ[i]->picture);
        EXPECT_EQ(s->getPictureName(), byZ[i]->picture);
        EXPECT_EQ(s->getLocalZOrder(), byZ[i]->z);
        EXPECT_FLOAT_EQ(s->getPositionX(), byZ[i]->design.x * sx);
        EXPECT_FLOAT_EQ(s->getPositionY(), byZ[i]->design.y * sy);
        EXPECT_FLOAT_EQ(s->getScaleX(), sx);
        EXPECT_FLOAT_EQ(s->getScaleY(), sy);
    }
    EXPECT_EQ(e->lips->getPictureName(), "Dressup_Lips.png");
    EXPECT_EQ(e->face_dust->getOpacity(), 0);
    EXPECT_FALSE(e->mouth_marker->isVisible());
    EXPECT_FALSE(e->milk_at_mouth->isVisible());

    // Tools: uniform scale m; the twins for the hand wait off screen.
    struct Tool {
        eng::Sprite* sprite;
        const char* picture;
        eng::Vec2 design;
        int z;
        float scale;
        uint8_t opacity;
        bool visible;
    };
    const Tool tools[] = {
        {e->bowl, "Eatting_view_Food-bowl.png", {493.03244f, 290.154694f}, 100, 1, 255, true},
        {e->food, "Eatting_view_Food-1.png", {500.020966f, 303.133331f}, 100, 1, 255, true},
        {e->food_marker,
         "SPA_VIEW_SPA_water_drop.png.png",
         {500.020966f, 303.133331f},
         100,
         1.5f,
         255,
         false},
        {e->bowl_front, "Eatting_view_Food-bowl_Front.png", {492.034119f, 293.14978f}, 100, 1, 255, true},
        {e->spoon_table, "Eatting_view_Spoon-Table.png", {526.976624f, 195.310699f}, 100, 1, 255, true},
        {e->spoon_hand, kSpoonEmpty, {526999.976624f, 195.310699f}, 100, 1, 255, true},
        {e->hit_probe,
         "SPA_VIEW_SPA_water_drop.png.png",
         {526999.976624f, 195.310699f},
         100,
         0.8f,
         255,
         false},
        {e->milk_table, "Eatting_view_Milk-Bottle_Table.png", {281.380646f, 309.123474f}, 100, 1, 150, true},
        {e->milk_hand,
         "Eatting_view_Milk-Bottle_Table.png",
         {526999.976624f, 195.310699f},
         200,
         1,
         255,
         true},
        {e->juice_table, "Eatting_view_juice-Bottle.png", {741.623535f, 290.154694f}, 100, 1, 150, true},
        {e->juice_hand, "Eatting_view_juice-Bottle.png", {7413333.623535f, 290.154694f}, 100, 1, 255, true},
    };
    for (size_t i = 0; i < std::size(tools); ++i) {
        const Tool& t = tools[i];
        SCOPED_TRACE(i);
        ASSERT_NE(t.sprite, nullptr);
        EXPECT_EQ(t.sprite->getParent(), e);
        EXPECT_EQ(t.sprite->getPictureName(), t.picture);
        EXPECT_EQ(t.sprite->getLocalZOrder(), t.z);
        EXPECT_FLOAT_EQ(t.sprite->getPositionX(), t.design.x * sx);
        EXPECT_FLOAT_EQ(t.sprite->getPositionY(), t.design.y * sy);
        EXPECT_FLOAT_EQ(t.sprite->getScaleX(), t.scale * m);
        EXPECT_FLOAT_EQ(t.sprite->getScaleY(), t.scale * m);
        EXPECT_EQ(t.sprite->getOpacity(), t.opacity);
        EXPECT_EQ(t.sprite->isVisible(), t.visible);
    }
    // Equal z keeps the order of creation.
    for (size_t i = 0; i + 1 < std::size(tools); ++i)
        if (tools[i].z == tools[i + 1].z) {
            EXPECT_LT(at(tools[i].sprite), at(tools[i + 1].sprite)) << i;
        }
    EXPECT_EQ(e->spoon_hand->getAnchorPoint(), eng::Vec2(0.9f, 0.8f));

    // The food hint: hidden, z 110, pulsing 0.3 to 0.5 all the same; the spoon pulses 0.8.
    EXPECT_FALSE(e->food_hint->isVisible());
    EXPECT_EQ(e->food_hint->getLocalZOrder(), 110);
    EXPECT_EQ(e->food_hint->getPictureName(), "Surgery_hint.png");
    EXPECT_FLOAT_EQ(e->food_hint->getPositionX(), 506.011108f * sx);
    f.game.advance(0.5);
    EXPECT_NEAR(e->spoon_table->getScaleX(), 0.8f * m, 0.02f);
    f.game.advance(0.5);
    EXPECT_NEAR(e->food_hint->getScaleX(), 0.3f * m, 0.02f);
    EXPECT_NEAR(e->spoon_table->getScaleX(), m, 0.02f);
    f.game.advance(1.0);
    EXPECT_NEAR(e->food_hint->getScaleX(), 0.5f * m, 0.02f);
    f.game.advance(1.0);
    EXPECT_NEAR(e->food_hint->getScaleX(), 0.3f * m, 0.02f);
    EXPECT_EQ(e->milk_table->getNumberOfRunningActions(), 0u);
    EXPECT_EQ(e->juice_table->getNumberOfRunningActions(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Feeding, FeedingBuildTest,
                         ::testing::Values(eng::Size(1024, 768), eng::Size(960, 640), eng::Size(1136, 640)),
                         [](const ::testing::TestParamInfo<eng::Size>& info) {
                             return std::to_string(static_cast<int>(info.param.width)) + "x" +
                                    std::to_string(static_cast<int>(info.param.height));
                         });

TEST(Feeding, OneSpoonfulRunsToItsTimes) {
    FeedFixture f;
    Feeding* e = f.meal;

    // Picking shows the hint over the bowl and hides the spoon on the table (keeping its box).
    const eng::Vec2 grip = centreOf(e->spoon_table);
    f.down(grip);
    EXPECT_EQ(e->tool_in_hand, 1);
    EXPECT_FALSE(e->spoon_table->isVisible());
    EXPECT_EQ(e->spoon_table->getOpacity(), 255);
    EXPECT_TRUE(e->food_hint->isVisible());
    expectAt(e->spoon_hand, grip);
    expectAt(e->hit_probe, grip);

    // Scoop.
    f.move(f.spoonOverFood());
    EXPECT_TRUE(e->spoon_loaded);
    EXPECT_EQ(e->spoon_hand->getPictureName(), kSpoonFull);
    EXPECT_FALSE(e->food_hint->isVisible());
    EXPECT_EQ(e->food_stage, 2);
    EXPECT_FALSE(f.inputOn());
    f.game.advance(0.9);
    EXPECT_EQ(e->food->getPictureName(), "Eatting_view_Food-1.png");
    f.game.advance(0.2);
    EXPECT_EQ(e->food->getPictureName(), "Eatting_view_Food-2.png");
    f.game.advance(0.9);
    EXPECT_NEAR(e->spoon_hand->getPositionX(), 660.789368f, 0.01f) << "the scoop ends 20 right, 10 up";
    EXPECT_NEAR(e->spoon_hand->getPositionY(), 374.033112f, 0.01f);
    EXPECT_FLOAT_EQ(e->spoon_hand->getRotation(), 0);
    f.move({900, 100});
    EXPECT_NEAR(e->spoon_hand->getPositionX(), 660.789368f, 0.01f) << "moves are dropped meanwhile";
    f.game.advance(0.45);
    EXPECT_FALSE(f.inputOn());
    f.game.advance(0.2);
    EXPECT_TRUE(f.inputOn());

    // Feed.
    f.move(f.spoonAtMouth());
    EXPECT_FALSE(f.inputOn());
    EXPECT_EQ(e->tool_in_hand, 100);
    EXPECT_EQ(e->spoon_hand->getPictureName(), kSpoonEmpty);
    EXPECT_EQ(e->lips->getPictureName(), "Eatting_view_Lips-Drink.png");
    f.game.advance(1.0);
    EXPECT_EQ(e->face_dust->getOpacity(), 255);
    EXPECT_EQ(e->lips->getPictureName(), "Eatting_view_Lips-Drink.png") << "four chewing frames of 0.3 s";
    f.game.advance(0.35);
    EXPECT_FLOAT_EQ(e->spoon_hand->getPositionX(), 62899.809082f) << "off screen after 1.3 s";
    EXPECT_FALSE(e->spoon_table->isVisible());
    f.game.advance(0.2);
    EXPECT_TRUE(e->spoon_table->isVisible());
    EXPECT_EQ(e->lips->getPictureName(), kLipsShut);
    EXPECT_FALSE(f.inputOn());
    f.game.advance(0.2);
    EXPECT_TRUE(f.inputOn());
    expectAt(e->spoon_hand, {12000, 12000});  // spoon_end
    expectAt(e->hit_probe, {12000, 12000});
    EXPECT_FALSE(e->spoon_loaded);
    EXPECT_EQ(e->task, 1);
    EXPECT_EQ(f.bursts(), 0u);
    EXPECT_GT(e->spoon_table->getNumberOfRunningActions(), 0u) << "still hinted";

    // The finger still down: nothing in hand, moves change nothing; its end only logs.
    f.move(f.spoonOverFood());
    EXPECT_EQ(e->food_stage, 2);
    expectAt(e->spoon_hand, {12000, 12000});
    f.up({321, 123});
    EXPECT_TRUE(f.game.log().contains("image_flower[1]->setPosition(Vec2(321.000000,123.000000));"));
}

// A move that scoops never also feeds, whichever way the spoon comes to the bowl, even where the
// spoon reaches the food and the mouth at once (brought down from the face): the child sees the
// scoop, input stays off for its whole 2.6 s, and only a later move feeds, with its own 1.7 s.
TEST(Feeding, AMoveThatScoopsDoesNotFeedWhicheverWayTheSpoonComes) {
    enum Approach { Above, Side, Below };
    for (Approach way : {Above, Side, Below}) {
        SCOPED_TRACE(way == Above ? "from above the face" : way == Side ? "from the side" : "from below");
        FeedFixture f;
        Feeding* e = f.meal;
        const eng::Rect food = e->food_marker->getBoundingBox();
        // The mouth in the container's own coordinates, as the game reads it.
        const eng::Rect mouth = e->mouth_marker->getBoundingBox();
        const eng::Vec2 grip = eng::Vec2(130 * f.sx, 35 * f.sy);  // from the probe to the finger
        for (int spoonful = 1; spoonful <= 3; ++spoonful) {
            SCOPED_TRACE(spoonful);
            f.down(centreOf(e->spoon_table));
            ASSERT_EQ(e->tool_in_hand, 1);
            const float half = e->hit_probe->getBoundingBox().size.height / 2;
            eng::Vec2 probe = way == Above  ? eng::Vec2(food.midX(), mouth.maxY() + half)
                              : way == Side ? eng::Vec2(food.minX() - 80, food.midY())
                                            : eng::Vec2(food.midX(), food.minY() - 80);
            const eng::Vec2 step = way == Above  ? eng::Vec2(0, -3)
                                   : way == Side ? eng::Vec2(3, 0)
                                                 : eng::Vec2(0, 3);
            for (int i = 0; i < 200 && !e->spoon_loaded; ++i) {
                probe = probe + step;
                f.move(probe + grip);
            }
            ASSERT_TRUE(e->spoon_loaded);
            if (way == Above) {
                ASSERT_TRUE(e->hit_probe->getBoundingBox().intersectsRect(mouth)) << "reaches both at once";
            }
            EXPECT_EQ(e->tool_in_hand, 1) << "the scoop fed at once";
            EXPECT_EQ(e->spoon_hand->getPictureName(), kSpoonFull);
            EXPECT_EQ(e->lips->getNumberOfRunningActions(), 0u);
            f.game.advance(2.5);
            EXPECT_FALSE(f.inputOn()) << "the scoop keeps input off for 2.6 s";
            f.game.advance(0.2);
            ASSERT_TRUE(f.inputOn());

            // From above the spoon still touches the mouth where it scooped: the next move there feeds.
            const eng::Vec2 feedAt = way == Above ? probe + grip : f.spoonAtMouth();
            f.move(feedAt);
            EXPECT_EQ(e->tool_in_hand, 100);
            EXPECT_GT(e->lips->getNumberOfRunningActions(), 0u);
            f.game.advance(1.6);
            EXPECT_FALSE(f.inputOn()) << "the feed keeps input off for 1.7 s";
            f.game.advance(0.2);
            ASSERT_TRUE(f.inputOn());
            f.up(feedAt);
        }
        EXPECT_EQ(e->task, 2);
        EXPECT_EQ(e->food_stage, 4);
        f.game.advance(0.5);
        EXPECT_EQ(f.bursts(), 1u);
    }
}

class FeedingPlayTest : public ::testing::TestWithParam<eng::Size> {};

TEST_P(FeedingPlayTest, ThreeSpoonfulsMilkAndJuiceEndTheLevelWithBurstsAtTheMouth) {
    FeedFixture f(4, GetParam());
    Feeding* e = f.meal;
    // The mouth in the container's own coordinates, not where the shifted container draws it.
    const eng::Vec2 mouth = f.design(512.999634f, 422.936249f);
    ASSERT_EQ(e->mouth_marker->getPosition(), mouth);

    f.spoonful();
    f.spoonful();
    EXPECT_EQ(e->task, 1);
    EXPECT_EQ(e->food->getPictureName(), "Eatting_view_Food-3.png");
    EXPECT_EQ(f.bursts(), 0u);

    // The third spoonful empties the bowl; its burst comes 0.5 s after the feed.
    f.scoop();
    f.game.advance(2.7);
    f.move(f.spoonAtMouth());
    EXPECT_EQ(e->task, 2);
    EXPECT_EQ(e->spoon_table->getOpacity(), 150);
    EXPECT_EQ(e->spoon_table->getNumberOfRunningActions(), 0u) << "pulse and delayed show stopped";
    EXPECT_EQ(e->milk_table->getOpacity(), 255);
    EXPECT_GT(e->milk_table->getNumberOfRunningActions(), 0u);
    f.game.advance(0.4);
    EXPECT_EQ(f.bursts(), 0u);
    f.game.advance(0.15);
    EXPECT_EQ(f.bursts(), 1u);
    EXPECT_EQ(e->current_burst->getPosition(), mouth);
    f.game.advance(1.0);
    EXPECT_FALSE(e->spoon_table->isVisible()) << "only spoon_end brings it back";
    f.game.advance(0.2);
    EXPECT_TRUE(e->spoon_table->isVisible());
    f.up(f.spoonAtMouth());
    EXPECT_EQ(e->food->getPictureName(), "Eatting_view_Food-4.png");
    EXPECT_EQ(e->food_stage, 4);

    // Milk: the bottle shows at the mouth for 2.1 s; burst and input at 2.2 s.
    f.down(centreOf(e->milk_table));
    EXPECT_EQ(e->tool_in_hand, 2);
    EXPECT_FALSE(e->milk_table->isVisible());
    f.move(f.bottleAtMouth());
    EXPECT_EQ(e->tool_in_hand, 200);
    EXPECT_EQ(e->task, 3);
    EXPECT_FALSE(e->milk_hand->isVisible());
    EXPECT_TRUE(e->milk_at_mouth->isVisible());
    EXPECT_EQ(e->milk_table->getOpacity(), 150);
    EXPECT_EQ(e->juice_table->getOpacity(), 255);
    EXPECT_GT(e->juice_table->getNumberOfRunningActions(), 0u);
    f.game.advance(1.7);
    EXPECT_EQ(e->lips->getPictureName(), "Eatting_view_Lips-Drink.png") << "six drinking frames of 0.3 s";
    f.game.advance(0.35);
    EXPECT_TRUE(e->milk_table->isVisible());
    EXPECT_EQ(e->lips->getPictureName(), kLipsShut);
    EXPECT_FALSE(f.inputOn());
    EXPECT_EQ(f.bursts(), 1u);
    f.game.advance(0.1);
    EXPECT_FALSE(e->milk_at_mouth->isVisible());
    EXPECT_EQ(f.bursts(), 1u);
    EXPECT_FALSE(f.inputOn());
    f.game.advance(0.1);
    EXPECT_EQ(f.bursts(), 2u);
    EXPECT_TRUE(f.inputOn());
    EXPECT_EQ(e->current_burst->getPosition(), mouth);
    f.move({100, 100});
    EXPECT_EQ(e->tool_in_hand, 200) << "nothing in hand after a drink";
    f.up({100, 100});
    EXPECT_EQ(e->milk_table->getOpacity(), 150) << "locked, still pulsing";
    EXPECT_GT(e->milk_table->getNumberOfRunningActions(), 0u);

    // Juice: the bottle goes to the lips itself.
    EXPECT_EQ(f.game.key("level_open"), 4);
    f.down(centreOf(e->juice_table));
    EXPECT_EQ(e->tool_in_hand, 3);
    f.move(f.bottleAtMouth());
    EXPECT_EQ(e->tool_in_hand, 200);
    EXPECT_EQ(e->task, 3);
    EXPECT_FLOAT_EQ(e->juice_hand->getPositionX(), 483.048859f * f.sx);
    EXPECT_FLOAT_EQ(e->juice_hand->getPositionY(), 352.052826f * f.sy);
    EXPECT_TRUE(e->juice_hand->isVisible());
    f.game.advance(1.7);
    EXPECT_EQ(e->lips->getPictureName(), "Eatting_view_Lips-Drink.png") << "six frames, as for the milk";
    f.game.advance(0.45);
    EXPECT_FALSE(e->juice_hand->isVisible());
    EXPECT_EQ(f.bursts(), 2u);
    f.game.advance(0.1);
    EXPECT_EQ(f.bursts(), 3u);
    EXPECT_EQ(e->current_burst->getPosition(), mouth);
    EXPECT_EQ(e->burst_count, 3);
    f.up(f.bottleAtMouth());

    EXPECT_EQ(f.game.key("level_open"), 5);
    EXPECT_TRUE(f.game.log().contains("ferrow level_open=5"));
    EXPECT_TRUE(setting_eatting->open);
    EXPECT_EQ(e->lips->getPictureName(), kLipsShut);
    EXPECT_EQ(e->face_dust->getOpacity(), 255);

    // Every delivered end logged, with its running counter.
    auto lines = f.game.log().withPrefix("image_flower[");
    ASSERT_EQ(lines.size(), 5u);
    for (size_t i = 0; i < lines.size(); ++i)
        EXPECT_EQ(lines[i].rfind("image_flower[" + std::to_string(i + 1) + "]->setPosition(Vec2(", 0), 0u);

    // Nothing can be picked any more.
    f.game.advance(2.0);
    for (eng::Sprite* tool : {e->spoon_table, e->milk_table, e->juice_table})
        f.tryTool(tool, f.bottleAtMouth());
    f.tryTool(e->spoon_table, f.spoonOverFood());
    EXPECT_EQ(e->tool_in_hand, 200);
    EXPECT_EQ(e->food_stage, 4);
    EXPECT_TRUE(f.inputOn());
    f.game.advance(3.0);
    EXPECT_EQ(f.bursts(), 3u);
    EXPECT_EQ(f.game.key("level_open"), 5);
}

INSTANTIATE_TEST_SUITE_P(Feeding, FeedingPlayTest,
                         ::testing::Values(eng::Size(1024, 768), eng::Size(960, 640), eng::Size(1136, 640)),
                         [](const ::testing::TestParamInfo<eng::Size>& info) {
                             return std::to_string(static_cast<int>(info.param.width)) + "x" +
                                    std::to_string(static_cast<int>(info.param.height));
                         });

TEST(Feeding, WidePhoneOffsetsTakeEachAxisScale) {
    FeedFixture f(4, {1136, 640});
    Feeding* e = f.meal;
    const float sx = f.sx, sy = f.sy;
    ASSERT_GT(std::fabs(sx - sy), 0.1f);

    // The spoon's probe stands 130 * sx left of and 35 * sy below the finger.
    f.down(centreOf(e->spoon_table));
    f.move({700, 500});
    expectAt(e->hit_probe, {700 - 130 * sx, 500 - 35 * sy});
    // The scoop ends (-20 * sx, -10 * sy) + (40 * sx, 20 * sy) from its swing point.
    f.move(f.spoonOverFood());
    f.game.advance(2.7);
    expectAt(e->spoon_hand, f.design(640.789368f + 20, 364.033112f + 10));
    // The feed nudges the spoon by (10 * sx, 5 * sy) after it reaches the mouth: both axes are at the
    // same fraction of their nudge.
    f.move(f.spoonAtMouth());
    f.game.advance(1.05);
    const float fx = (e->spoon_hand->getPositionX() - 628.809082f * sx) / (10 * sx);
    const float fy = (e->spoon_hand->getPositionY() - 465.865631f * sy) / (5 * sy);
    EXPECT_GT(fx, 0.2f);
    EXPECT_NEAR(fx, fy, 0.01f);
    f.game.advance(0.7);
    expectAt(e->spoon_hand, {12000 * sx, 12000});  // spoon_end
    f.up({700, 500});

    // A bottle's probe stands 50 * sy above the finger.
    e->task = 2;
    e->milk_table->setOpacity(255);
    f.down(centreOf(e->milk_table));
    f.move({700, 600});
    expectAt(e->hit_probe, {700, 600 + 50 * sy});
    f.up({700, 600});
}

TEST(Feeding, DimmedBottlesAndTheFinishedSpoonCannotBePicked) {
    FeedFixture f;
    Feeding* e = f.meal;
    for (eng::Sprite* bottle : {e->milk_table, e->juice_table}) {
        f.tryTool(bottle, f.bottleAtMouth());
        EXPECT_EQ(e->tool_in_hand, 0);
        EXPECT_TRUE(bottle->isVisible());
    }
    EXPECT_FALSE(e->milk_at_mouth->isVisible());
    EXPECT_EQ(e->task, 1);
    EXPECT_EQ(f.game.log().withPrefix("image_flower[").size(), 2u) << "ends log with nothing in hand";

    f.spoonful();
    f.spoonful();
    f.spoonful();
    ASSERT_EQ(e->task, 2);
    f.tryTool(e->spoon_table, f.spoonOverFood());
    f.tryTool(e->juice_table, f.bottleAtMouth());
    EXPECT_EQ(e->tool_in_hand, 100);
    EXPECT_EQ(e->food_stage, 4);
    EXPECT_TRUE(e->spoon_table->isVisible());
    EXPECT_TRUE(e->juice_table->isVisible());
    EXPECT_EQ(f.bursts(), 1u);
    EXPECT_TRUE(f.inputOn());
}

TEST(Feeding, ReleasedToolsGoBackToTheTable) {
    FeedFixture f;
    Feeding* e = f.meal;

    // A loaded spoon let go loses its spoonful; the bowl does not refill.
    f.scoopAndDrop();
    EXPECT_EQ(e->tool_in_hand, 100);
    EXPECT_FALSE(e->spoon_loaded);
    EXPECT_EQ(e->spoon_hand->getPictureName(), kSpoonEmpty);
    expectAt(e->spoon_hand, {12000, 100});
    expectAt(e->hit_probe, {12000, 100});
    EXPECT_TRUE(e->spoon_table->isVisible());
    EXPECT_FALSE(e->food_hint->isVisible()) << "the hint keeps its visibility";
    EXPECT_EQ(e->food_stage, 2);
    f.scoop();
    EXPECT_EQ(e->food_stage, 3);
    f.game.advance(2.7);
    f.move(f.spoonAtMouth());
    f.game.advance(1.8);
    f.up({0, 0});
    EXPECT_EQ(e->task, 1) << "two spoonfuls fed, one lost";

    // An empty spoon let go before a scoop leaves the hint on.
    f.down(centreOf(e->spoon_table));
    f.up({650, 80});
    EXPECT_TRUE(e->food_hint->isVisible());
    expectAt(e->spoon_hand, {12000, 80});

    // Bottles: let go away from the baby, then picked again.
    e->task = 2;
    e->milk_table->setOpacity(255);
    f.down(centreOf(e->milk_table));
    f.move({700, 600});
    expectAt(e->milk_hand, {700, 600});
    expectAt(e->hit_probe, {700, 650});
    f.up({700, 600});
    EXPECT_EQ(e->tool_in_hand, 100);
    EXPECT_TRUE(e->milk_table->isVisible());
    expectAt(e->milk_hand, {12000, 600});
    expectAt(e->hit_probe, {12000, 600});
    e->task = 3;
    e->juice_table->setOpacity(255);
    f.tryTool(e->juice_table, {650, 650});
    EXPECT_TRUE(e->juice_table->isVisible());
    expectAt(e->juice_hand, {12000, 650});
    EXPECT_EQ(e->tool_in_hand, 100);
    EXPECT_EQ(f.bursts(), 0u);
}

TEST(Feeding, AnEndLostWhileInputIsOffLeavesTheSpoonInHand) {
    FeedFixture f;
    Feeding* e = f.meal;
    f.scoop();
    f.up({700, 100});
    EXPECT_EQ(f.game.log().withPrefix("image_flower[").size(), 0u) << "the end was not delivered";
    f.game.advance(2.7);
    EXPECT_EQ(e->tool_in_hand, 1);
    EXPECT_TRUE(e->spoon_loaded);
    EXPECT_FALSE(e->spoon_table->isVisible());

    // The next touch begins far from every tool; its first move brings the loaded spoon along.
    f.down({900, 650});
    EXPECT_EQ(e->tool_in_hand, 1);
    eng::Vec2 p = f.spoonAtMouth();
    f.move(p);
    expectAt(e->spoon_hand, p);
    EXPECT_EQ(e->tool_in_hand, 100) << "fed";
    EXPECT_EQ(e->food_stage, 2);
    f.game.advance(1.8);
    f.up(p);
    EXPECT_EQ(f.game.log().withPrefix("image_flower[").size(), 1u);

    // The hidden spoon on the table can be picked again where it rests while it is loaded, too.
    f.scoop();
    f.up({700, 100});
    f.game.advance(2.7);
    const eng::Vec2 grip = centreOf(e->spoon_table);
    f.down(grip);
    expectAt(e->spoon_hand, grip);
    EXPECT_TRUE(e->spoon_loaded) << "keeps its spoonful";
    EXPECT_TRUE(e->food_hint->isVisible());
    f.up({700, 100});
    EXPECT_FALSE(e->spoon_loaded);
}

// Spoonfuls lost on the way: 'd' scoops and drops, 'f' scoops and feeds.
struct LostSpoonfuls {
    const char* moves;
    int stage;       // food stage at the end
    int task;        // task at the end
    int feedsToEnd;  // the feed that ended the spoon task, 0 if none
};

class FeedingLostSpoonfulsTest : public ::testing::TestWithParam<LostSpoonfuls> {};

TEST_P(FeedingLostSpoonfulsTest, TheEmptyBowlStillGivesASpoonfulAndTheNextFeedEndsTheTask) {
    const LostSpoonfuls& c = GetParam();
    FeedFixture f;
    Feeding* e = f.meal;
    int feeds = 0, endedAt = 0;
    for (const char* k = c.moves; *k; ++k) {
        if (*k == 'd') {
            f.scoopAndDrop();
        } else {
            f.spoonful();
            ++feeds;
            if (e->task == 2 && !endedAt) endedAt = feeds;
        }
        ASSERT_LE(e->food_stage, 4);
    }
    f.game.advance(1.1);
    EXPECT_EQ(e->food_stage, c.stage);
    EXPECT_EQ(e->task, c.task);
    EXPECT_EQ(endedAt, c.feedsToEnd);
    EXPECT_EQ(e->food->getPictureName(), "Eatting_view_Food-" + std::to_string(c.stage) + ".png");
    EXPECT_EQ(f.game.log().withPrefix("picture \"").size(), 0u) << "no food picture past the last one";
    EXPECT_EQ(f.bursts(), c.task == 2 ? 1u : 0u);
    EXPECT_TRUE(f.inputOn());
}

INSTANTIATE_TEST_SUITE_P(Feeding, FeedingLostSpoonfulsTest,
                         ::testing::Values(LostSpoonfuls{"fff", 4, 2, 3}, LostSpoonfuls{"ff", 3, 1, 0},
                                           LostSpoonfuls{"dff", 4, 2, 2}, LostSpoonfuls{"ddd", 4, 1, 0},
                                           LostSpoonfuls{"dddddf", 4, 2, 1}, LostSpoonfuls{"fdddf", 4, 2, 2},
                                           LostSpoonfuls{"ddf", 4, 2, 1}),
                         [](const ::testing::TestParamInfo<LostSpoonfuls>& info) {
                             return std::string(info.param.moves);
                         });

TEST(Feeding, ReplayedFeedingLeavesTheLevelKeyAlone) {
    FeedFixture f(6);
    f.spoonful();
    f.spoonful();
    f.spoonful();
    f.drink(f.meal->milk_table);
    f.drink(f.meal->juice_table);
    EXPECT_EQ(f.meal->burst_count, 3);
    EXPECT_TRUE(setting_eatting->open);
    EXPECT_EQ(f.game.key("level_open"), 6);
    EXPECT_EQ(f.game.log().withPrefix("ferrow level_open").size(), 0u);
}

}  // namespace
