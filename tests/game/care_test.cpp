#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "activities/Activities.h"
#include "activities/Level_2_Care_view.h"
#include "app/GameState.h"
#include "game/loop_support.h"
#include "screens/Setting_Playarea.h"

using test::GameHarness;
using Care = Level_2_Care_view;

namespace {

// Where a finger goes for each task on a 1024 x 768 window (window units are design units).
// The tissue's and the clean nappy's probe is 90 x 120 around the finger; the cream's and the dirty
// nappy's stands 80 left of and 60 below it; the powder's hit area is the 60 x 42 drop marker.
constexpr eng::Vec2 kTissue{927, 650}, kCream{927, 500}, kNappyPanel{927, 380}, kPowder{927, 226};
constexpr eng::Vec2 kDirtyNappy{516, 180}, kNose{505, 425}, kIntoBin{193, 381}, kOnBottom{513, 160},
    kPowderSpot{519, 296}, kNowhere{300, 50};
// The probe offset of the cream and the dirty nappy.
constexpr eng::Vec2 kProbeOffset{80, 60};

// A care activity on a window of `frame`, entered from a store in which "level_open" is `levelOpen`.
struct CareFixture {
    explicit CareFixture(int levelOpen = 2, eng::Size frame = {1024, 768}) : game(options(levelOpen, frame)) {
        looptest::show(game, Care::createScene());
        care = game.screen<Care>();
    }
    static GameHarness::Options options(int levelOpen, eng::Size frame) {
        return looptest::storeAtLevel(levelOpen, frame);
    }

    // Down on `from`, one move to each point, up on the last.
    void stroke(eng::Vec2 from, std::initializer_list<eng::Vec2> points) {
        game.down(from.x, from.y);
        eng::Vec2 last = from;
        for (eng::Vec2 p : points) {
            game.move(p.x, p.y);
            last = p;
        }
        game.up(last.x, last.y);
    }
    void wipeNose() { stroke(kTissue, {kNose}); }
    void creamAll() {
        game.down(kCream.x, kCream.y);
        for (int i = 1; i <= Care::kPimples; ++i) {
            eng::Vec2 p = Care::pimpleSpot(i) + kProbeOffset;
            game.move(p.x, p.y);
        }
        game.up(kNowhere.x, kNowhere.y);
    }
    void binNappy() { stroke(kDirtyNappy, {kIntoBin}); }
    void cleanNappyOn() { stroke(kNappyPanel, {kOnBottom}); }
    void powderBaby() {
        stroke(kPowder, {kPowderSpot});
        game.advance(1.1);  // the burst and input come back after 1.0 s
    }

    int creamedTags() const {
        int n = 0;
        for (int i = 1; i <= Care::kPimples; ++i) n += care->pimple[i]->getTag() == 2;
        return n;
    }
    int visible(eng::Sprite* const* sprites, int count) const {
        int n = 0;
        for (int i = 1; i <= count; ++i) n += sprites[i]->isVisible();
        return n;
    }
    int flowersShown() const { return visible(care->flower, Care::kFlowers); }
    int pimpleHintsShown() const { return visible(care->pimple_hint, Care::kPimples); }
    size_t bursts() { return game.audio().countEffect("spa_glitter.mp3"); }
    bool inputOn() { return game.director().events().isEnabled(); }

    GameHarness game;
    Care* care = nullptr;
};

struct Element {
    const char* picture;
    eng::Vec2 design;
    int z;
    // Set for the frame's own children, which are compared by identity.
    const eng::Node* node = nullptr;
};

TEST(CareBuild, ElementsFollowTheBackgroundInTheirOrder) {
    CareFixture f;
    Care* c = f.care;
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->tool_in_hand, 0);
    EXPECT_EQ(c->pimple_total, 17);
    EXPECT_EQ(c->pimples_creamed, 0);
    EXPECT_EQ(c->burst_count, 0);
    EXPECT_FALSE(c->nappy_binned);

    // Scene children as set-up adds them: the panel, the background, the figure, then the elements.
    std::vector<Element> want = {{"", {}, 9000, c->setting_panel},
                                 {"", {}, 0, c->background},
                                 {"", {}, 5, c->character},
                                 {"Care_View_Snot.png", {505, 425}, 100},
                                 {"Care_View_Snot.png", {525, 425}, 100}};
    for (int i = 1; i <= 9; ++i) want.push_back({"flower.png", Care::flowerSpot(i), 100});
    want.push_back({"Care_View_Daiper-Dirty.png", {516, 233}, 100});
    for (int i = 1; i <= 17; ++i) {
        want.push_back({"Care_View_Pimple-1.png", Care::pimpleSpot(i), 100});
        want.push_back({"Surgery_tube_dot.png", Care::pimpleSpot(i), 100});
        want.push_back({"Surgery_hint.png", Care::pimpleSpot(i), 100});
    }
    const std::vector<Element> rest = {
        {"Surgery_hint.png", {513, 420}, 100},
        {"Surgery_hint.png", {519, 296}, 100},
        {"Indication_Hand.png", {521.984802f, 170.351776f}, 1000},
        {"Care_View_Daiper-Normal.png", {517, 169}, 100},
        {"Care_View_Dustbin.png", {94, 287}, 0},
        {"Care_View_Dustbin-Front.png", {94, 287}, 100},
        {"Care_View_Dustbin-cap.png", {45, 331}, 100},
        {"pimple-Remover-button.png", {113, 321}, 100},
        {"Care_View_Snot.png", {927000, 426}, 1000},
        {"Care_View_Side-Penal.png", {927, 426}, 0},
        {"Care_View_Tissue-Box-Penal.png", {927, 650}, 0},
        {"Care_View_Cream.png", {927, 500}, 0},
        {"Care_View_Daiper-Penal.png", {927, 380}, 1000},
        {"Care_View_Powder-Penal.png", {927, 226}, 500},
    };
    want.insert(want.end(), rest.begin(), rest.end());

