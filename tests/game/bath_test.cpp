#include <gtest/gtest.h>

#include <algorithm>

#include "activities/Level_1_Bath_view.h"
#include "app/GameState.h"
#include "game/loop_support.h"
#include "screens/Setting_Playarea.h"

using looptest::centreOf;
using test::GameHarness;
using Bath = Level_1_Bath_view;

namespace {

// A bath on a 1024 x 768 window (window units are design units), entered from a store in which
// "level_open" is `levelOpen`.
struct BathFixture {
    explicit BathFixture(int levelOpen = 1) : game(options(levelOpen)) {
        looptest::show(game, Bath::createScene());
        bath = game.screen<Bath>();
    }
    static GameHarness::Options options(int levelOpen) { return looptest::storeAtLevel(levelOpen); }

    // Both ends count: from 5 to 5 rubs the single spot 5. Neighbouring bubbles may be touched as
    // well, so tests compare counts with tags or use a lower bound.
    void stroke(eng::Sprite* tool, int from, int to) { looptest::bathStroke(game, bath, tool, from, to); }
    // Takes the tools in stage order; in any other order a tool would not be picked up and the
    // bath would not finish.
    void playToTheEnd() {
        stroke(bath->soap, 1, 41);
        stroke(bath->shower, 1, 41);
        stroke(bath->towel, 1, 41);
    }

    // Both arrays are indexed from 1 to 41. A bubble's tag is 1 before use, 2 when foamed and 3
    // when rinsed; a drop's tag starts at 1 and is 2 once wiped.
    int bubblesTagged(int tag) const {
        int n = 0;
        for (int i = 1; i <= 41; ++i) n += bath->image_foam_[i]->getTag() == tag;
        return n;
    }
    int dropsTagged(int tag) const {
        int n = 0;
        for (int i = 1; i <= 41; ++i) n += bath->water_drop[i]->getTag() == tag;
        return n;
    }
    // Packs each pair into one number, for example 32 for a rinsed bubble whose drop is wiped, so
    // comparing two snapshots catches a change in either.
    std::vector<int> tags() const {
        std::vector<int> t;
        for (int i = 1; i <= 41; ++i)
            t.push_back(bath->image_foam_[i]->getTag() * 10 + bath->water_drop[i]->getTag());
        return t;
    }
    void expectToolsHome() {
        EXPECT_EQ(bath->soap->getPosition(), bath->soap_home);
        EXPECT_EQ(bath->shower->getPosition(), bath->shower_home);
        EXPECT_EQ(bath->towel->getPosition(), bath->towel_home);
        EXPECT_EQ(bath->towel->getPictureName(), "Bath_View_Towel.png");
        EXPECT_TRUE(game.audio().loopingEffects().empty()) << "lifting the finger stops every loop";
    }