    // Children draw by z, and in the order they were added within one z.
    std::stable_sort(want.begin(), want.end(), [](const Element& a, const Element& b) { return a.z < b.z; });
    const auto& kids = c->getChildren();
    ASSERT_EQ(kids.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
        SCOPED_TRACE(i);
        if (want[i].node) {
            EXPECT_EQ(kids[i], want[i].node);
            continue;
        }
        auto* s = dynamic_cast<eng::Sprite*>(kids[i]);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->getPictureName(), want[i].picture);
        EXPECT_EQ(s->getPosition(), want[i].design);
        EXPECT_EQ(s->getLocalZOrder(), want[i].z);
    }

    // The figure: eight parts in a faint 1024 x 768 container at (-20, 0), z 5, that does not breathe.
    ASSERT_NE(c->character, nullptr);
    EXPECT_EQ(c->character->getLocalZOrder(), 5);
    EXPECT_EQ(c->character->getPosition(), eng::Vec2(-20, 0));
    EXPECT_EQ(c->character->getContentSize(), eng::Size(1024, 768));
    EXPECT_EQ(c->character->getOpacity(), 12);
    EXPECT_EQ(c->character->getNumberOfRunningActions(), 0u);
    const Element parts[] = {
        {"Care_View_Body.png", {537, 235}, 0},          {"Care_View_Eye-White-Part.png", {534, 478}, 0},
        {"Care_View_Left-Eye-ball.png", {468, 475}, 0}, {"Care_View_Right-Eye-ball.png", {595, 478}, 0},
        {"Care_View_Face.png", {532, 511}, 0},          {"Care_View_Eye-Lash.png", {533, 495}, 0},
        {"Care_View_Hair.png", {536, 601}, 0},          {"Care_View_Lips Happy.png", {525, 384}, 0},
    };
    const auto& figure = c->character->getChildren();
    ASSERT_EQ(figure.size(), 8u);
    for (size_t i = 0; i < 8; ++i) {
        auto* s = static_cast<eng::Sprite*>(figure[i]);
        EXPECT_EQ(s->getPictureName(), parts[i].picture) << i;
        EXPECT_EQ(s->getPosition(), parts[i].design) << i;
    }
    EXPECT_EQ(figure[0], c->body);

    // Start states.
    EXPECT_EQ(c->snot->getTag(), 1);
    for (eng::Sprite* s : {c->snot, c->snot2}) EXPECT_EQ(s->getAnchorPoint(), eng::Vec2(0.5f, 1));
    EXPECT_EQ(c->dirty_nappy->getAnchorPoint(), eng::Vec2(0.5f, 1));
    for (int i = 1; i <= 9; ++i) {
        EXPECT_FALSE(c->flower[i]->isVisible());
        EXPECT_FLOAT_EQ(c->flower[i]->getScaleX(), 0.1f);
        EXPECT_FLOAT_EQ(c->flower[i]->getScaleY(), 0.1f);
    }
    for (int i = 1; i <= 17; ++i) {
        EXPECT_EQ(c->pimple[i]->getTag(), 1);
        EXPECT_EQ(c->cream_dot[i]->getTag(), 1);
        EXPECT_EQ(c->cream_dot[i]->getOpacity(), 0);
        EXPECT_FALSE(c->pimple_hint[i]->isVisible());
        EXPECT_FLOAT_EQ(c->pimple_hint[i]->getScaleX(), 0.5f);
    }
    for (eng::Sprite* s :
         {c->nose_hint, c->powder_hint, c->guide_hand, c->clean_nappy, c->drop_marker, c->hit_probe})
        EXPECT_FALSE(s->isVisible()) << s->getPictureName();
    EXPECT_FLOAT_EQ(c->guide_hand->getRotation(), 60);
    EXPECT_EQ(c->dustbin_cap->getAnchorPoint(), eng::Vec2(0.2f, 0.8f));
    EXPECT_FLOAT_EQ(c->dustbin_cap->getRotation(), 0);
    EXPECT_FLOAT_EQ(c->drop_marker->getScaleX(), 0.5f);
    EXPECT_FLOAT_EQ(c->drop_marker->getScaleY(), 0.7f);
    EXPECT_FLOAT_EQ(c->hit_probe->getScaleX(), 3);
    EXPECT_FLOAT_EQ(c->hit_probe->getScaleY(), 3);
    // The hint pulse is never used here.
    for (eng::Sprite* tool : {c->tissue_box, c->cream, c->nappy_panel, c->powder})
        EXPECT_EQ(tool->getNumberOfRunningActions(), 0u);
    EXPECT_EQ(Care::pimpleSpot(17), eng::Vec2(444.112915f, 600.643921f));
    EXPECT_EQ(Care::flowerSpot(9), eng::Vec2(527.974976f, 128.420761f));
}

TEST(CareBuild, WidePhoneScalesEveryDesignPosition) {
    CareFixture f(2, {1136, 640});
    Care* c = f.care;
    ASSERT_TRUE(isiphone5);
    eng::Size win = f.game.director().getWinSize();
    const float sx = win.width / 1024, sy = win.height / 768, m = (sx + sy) / 2;
    EXPECT_EQ(c->character->getPosition(), eng::Vec2(-10, 0));
    EXPECT_EQ(c->character->getContentSize(), eng::Size(1024, 768)) << "not scaled";
    EXPECT_FLOAT_EQ(c->body->getPositionX(), 537 * sx);
    EXPECT_FLOAT_EQ(c->body->getScaleY(), sy);
    EXPECT_FLOAT_EQ(c->pimple[5]->getPositionX(), 567.909302f * sx);
    EXPECT_FLOAT_EQ(c->pimple[5]->getPositionY(), 244.230209f * sy);
    EXPECT_FLOAT_EQ(c->flower[1]->getScaleX(), 0.1f * m);
    EXPECT_FLOAT_EQ(c->flower[1]->getScaleY(), 0.1f * m);
    EXPECT_FLOAT_EQ(c->drop_marker->getScaleX(), 0.5f * sx);
    EXPECT_FLOAT_EQ(c->drop_marker->getScaleY(), 0.7f * sy);
    EXPECT_FLOAT_EQ(c->hit_probe->getScaleX(), 3 * sx);
    EXPECT_FLOAT_EQ(c->pimple_hint[1]->getScaleY(), 0.5f * sy);
    EXPECT_FLOAT_EQ(c->powder->getPositionX(), 927 * sx);
    EXPECT_FLOAT_EQ(c->powder->getPositionY(), 226 * sy);
    EXPECT_FLOAT_EQ(c->nappy_panel->getScaleX(), sx);

    // The whole activity plays at this scale too: each task at its spot scaled.
    auto at = [&](eng::Vec2 d) { return eng::Vec2(d.x * sx, d.y * sy); };
    auto stroke = [&](eng::Vec2 from, eng::Vec2 to) {
        eng::Vec2 a = at(from), b = at(to);
        f.game.down(a.x, a.y);
        f.game.move(b.x, b.y);
        f.game.up(b.x, b.y);
    };
    stroke(kTissue, kNose);
    f.game.advance(2.1);
    EXPECT_EQ(c->burst_count, 1);
    EXPECT_EQ(c->current_burst->getPosition(), at({513, 420}));
    stroke(kDirtyNappy, kIntoBin);
    EXPECT_EQ(c->burst_count, 2);
    EXPECT_EQ(c->current_burst->getPosition(), at({94, 287}));
    EXPECT_FLOAT_EQ(c->dirty_nappy->getScaleX(), 0.5f * m);
    stroke(kNappyPanel, kOnBottom);
    EXPECT_EQ(c->burst_count, 3);
    EXPECT_EQ(c->current_burst->getPosition(), at({517, 169}));
    stroke(kPowder, kPowderSpot);
    f.game.advance(1.1);
    EXPECT_EQ(c->burst_count, 4);
}

TEST(CareBuild, WidePhoneOffsetsAndMovesTakeEachAxisScale) {
    CareFixture f(2, {1136, 640});
    Care* c = f.care;
    eng::Size win = f.game.director().getWinSize();
    const float sx = win.width / 1024, sy = win.height / 768;
    ASSERT_GT(std::fabs(sx - sy), 0.1f) << sx << " " << sy;
    auto down = [&](eng::Vec2 d) { f.game.down(d.x * sx, d.y * sy); };
    auto move = [&](eng::Vec2 d) { f.game.move(d.x * sx, d.y * sy); };
    auto up = [&](eng::Vec2 d) { f.game.up(d.x * sx, d.y * sy); };

    // The refused nappy: halfway through its second the hand is halfway from the nappy to the bin.
    down(kNappyPanel);
    f.game.advance(0.5);
    EXPECT_NEAR(c->guide_hand->getPositionY(), (170.351776f + 265.195709f) / 2 * sy, 4);
    f.game.advance(0.8);
    up(kNappyPanel);

    // The cream's probe stands 80 * sx left of and 60 * sy below the finger, the cream 30 * sx, 30 * sy.
    down(kCream);
    move({700, 600});
    EXPECT_NEAR(c->hit_probe->getPositionX(), (700 - 80) * sx, 0.01f);
    EXPECT_NEAR(c->hit_probe->getPositionY(), (600 - 60) * sy, 0.01f);
    EXPECT_NEAR(c->cream->getPositionX(), (700 - 30) * sx, 0.01f);
    EXPECT_NEAR(c->cream->getPositionY(), (600 - 30) * sy, 0.01f);
    up({700, 600});

    // The tissue rubs 5 * sx to the left of the nose.
    down(kTissue);
    move(kNose);
    f.game.advance(0.5);
    EXPECT_NEAR(c->tissue_box->getPositionX(), (505 - 5) * sx, 0.3f);
    up(kNose);

    // The clean nappy bounces to (1.1 * sx, 1.1 * sy).
    down(kDirtyNappy);
    move(kIntoBin);
    up(kIntoBin);
    ASSERT_TRUE(c->nappy_binned);
    down(kNappyPanel);
    move(kOnBottom);
    f.game.advance(0.3);
    EXPECT_NEAR(c->clean_nappy->getScaleX() / c->clean_nappy->getScaleY(), sx / sy, 0.01f);
    up(kOnBottom);

    // The powder shakes by (10 * sx, 10 * sy): both axes are at the same fraction of their offset.
    down(kPowder);
    move(kPowderSpot);
    ASSERT_EQ(c->tool_in_hand, 100);
    f.game.advance(0.15);
    const float fx = (c->powder->getPositionX() - kPowderSpot.x * sx) / (10 * sx);
    const float fy = (c->powder->getPositionY() - kPowderSpot.y * sy) / (10 * sy);
    EXPECT_GT(fx, 0.2f);
    EXPECT_NEAR(fx, fy, 0.01f);
}