    GameHarness game;
    // Borrowed from the scene on screen; the fixture does not delete it.
    Bath* bath = nullptr;
};

TEST(Bath, BuiltWithHiddenBubblesAndDropsOnTheirSpotsAndTheSoapHinted) {
    BathFixture f;
    Bath* b = f.bath;
    EXPECT_EQ(b->stage, 1);
    EXPECT_EQ(b->foam_count, 41);
    EXPECT_EQ(b->wet_counter, 0);
    for (int i = 1; i <= 41; ++i) {
        for (eng::Sprite* s : {b->image_foam_[i], b->water_drop[i]}) {
            EXPECT_EQ(s->getPosition(), Bath::foamSpot(i)) << i;
            // Hidden by a scale of zero, not by the visible flag, so growing the sprite is what
            // reveals it.
            EXPECT_EQ(s->getScaleX(), 0.0f);
            EXPECT_EQ(s->getTag(), 1);
        }
        // Bubbles are drawn above the drops that share their spots.
        EXPECT_EQ(b->image_foam_[i]->getLocalZOrder(), 100);
        EXPECT_EQ(b->water_drop[i]->getLocalZOrder(), 90);
    }
    EXPECT_EQ(Bath::foamSpot(41), eng::Vec2(613.83374f, 409.957581f));
    EXPECT_FALSE(b->rub_marker->isVisible());
    EXPECT_FALSE(b->spray_marker->isVisible());
    EXPECT_EQ(b->soap->getOpacity(), 255);
    EXPECT_EQ(b->shower->getOpacity(), 150);
    EXPECT_EQ(b->towel->getOpacity(), 150);
    EXPECT_EQ(b->shower->getAnchorPoint(), eng::Vec2(0.9f, 0.8f));

    // The figure: eight parts in a faint, breathing, window-sized container at z 5.
    ASSERT_NE(b->character, nullptr);
    EXPECT_EQ(b->character->getLocalZOrder(), 5);
    EXPECT_EQ(b->character->getOpacity(), 12);
    EXPECT_EQ(b->character->getColor(), (eng::Color3B{123, 132, 125}));
    EXPECT_EQ(b->character->getContentSize(), eng::Size(1024, 768));
    const char* parts[] = {"Character_Body.png",          "Character_Eye-White-Part.png",
                           "Character_Left-Eye-Ball.png", "Character_Right-EEye-Ball.png",
                           "Character_Face.png",          "Character_Eye-lash.png",
                           "Character_Hair.png",          "Character_Lips_Normal.png"};
    const auto& kids = b->character->getChildren();
    ASSERT_EQ(kids.size(), 8u);
    for (size_t i = 0; i < 8; ++i) EXPECT_EQ(static_cast<eng::Sprite*>(kids[i])->getPictureName(), parts[i]);
    EXPECT_EQ(b->body->getPosition(), eng::Vec2(537, 225));

    // Hint pulse 0.8 and breathing 0.97, both forever.
    f.game.advance(0.55);
    EXPECT_NEAR(b->soap->getScaleX(), 0.8f, 0.02f);
    f.game.advance(0.5);
    EXPECT_NEAR(b->soap->getScaleX(), 1.0f, 0.02f);
    EXPECT_NEAR(b->character->getScaleX(), 0.97f, 0.01f);
    f.game.advance(0.5);
    EXPECT_NEAR(b->soap->getScaleX(), 0.8f, 0.02f);
    EXPECT_EQ(f.game.log().withPrefix("image_foam_").size(), 0u);
}

TEST(Bath, PlayedInStrokesKeepsEveryBubbleAndDropBetweenStrokes) {
    BathFixture f;
    Bath* b = f.bath;

    // Soap, in two strokes.
    f.stroke(b->soap, 1, 20);
    EXPECT_EQ(b->stage, 1);
    // A lower bound, because a stroke can also foam bubbles beyond spot 20; the exact figure is
    // checked against the tags on the next line.
    EXPECT_GE(b->wet_counter, 20);
    EXPECT_EQ(b->wet_counter, f.bubblesTagged(2));
    // 100 means that no tool is held after a stroke. Before the first pick the value is 0.
    EXPECT_EQ(b->tool_in_hand, 100);
    f.expectToolsHome();
    auto between = f.tags();
    int counter = b->wet_counter;
    // Two seconds without a finger must neither lose foam nor add any.
    f.game.advance(2.0);
    EXPECT_EQ(f.tags(), between);
    EXPECT_EQ(b->wet_counter, counter);
    EXPECT_NEAR(b->image_foam_[1]->getScaleX(), 1.0f, 0.06f) << "a foamed bubble shows, pulsing";

    f.stroke(b->soap, 21, 41);
    EXPECT_EQ(b->stage, 2);
    // The counter climbs to 41 with the soap, falls to 0 with the shower and climbs again with the
    // towel.
    EXPECT_EQ(b->wet_counter, 41);
    EXPECT_EQ(f.bubblesTagged(2), 41);
    EXPECT_EQ(b->soap->getOpacity(), 150);
    EXPECT_EQ(b->shower->getOpacity(), 255) << "the shower carries the hint now";
    EXPECT_GT(b->shower->getNumberOfRunningActions(), 0u);
    EXPECT_EQ(f.game.audio().countEffect("spa_glitter.mp3"), 1u);
    EXPECT_EQ(b->current_burst->getPosition(), b->body->getPosition());

    // Shower, in two strokes: every rinsed bubble leaves a drop.
    f.stroke(b->shower, 1, 20);
    EXPECT_EQ(b->stage, 2);
    // With 22 bubbles rinsed, for example, the counter would read 19.
    EXPECT_EQ(b->wet_counter, 41 - f.bubblesTagged(3));
    EXPECT_GT(f.bubblesTagged(3), 0);
    f.expectToolsHome();
    // The spray is parked far outside the window once the shower is put down.
    EXPECT_EQ(b->shower_spray->getPosition(), eng::Vec2(123000, 1230));
    between = f.tags();
    f.game.advance(1.5);
    EXPECT_EQ(f.tags(), between);
    for (int i = 1; i <= 41; ++i) {
        bool rinsed = b->image_foam_[i]->getTag() == 3;
        EXPECT_FLOAT_EQ(b->water_drop[i]->getScaleX(), rinsed ? 1.0f : 0.0f) << i;
        // Bubbles still foamed are left out of this exact check because their scale keeps pulsing.
        if (rinsed) {
            EXPECT_FLOAT_EQ(b->image_foam_[i]->getScaleX(), 0.0f) << i;
        }
    }
    f.stroke(b->shower, 21, 41);
    EXPECT_EQ(b->stage, 3);
    EXPECT_EQ(b->wet_counter, 0);
    EXPECT_EQ(f.game.audio().countEffect("spa_glitter.mp3"), 2u);

    // Towel, in three strokes.
    f.stroke(b->towel, 1, 10);
    f.stroke(b->towel, 11, 25);
    EXPECT_EQ(b->stage, 3);
    EXPECT_EQ(b->wet_counter, f.dropsTagged(2));
    f.expectToolsHome();
    // Nothing is unlocked before the last drop is wiped; the final stroke below does it.
    EXPECT_EQ(f.game.key("level_open"), 1);
    f.stroke(b->towel, 26, 41);
    EXPECT_EQ(b->stage, 100);
    EXPECT_EQ(f.dropsTagged(2), 41);
    EXPECT_EQ(f.bubblesTagged(3), 41);
    EXPECT_EQ(f.game.audio().countEffect("spa_glitter.mp3"), 3u);
    EXPECT_EQ(b->towel->getOpacity(), 150);
    f.expectToolsHome();

    // The end: "level_open" 1 -> 2 and the panel opens by itself.
    EXPECT_EQ(f.game.key("level_open"), 2);
    EXPECT_TRUE(f.game.log().contains("ferrow level_open=2"));
    EXPECT_TRUE(setting_Bath_view->open);

    // Loop sounds: one bubble loop per soap stroke that foamed, one shower loop per pick, one towel
    // loop per towel stroke.
    EXPECT_EQ(f.game.audio().countEffect("Bubble_playing.mp3"), 2u);
    EXPECT_EQ(f.game.audio().countEffect("shower_playing.mp3"), 2u);
    EXPECT_EQ(f.game.audio().countEffect("towel_playing.mp3"), 3u);
    for (const auto& call : f.game.audio().calls())
        if (call.op == "playEffect") {
            // A sound loops exactly when its file name contains "_playing"; one-shot sounds must
            // not loop.
            EXPECT_EQ(call.loop, call.file.find("_playing") != std::string::npos) << call.file;
        }

    // Every touch end logged with its running counter.
    auto lines = f.game.log().withPrefix("image_foam_[");
    // Two soap, two shower and three towel strokes make seven touch ends.
    ASSERT_EQ(lines.size(), 7u);
    // The number in brackets counts touch ends from 1; it is not the index of a bubble. Searching
    // backwards from position 0 and finding 0 means that the line starts with this text.
    for (size_t i = 0; i < lines.size(); ++i)
        EXPECT_EQ(lines[i].rfind("image_foam_[" + std::to_string(i + 1) + "]->setPosition(Vec2(", 0), 0u);

    // Stage 100 is final: no tool reacts any more.
    auto done = f.tags();
    size_t effects = f.game.audio().effectsPlayed().size();
    for (eng::Sprite* tool : {b->soap, b->shower, b->towel}) f.stroke(tool, 1, 41);
    EXPECT_EQ(b->stage, 100);
    EXPECT_EQ(f.tags(), done);
    EXPECT_EQ(f.game.audio().effectsPlayed().size(), effects);
    EXPECT_EQ(f.game.key("level_open"), 2);
}

// Each tool's hint pulse keeps the tool's own shape, and when its stage ends the tool rests at
// exactly its own scale again, wherever the pulse had got to. The strokes reach the end of the bath
// on every frame, the small phones' too, where the tools keep their unscaled reach above the finger.
TEST(Bath, FinishedToolsReturnToTheirOwnScale) {
    for (eng::Size frame : {eng::Size{1024, 768}, eng::Size{1136, 640}, eng::Size{960, 640},
                            eng::Size{568, 320}, eng::Size{480, 320}}) {
        SCOPED_TRACE(static_cast<int>(frame.width));
        GameHarness game(looptest::storeAtLevel(1, frame));
        looptest::show(game, Bath::createScene());
        Bath* bath = game.screen<Bath>();
        for (eng::Sprite* tool : {bath->soap, bath->shower, bath->towel}) {
            game.advance(0.25);  // so the stage ends part-way into a pulse
            looptest::bathStroke(game, bath, tool, 1, 41);
            EXPECT_EQ(tool->getNumberOfRunningActions(), 0u) << "the pulse ended with the stage";
            EXPECT_FLOAT_EQ(tool->getScaleX(), bath->sx);
            EXPECT_FLOAT_EQ(tool->getScaleY(), bath->sy);
        }
        EXPECT_EQ(bath->stage, 100);
    }
}

TEST(Bath, OnlyTheCurrentStagesToolCanBePicked) {
    BathFixture f;
    Bath* b = f.bath;
    for (eng::Sprite* tool : {b->shower, b->towel}) {
        eng::Vec2 p = centreOf(tool);
        f.game.down(p.x, p.y);
        f.game.move(400, 300);
        // Still 0 with the finger down and moving: a tool from a later stage is never taken in
        // hand.
        EXPECT_EQ(b->tool_in_hand, 0);
        f.game.up(400, 300);
    }
    f.expectToolsHome();
    EXPECT_EQ(f.game.audio().countEffect("Tap.mp3"), 0u);
    EXPECT_EQ(f.game.audio().countEffect("shower_playing.mp3"), 0u);
    EXPECT_EQ(f.bubblesTagged(1), 41);
    // The shower attempt was touch end 1 and the towel attempt touch end 2, hence the index 2.
    EXPECT_EQ(f.game.log().count("image_foam_[2]->setPosition(Vec2(400.000000,300.000000));"), 1u)
        << "a touch end logs also when no tool is held";

    // Rubbing the same bubble again counts it once.
    f.stroke(b->soap, 5, 5);
    int once = b->wet_counter;
    EXPECT_GE(once, 1);
    f.stroke(b->soap, 5, 5);
    EXPECT_EQ(b->wet_counter, once);
    // The second pick taps too, although it foams nothing new.
    EXPECT_EQ(f.game.audio().countEffect("Tap.mp3"), 2u);
}

TEST(Bath, ShowerLoopsWhileHeldEvenWithoutABubbleHit) {
    BathFixture f;
    Bath* b = f.bath;
    f.stroke(b->soap, 1, 41);
    ASSERT_EQ(b->stage, 2);
    eng::Vec2 p = centreOf(b->shower);
    f.game.down(p.x, p.y);
    f.game.move(900, 100);
    // The point (900, 100) is away from the bubbles, so none is rinsed and the counter stays at
    // its full 41.
    EXPECT_EQ(b->wet_counter, 41);
    EXPECT_TRUE(f.game.audio().loopingEffects().count(b->shower_sound));
    // Holding the shower still for a second does not end the loop; lifting the finger does.
    f.game.advance(1.0);
    EXPECT_TRUE(f.game.audio().loopingEffects().count(b->shower_sound));
    f.game.up(900, 100);
    f.expectToolsHome();
}

TEST(Bath, RinsedBubbleStaysGoneWhenAFoamPulseArrivesLate) {
    BathFixture f;
    Bath* b = f.bath;
    // Foam everything, then rinse the first bubbles at once, while the last ones still grow and
    // their pulse call-backs (which go to the latest changed bubble) are pending.
    f.stroke(b->soap, 1, 41);
    // No time may pass between the two strokes, or the late pulse call-backs would already have
    // run before the rinse.
    f.stroke(b->shower, 1, 6);
    f.game.advance(2.0);
    // Without at least one rinsed bubble the loop below would prove nothing about them.
    ASSERT_GT(f.bubblesTagged(3), 0);
    for (int i = 1; i <= 41; ++i) {
        bool rinsed = b->image_foam_[i]->getTag() == 3;
        // Checks both directions: a rinsed bubble is at exactly zero, and one that is still foamed
        // is not.
        EXPECT_EQ(b->image_foam_[i]->getScaleX() == 0.0f, rinsed) << i;
    }
}

// The stored level at entry, whether the player opens the panel before playing, and the stored
// level expected at the end.
struct ReplayCase {
    int levelOpen;
    bool panelOpenedFirst;
    int after;
};

class BathReplayTest : public ::testing::TestWithParam<ReplayCase> {};

TEST_P(BathReplayTest, CompletionUnlocksOnlyFromTheHighestOpenLevelAndLeavesAnOpenPanelOpen) {
    const ReplayCase& c = GetParam();
    BathFixture f(c.levelOpen);
    Setting_Playarea* panel = setting_Bath_view;
    ASSERT_EQ(panel, f.bath->setting_panel);
    if (c.panelOpenedFirst) {
        looptest::tapNode(f.game, panel->buttons[1]);
        f.game.advance(1.5);
    }
    size_t taps = f.game.audio().countEffect("Tap.mp3");
    f.playToTheEnd();
    EXPECT_EQ(f.bath->stage, 100);
    EXPECT_TRUE(panel->open);
    EXPECT_EQ(f.game.key("level_open"), c.after);
    EXPECT_EQ(f.game.log().withPrefix("ferrow level_open=").size(), c.after != c.levelOpen ? 1u : 0u);
    // Three tool picks tap; a closed panel opened by the end taps once more.
    EXPECT_EQ(f.game.audio().countEffect("Tap.mp3"), taps + 3 + (c.panelOpenedFirst ? 0 : 1));
    eng::SettingsStore reread(f.game.savedFolder());
    EXPECT_EQ(reread.getInt("level_open"), c.after) << "flushed";
}

// A store without "level_open" (0) plays with level 1 open, so its bath unlocks level 2.
INSTANTIATE_TEST_SUITE_P(Levels, BathReplayTest,
                         ::testing::Values(ReplayCase{1, false, 2}, ReplayCase{1, true, 2},
                                           ReplayCase{2, false, 2}, ReplayCase{5, true, 5},
                                           ReplayCase{7, false, 7}, ReplayCase{0, false, 2}));

}  // namespace