TEST(CareBuild, EndlessAnimationsDripThrobAndSpin) {
    CareFixture f;
    Care* c = f.care;
    f.game.advance(1.0);
    EXPECT_NEAR(c->snot->getScaleX(), 0.5f, 0.02f);
    EXPECT_NEAR(c->snot2->getScaleY(), 0.5f, 0.02f);
    EXPECT_NEAR(c->nose_hint->getScaleX(), 0.3f, 0.02f);
    EXPECT_NEAR(c->pimple_hint[3]->getScaleX(), 0.3f, 0.02f);
    EXPECT_NEAR(c->flower[1]->getRotation(), 72, 2);
    f.game.advance(1.0);
    EXPECT_NEAR(c->snot->getScaleX(), 1.0f, 0.02f);
    EXPECT_NEAR(c->powder_hint->getScaleX(), 0.5f, 0.02f);
    f.game.advance(1.0);
    EXPECT_NEAR(c->snot->getScaleX(), 0.5f, 0.02f) << "forever";
    EXPECT_NEAR(c->pimple_hint[17]->getScaleY(), 0.3f, 0.02f);
    EXPECT_NEAR(std::fmod(c->flower[9]->getRotation(), 360.0f), 216, 2);
    // The care activity writes no position line at the end of a touch.
    f.game.tap(kNowhere.x, kNowhere.y);
    EXPECT_TRUE(f.game.log().withPrefix("image_").empty());
}

TEST(CareTouch, PickTestsRunInOrderAndTheFirstHitWins) {
    CareFixture f;
    Care* c = f.care;
    // A touch on nothing changes nothing.
    f.game.tap(kNowhere.x, kNowhere.y);
    EXPECT_EQ(c->tool_in_hand, 100);
    EXPECT_EQ(f.game.audio().countEffect("Tap.mp3"), 0u);

    // Lay the cream over the tissue box: the tissue box is tested first.
    c->cream->setPosition(kTissue);
    f.game.down(kTissue.x, kTissue.y);
    EXPECT_EQ(c->tool_in_hand, Care::kTissue);
    EXPECT_EQ(c->tissue_box->getPictureName(), "Care_View_Tissue-use.png");
    EXPECT_TRUE(c->nose_hint->isVisible());
    EXPECT_FLOAT_EQ(c->cream->getRotation(), 0);
    f.game.up(kNowhere.x, kNowhere.y);
    c->cream->setPosition(kCream);

    // The dirty nappy comes before the nappy panel, the panel before the powder.
    c->dirty_nappy->setPosition(kNappyPanel);
    f.game.down(kNappyPanel.x, kNappyPanel.y);
    EXPECT_EQ(c->tool_in_hand, Care::kDirtyNappy);
    f.game.up(kNappyPanel.x, kNappyPanel.y);
    c->nappy_panel->setPosition(kPowder);
    f.game.down(kPowder.x, kPowder.y);
    EXPECT_EQ(c->tool_in_hand, 100) << "the refused panel, not the powder";
    EXPECT_FALSE(f.inputOn());
    f.game.advance(1.3);
    EXPECT_TRUE(f.inputOn());
    f.game.up(kPowder.x, kPowder.y);
    c->nappy_panel->setPosition(kNappyPanel);

    // Each pick taps once.
    EXPECT_EQ(f.game.audio().countEffect("Tap.mp3"), 3u);
    f.game.down(kPowder.x, kPowder.y);
    EXPECT_EQ(c->tool_in_hand, Care::kPowder);
    EXPECT_FLOAT_EQ(c->powder->getRotation(), -90);
    EXPECT_EQ(c->powder->getPosition(), kPowder);
    EXPECT_TRUE(c->powder_hint->isVisible());
    f.game.up(kPowder.x, kPowder.y);
    f.game.down(kCream.x + 10, kCream.y + 20);
    EXPECT_EQ(c->tool_in_hand, Care::kCream);
    EXPECT_FLOAT_EQ(c->cream->getRotation(), -90);
    EXPECT_EQ(c->cream->getPosition(), eng::Vec2(kCream.x + 10, kCream.y + 20));
    f.game.up(kCream.x + 10, kCream.y + 20);
    EXPECT_EQ(f.game.audio().countEffect("Tap.mp3"), 5u);
}

struct ReturnCase {
    const char* name;
    eng::Vec2 pick;
};

class CareReturnTest : public ::testing::TestWithParam<ReturnCase> {};

TEST_P(CareReturnTest, AMissedDropReturnsTheToolAndCountsNothing) {
    CareFixture f;
    Care* c = f.care;
    c->nappy_binned = GetParam().pick == kNappyPanel;  // so that the panel can be carried
    const eng::Vec2 from = GetParam().pick;
    f.game.down(from.x, from.y);
    // Far from every target, whichever probe the tool uses.
    for (eng::Vec2 p : {eng::Vec2(800, 100), eng::Vec2(700, 80), eng::Vec2(850, 60)}) f.game.move(p.x, p.y);
    EXPECT_NE(c->tool_in_hand, 100);
    f.game.up(850, 60);
    f.game.advance(2.5);

    EXPECT_EQ(c->tool_in_hand, 100);
    EXPECT_EQ(c->burst_count, 0);
    EXPECT_EQ(f.bursts(), 0u);
    EXPECT_EQ(c->tissue_box->getPosition(), kTissue);
    EXPECT_EQ(c->tissue_box->getPictureName(), "Care_View_Tissue-Box-Penal.png");
    EXPECT_EQ(c->cream->getPosition(), kCream);
    EXPECT_FLOAT_EQ(c->cream->getRotation(), 0);
    EXPECT_EQ(c->dirty_nappy->getPosition(), eng::Vec2(516, 233));
    EXPECT_FLOAT_EQ(c->dirty_nappy->getScaleX(), 1);
    EXPECT_FLOAT_EQ(c->dustbin_cap->getRotation(), 0);
    EXPECT_EQ(f.flowersShown(), 0);
    EXPECT_EQ(c->nappy_panel->getPosition(), kNappyPanel);
    EXPECT_TRUE(c->nappy_panel->isVisible());
    EXPECT_EQ(c->powder->getPosition(), kPowder);
    EXPECT_FLOAT_EQ(c->powder->getRotation(), 0);
    EXPECT_EQ(f.pimpleHintsShown(), 0);
    EXPECT_FALSE(c->nose_hint->isVisible());
    EXPECT_EQ(c->snot->getTag(), 1);
    EXPECT_EQ(f.creamedTags(), 0);
    EXPECT_FALSE(c->clean_nappy->isVisible());
}

INSTANTIATE_TEST_SUITE_P(CareTools, CareReturnTest,
                         ::testing::Values(ReturnCase{"Tissue", kTissue}, ReturnCase{"Cream", kCream},
                                           ReturnCase{"DirtyNappy", kDirtyNappy},
                                           ReturnCase{"CleanNappy", kNappyPanel},
                                           ReturnCase{"Powder", kPowder}),
                         [](const ::testing::TestParamInfo<ReturnCase>& info) { return info.param.name; });

TEST(CareNose, TheTissueWipesSnotAAndTheBurstFollowsTwoSecondsLater) {
    CareFixture f;
    Care* c = f.care;
    // The probe over snot B alone does nothing: only snot A is tested.
    f.game.down(kTissue.x, kTissue.y);
    f.game.move(580, 425);
    EXPECT_EQ(c->snot->getTag(), 1);
    EXPECT_EQ(c->tool_in_hand, Care::kTissue);
    EXPECT_EQ(c->tissue_box->getLocalZOrder(), 500);
    EXPECT_EQ(c->tissue_box->getPosition(), eng::Vec2(580, 425));
    EXPECT_EQ(c->hit_probe->getPosition(), eng::Vec2(580, 425));

    f.game.move(kNose.x, kNose.y + 20);
    EXPECT_EQ(c->snot->getTag(), 2);
    EXPECT_EQ(c->tool_in_hand, 100);
    EXPECT_FALSE(c->nose_hint->isVisible());
    EXPECT_EQ(f.game.audio().loopingEffects().size(), 1u);
    EXPECT_EQ(f.game.audio().calls().back().file, "towel_playing.mp3");
    EXPECT_EQ(c->burst_x, 513);
    EXPECT_EQ(c->burst_y, 420);
    f.game.move(100, 100);  // nothing held any more
    f.game.up(100, 100);

    // The tissue box jumps to the nose, rubs twice and leaves at the height it was wiped from.
    f.game.advance(0.25);
    EXPECT_NEAR(c->tissue_box->getPositionX(), 502.5f, 0.5f);
    EXPECT_FLOAT_EQ(c->tissue_box->getPositionY(), 425);
    EXPECT_EQ(c->tissue_box->getPictureName(), "Care_View_Tissue-use.png");
    f.game.advance(1.6);
    EXPECT_EQ(f.bursts(), 0u) << "not before 2.0 s";
    EXPECT_EQ(c->snot->getOpacity(), 0);
    EXPECT_EQ(c->snot2->getOpacity(), 0);
    EXPECT_EQ(c->snot->getNumberOfRunningActions(), 0u) << "dripping stopped";
    EXPECT_NEAR(c->tissue_box->getPositionX(), 505, 5.01f) << "still rubbing";
    f.game.advance(0.2);
    EXPECT_EQ(f.bursts(), 1u);
    EXPECT_TRUE(f.game.audio().loopingEffects().empty()) << "the burst stops the rubbing sound";
    EXPECT_EQ(c->burst_count, 1);
    EXPECT_EQ(c->current_burst->getPosition(), eng::Vec2(513, 420));
    f.game.advance(0.5);
    EXPECT_EQ(c->tissue_box->getPosition(), eng::Vec2(1200, 445));

    // Gone beyond the right edge: the tissue box can no longer be picked, the nose is done.
    f.game.tap(kTissue.x, kTissue.y);
    f.wipeNose();
    f.game.advance(2.5);
    EXPECT_EQ(c->burst_count, 1);
}

TEST(CarePimples, OneMoveCreamsEveryPimpleUnderTheProbeAndTheSeventeenthBursts) {
    CareFixture f;
    Care* c = f.care;
    f.game.down(kCream.x, kCream.y);
    // Off every pimple: all seventeen hints show while the cream is held.
    f.game.move(800, 700);
    EXPECT_EQ(f.pimpleHintsShown(), 17);
    EXPECT_EQ(c->cream->getLocalZOrder(), 500);
    EXPECT_EQ(c->cream->getPosition(), eng::Vec2(770, 670));
    EXPECT_EQ(c->hit_probe->getPosition(), eng::Vec2(720, 640));

    // The probe over pimples 3 and 14 at once.
    size_t from = f.game.audio().calls().size();
    f.game.move(558, 308);
    EXPECT_EQ(c->pimples_creamed, 2);
    EXPECT_EQ(c->pimple[3]->getTag(), 2);
    EXPECT_EQ(c->pimple[14]->getTag(), 2);
    EXPECT_FALSE(c->pimple_hint[3]->isVisible());
    EXPECT_FALSE(c->pimple_hint[14]->isVisible());
    EXPECT_EQ(f.pimpleHintsShown(), 15);
    EXPECT_EQ(looptest::effectsSince(f.game, from, "tube.mp3"), 2u);
    std::vector<std::string> ops;
    for (size_t i = from; i < f.game.audio().calls().size(); ++i) ops.push_back(f.game.audio().calls()[i].op);
    EXPECT_EQ(ops,
              (std::vector<std::string>{"stopAllEffects", "playEffect", "stopAllEffects", "playEffect"}));
    f.game.up(558, 308);
    EXPECT_EQ(f.pimpleHintsShown(), 0) << "the hints go when the finger lifts";
    EXPECT_EQ(c->cream->getPosition(), kCream);

    // The dab shows and fades, the pimple fades after 1 s.
    f.game.advance(0.5);
    EXPECT_EQ(c->cream_dot[3]->getOpacity(), 255);
    EXPECT_EQ(c->pimple[3]->getOpacity(), 255);
    f.game.advance(1.1);
    EXPECT_EQ(c->cream_dot[3]->getOpacity(), 0);
    EXPECT_EQ(c->pimple[3]->getOpacity(), 0);
    EXPECT_EQ(c->pimple[1]->getOpacity(), 255);

    // The rest, pimple by pimple; the task ends on the seventeenth.
    f.creamAll();
    EXPECT_EQ(c->pimples_creamed, 17);
    EXPECT_EQ(f.creamedTags(), 17);
    EXPECT_EQ(f.bursts(), 1u);
    EXPECT_EQ(c->burst_count, 1);
    EXPECT_EQ(c->current_burst->getPosition(), c->body->getPosition());
    EXPECT_EQ(c->tool_in_hand, 100);
    f.game.advance(1.1);
    EXPECT_FLOAT_EQ(c->cream->getPositionX(), 1200);
    EXPECT_EQ(f.game.audio().countEffect("tube.mp3"), 17u);
    f.game.tap(kCream.x, kCream.y);
    EXPECT_EQ(c->tool_in_hand, 100) << "the cream has left";
}

TEST(CareNappy, RefusedBeforeTheBinAndInputOffForOnePointTwoSeconds) {
    CareFixture f;
    Care* c = f.care;
    f.game.down(kNappyPanel.x, kNappyPanel.y);
    EXPECT_EQ(c->tool_in_hand, 0) << "unchanged";
    EXPECT_FALSE(f.inputOn());
    EXPECT_EQ(f.game.audio().countEffect("Tap.mp3"), 1u);
    f.game.up(kNappyPanel.x, kNappyPanel.y);
    EXPECT_EQ(c->nappy_panel->getPosition(), kNappyPanel);

    // The hand goes from the nappy to the bin, then hides back on the nappy.
    f.game.advance(0.5);
    EXPECT_TRUE(c->guide_hand->isVisible());
    EXPECT_NEAR(c->guide_hand->getPositionX(), (521.984802f + 91.69268f) / 2, 20);
    f.game.back();
    f.game.tap(kTissue.x, kTissue.y);
    EXPECT_EQ(f.game.screenClass(), "Level_2_Care_view") << "the back key waits too";
    EXPECT_EQ(c->tool_in_hand, 0);
    f.game.advance(0.7);
    EXPECT_FALSE(c->guide_hand->isVisible());
    EXPECT_EQ(c->guide_hand->getPosition(), eng::Vec2(521.984802f, 170.351776f));
    EXPECT_TRUE(f.inputOn());
    f.game.tap(kTissue.x, kTissue.y);
    EXPECT_EQ(f.game.audio().countEffect("Tap.mp3"), 2u);
}

TEST(CareNappy, DirtyIntoTheBinThenCleanOnTheBottom) {
    CareFixture f;
    Care* c = f.care;
    f.game.down(kDirtyNappy.x, kDirtyNappy.y);
    EXPECT_EQ(c->tool_in_hand, Care::kDirtyNappy);
    EXPECT_FLOAT_EQ(c->dustbin_cap->getRotation(), -45);
    EXPECT_FLOAT_EQ(c->dirty_nappy->getScaleX(), 0.5f);
    EXPECT_EQ(c->dirty_nappy->getPosition(), kDirtyNappy);
    EXPECT_EQ(f.flowersShown(), 9);
    f.game.move(400, 400);
    EXPECT_EQ(c->hit_probe->getPosition(), eng::Vec2(320, 340));
    EXPECT_EQ(c->drop_marker->getPosition(), eng::Vec2(113, 321));
    f.game.move(kIntoBin.x, kIntoBin.y);
    EXPECT_TRUE(c->nappy_binned);
    EXPECT_EQ(c->tool_in_hand, 100);
    EXPECT_EQ(c->burst_count, 1);
    EXPECT_EQ(c->current_burst->getPosition(), c->dustbin_front->getPosition());
    EXPECT_EQ(c->dirty_nappy->getLocalZOrder(), 9);
    EXPECT_EQ(c->drop_marker->getPosition(), eng::Vec2(512.999634f, 160.368179f));
    f.game.up(kIntoBin.x, kIntoBin.y);
    EXPECT_FLOAT_EQ(c->dustbin_cap->getRotation(), -45) << "a successful drop returns nothing";
    EXPECT_EQ(f.flowersShown(), 9) << "the bottom shows while the nappy is gone";
    f.game.advance(0.45);
    EXPECT_NEAR(c->dirty_nappy->getPositionY(), 484, 15);
    f.game.advance(0.6);
    EXPECT_EQ(c->dirty_nappy->getPosition(), eng::Vec2(94, 289));
    EXPECT_FLOAT_EQ(c->dustbin_cap->getRotation(), -45);
    f.game.advance(0.2);
    EXPECT_FLOAT_EQ(c->dustbin_cap->getRotation(), 0) << "closed 1.2 s after the drop";

    // Now the panel can be carried; the hand shows the way from the panel to the baby.
    f.game.down(kNappyPanel.x, kNappyPanel.y);
    EXPECT_EQ(c->tool_in_hand, Care::kCleanNappy);
    EXPECT_TRUE(f.inputOn());
    f.game.advance(0.5);
    EXPECT_TRUE(c->guide_hand->isVisible());
    EXPECT_NEAR(c->guide_hand->getPositionX(), (921.327942f + 524.979919f) / 2, 20);
    f.game.advance(0.6);
    EXPECT_FALSE(c->guide_hand->isVisible());
    EXPECT_EQ(c->guide_hand->getPosition(), eng::Vec2(921.327942f, 374.016724f));
    f.game.move(kOnBottom.x, kOnBottom.y);
    EXPECT_EQ(c->tool_in_hand, 100);
    EXPECT_EQ(c->burst_count, 2);
    EXPECT_EQ(c->current_burst->getPosition(), c->clean_nappy->getPosition());
    EXPECT_FALSE(c->nappy_panel->isVisible());
    EXPECT_EQ(c->nappy_panel->getPosition(), kOnBottom) << "left where the finger was";
    EXPECT_TRUE(c->clean_nappy->isVisible());
    EXPECT_EQ(f.flowersShown(), 0);
    EXPECT_EQ(c->drop_marker->getPosition(), eng::Vec2(519.988159f, 296.144836f));
    f.game.up(kOnBottom.x, kOnBottom.y);
    f.game.advance(0.3);
    EXPECT_NEAR(c->clean_nappy->getScaleX(), 1.1f, 0.02f);
    f.game.advance(0.35);
    EXPECT_FLOAT_EQ(c->clean_nappy->getScaleX(), 1);
}

TEST(CareNappy, BinnedNappyAndHiddenPanelCanBeDroppedAgainAndEachCountsTowardsTheFive) {
    CareFixture f;
    Care* c = f.care;
    f.binNappy();
    f.game.advance(1.3);
    f.cleanNappyOn();
    ASSERT_EQ(c->burst_count, 2);

    // The hidden panel on the baby, dropped on the marker now at the powder spot.
    f.stroke(kOnBottom, {{520, 280}});
    EXPECT_EQ(c->burst_count, 3);
    EXPECT_EQ(c->drop_marker->getPosition(), eng::Vec2(519.988159f, 296.144836f));

    // The nappy lying in the bin, picked out and binned again, twice more: the fifth burst ends the level.
    eng::Vec2 inBin{94, 260};
    f.stroke(inBin, {kIntoBin});
    EXPECT_EQ(c->burst_count, 4);
    EXPECT_FALSE(setting_careView->open);
    EXPECT_EQ(f.game.key("level_open"), 2);
    f.game.advance(1.3);
    f.stroke(inBin, {kIntoBin});
    EXPECT_EQ(c->burst_count, 5);
    EXPECT_TRUE(setting_careView->open);
    EXPECT_EQ(f.game.key("level_open"), 3);
    EXPECT_TRUE(f.game.log().contains("ferrow level_open=3"));

    // A binned nappy dropped anywhere else goes back onto the baby and hides the flowers.
    f.game.advance(1.3);
    f.stroke(inBin, {kNowhere});
    EXPECT_EQ(c->dirty_nappy->getPosition(), eng::Vec2(516, 233));
    EXPECT_EQ(f.flowersShown(), 0);
    EXPECT_TRUE(c->nappy_binned);
    EXPECT_EQ(c->burst_count, 5);
}

TEST(CarePowder, HintStaysAfterAMissAndTheMarkerStaysWhereTheFingerWas) {
    CareFixture f;
    Care* c = f.care;
    f.stroke(kPowder, {{300, 600}, {350, 650}});
    EXPECT_TRUE(c->powder_hint->isVisible());
    EXPECT_EQ(c->powder->getPosition(), kPowder);
    EXPECT_EQ(c->drop_marker->getPosition(), eng::Vec2(350, 650));

    // The dirty nappy's drag puts the marker back on the bin's mouth; binning puts it on the bottom.
    f.binNappy();
    f.game.advance(1.3);
    ASSERT_EQ(c->burst_count, 1);
    f.stroke(kPowder, {{300, 600}});
    EXPECT_EQ(c->drop_marker->getPosition(), eng::Vec2(300, 600));
    // The clean nappy is tested against that place now, not the bottom.
    f.stroke(kNappyPanel, {kOnBottom});
    EXPECT_EQ(c->burst_count, 1);
    EXPECT_TRUE(c->nappy_panel->isVisible());
    f.stroke(kNappyPanel, {{300, 600}});
    EXPECT_EQ(c->burst_count, 2);
    EXPECT_EQ(c->drop_marker->getPosition(), eng::Vec2(519.988159f, 296.144836f));
}

TEST(CarePowder, ShakenOnTheSpotWithTheBurstASecondLaterAndInputOffMeanwhile) {
    CareFixture f;
    Care* c = f.care;
    size_t towel = f.game.audio().countEffect("towel_playing.mp3");
    f.game.down(kPowder.x, kPowder.y);
    f.game.move(kPowderSpot.x, kPowderSpot.y);
    EXPECT_EQ(c->tool_in_hand, 100);
    EXPECT_FALSE(c->powder_hint->isVisible());
    EXPECT_FALSE(f.inputOn());
    EXPECT_EQ(f.game.audio().countEffect("towel_playing.mp3"), towel + 1);
    EXPECT_FALSE(f.game.audio().calls().back().loop);
    EXPECT_EQ(c->drop_marker->getPosition(), kPowderSpot);
    f.game.up(kPowderSpot.x, kPowderSpot.y);  // dropped: input is off
    f.game.back();
    f.game.advance(0.15);
    EXPECT_GT(c->powder->getPositionX(), kPowderSpot.x);
    f.game.advance(0.7);
    EXPECT_EQ(f.bursts(), 0u);
    f.game.advance(0.2);
    EXPECT_TRUE(f.inputOn());
    EXPECT_EQ(f.bursts(), 1u);
    EXPECT_EQ(c->burst_count, 1);
    EXPECT_EQ(c->current_burst->getPosition(), c->powder_hint->getPosition()) << "where the powder went on";
    EXPECT_EQ(f.game.screenClass(), "Level_2_Care_view");
    f.game.advance(0.8);
    EXPECT_EQ(c->powder->getPosition(), eng::Vec2(1200, kPowderSpot.y));
    EXPECT_FALSE(c->powder_hint->isVisible());
    f.game.tap(kPowder.x, kPowder.y);
    EXPECT_EQ(c->tool_in_hand, 100) << "the powder has left";
}

// The powder's burst goes off at the powder spot whether the powder is the first task or a later one.
TEST(CarePowder, BurstGoesOffAtThePowderSpotFirstOrLater) {
    for (bool nappyFirst : {false, true}) {
        CareFixture f;
        Care* c = f.care;
        if (nappyFirst) f.binNappy();
        f.powderBaby();
        EXPECT_EQ(c->burst_count, nappyFirst ? 2 : 1);
        EXPECT_EQ(c->current_burst->getPosition(), c->powder_hint->getPosition()) << nappyFirst;
    }
}

// Once its task is done, the tissue box, the cream and the powder cannot be picked again while
// they still show on their way off the screen; so a powder dropped on its spot again gives no
// second burst. Moments count from the end of the helper that finished the task.
TEST(CareDone, FinishedToolsCannotBePickedOnTheirWayOut) {
    struct Case {
        const char* tool;
        int held;
        void (CareFixture::*finish)();
        eng::Sprite* Care::*sprite;
        eng::Vec2 target;  // where a finger would carry it for its task
        std::vector<double> moments;
    };
    const eng::Vec2 kCreamStroke = Care::pimpleSpot(1) + kProbeOffset;
    const Case cases[] = {
        {"tissue", Care::kTissue, &CareFixture::wipeNose, &Care::tissue_box, kNose, {0.3, 1.2, 2.2}},
        {"cream", Care::kCream, &CareFixture::creamAll, &Care::cream, kCreamStroke, {0.2, 0.6}},
        {"powder", Care::kPowder, &CareFixture::powderBaby, &Care::powder, kPowderSpot, {0.0, 0.3, 0.5}},
    };
    for (const Case& k : cases) {
        for (double at : k.moments) {
            SCOPED_TRACE(std::string(k.tool) + " " + std::to_string(at) + " s after");
            CareFixture f;
            Care* c = f.care;
            (f.*k.finish)();
            if (at > 0) f.game.advance(at);
            eng::Sprite* tool = c->*k.sprite;
            const eng::Vec2 grip = looptest::centreOf(tool);
            f.game.down(grip.x, grip.y);
            EXPECT_NE(c->tool_in_hand, k.held);
            f.game.move(k.target.x, k.target.y);
            EXPECT_NE(tool->getPosition(), k.target) << "it follows the finger";
            f.game.up(k.target.x, k.target.y);
            f.game.advance(2.5);  // past the task's own burst and any second one
            EXPECT_EQ(f.bursts(), 1u) << "a second burst";
        }
    }
}

struct FinishCase {
    int levelOpen;
    bool panelOpenedFirst;
    int after;
};

class CareFinishTest : public ::testing::TestWithParam<FinishCase> {};

TEST_P(CareFinishTest, FiveTasksFiveBurstsAndTheFifthUnlocksOnlyFromLevelTwo) {
    const FinishCase& fc = GetParam();
    CareFixture f(fc.levelOpen);
    Care* c = f.care;
    Setting_Playarea* panel = setting_careView;
    ASSERT_EQ(panel, c->setting_panel);
    if (fc.panelOpenedFirst) {
        looptest::tapNode(f.game, panel->buttons[1]);
        f.game.advance(1.5);
    }
    ASSERT_EQ(panel->open, fc.panelOpenedFirst);

    f.wipeNose();
    f.creamAll();
    f.binNappy();
    f.cleanNappyOn();
    EXPECT_EQ(c->burst_count, 3) << "the nose's burst is still 2 s away";
    EXPECT_EQ(f.game.key("level_open"), fc.levelOpen);
    f.powderBaby();
    f.game.advance(1.0);
    EXPECT_EQ(c->burst_count, 5);
    EXPECT_EQ(f.bursts(), 5u);
    EXPECT_TRUE(panel->open);
    EXPECT_EQ(f.game.key("level_open"), fc.after);
    EXPECT_EQ(f.game.log().withPrefix("ferrow level_open=").size(), fc.after != fc.levelOpen ? 1u : 0u);
    eng::SettingsStore reread(f.game.savedFolder());
    EXPECT_EQ(reread.getInt("level_open"), fc.after) << "flushed";

    // The task states at the end.
    EXPECT_EQ(c->snot->getTag(), 2);
    EXPECT_EQ(f.creamedTags(), 17);
    EXPECT_TRUE(c->nappy_binned);
    EXPECT_TRUE(c->clean_nappy->isVisible());
    EXPECT_FALSE(c->powder_hint->isVisible());
    for (eng::Sprite* tool : {c->tissue_box, c->cream, c->powder})
        EXPECT_FLOAT_EQ(tool->getPositionX(), 1200);

    // Another burst does not run the completion again; the player leaves through the panel.
    f.stroke({94, 260}, {kIntoBin});
    EXPECT_EQ(c->burst_count, 6);
    EXPECT_EQ(f.game.log().withPrefix("ferrow level_open=").size(), fc.after != fc.levelOpen ? 1u : 0u);
    EXPECT_EQ(f.game.screenClass(), "Level_2_Care_view");
}

INSTANTIATE_TEST_SUITE_P(CareLevels, CareFinishTest,
                         ::testing::Values(FinishCase{2, false, 3}, FinishCase{2, true, 3},
                                           FinishCase{1, false, 1}, FinishCase{5, false, 5},
                                           FinishCase{7, true, 7}));

TEST(CareLevelScreen, TileTwoOpensTheCareActivity) {
    EXPECT_EQ(activityFactory(2), &Care::createScene);
}

}  // namespace
