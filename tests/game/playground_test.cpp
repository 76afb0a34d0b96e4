/*
 * Drives the playground screen with made-up touches and clock steps, then reads the screen's
 * fields, pictures, sounds and log. The field stage orders the play: 1 waits for the ball, 2 for
 * the truck, and 3 to 7 for rings 1 to 5. A shared fixture shows the screen, works out the
 * window's scale and offers the finger moves. Timing matters as much as touch: stacking a ring
 * switches input off for half a second, bursts come late and the bubble returns later still. The
 * clock steps are therefore chosen to fall just before or just after such moments.
 */
#include <gtest/gtest.h>

#include <string>

#include "activities/Level_5_PlayGround_view.h"
#include "app/GameState.h"
#include "game/loop_support.h"
#include "screens/Setting_Playarea.h"

using looptest::centreOf;
using test::GameHarness;
using Playground = Level_5_PlayGround_view;

namespace {

// A playground entered from a store in which "level_open" is `levelOpen`.
struct PlaygroundFixture {
    // The harness must be built from the store before the scene is created, and the screen pointer
    // can be fetched once the scene is shown. The tests rely on that order and start with a live
    // screen at stage 1.
    explicit PlaygroundFixture(int levelOpen = 5, eng::Size frame = {1024, 768})
        : game(options(levelOpen, frame)) {
        looptest::show(game, Playground::createScene());
        pg = game.screen<Playground>();
        // The scale comes from the director's window and not from the frame passed in, because the
        // two can differ: a 960 x 640 frame gives a 480 x 320 window.
        eng::Size win = game.director().getWinSize();
        sx = win.width / 1024;
        sy = win.height / 768;
    }
    // Static because it runs in the initialiser list, before the fixture has a game or a screen to
    // look at.
    static GameHarness::Options options(int levelOpen, eng::Size frame) {
        return looptest::storeAtLevel(levelOpen, frame);
    }

    // Rings are numbered 1 to 5 and the number is used as the array index unchanged, so the tests
    // never ask for ring 0.
    eng::Sprite* ring(int k) const { return pg->image_toy_piramid_ring_[k]; }
    // ringHome is in 1024 x 768 design units, so each axis gets its own factor here before it can
    // be compared with a sprite's position.
    eng::Vec2 home(int k) const { return {Playground::ringHome(k).x * sx, Playground::ringHome(k).y * sy}; }
    // Bursts are counted by their sound, so the count rises when a burst goes off and not when it
    // is scheduled.
    size_t bursts() { return game.audio().countEffect("spa_glitter.mp3"); }

    // Picks ring k at its centre and moves it onto the pole, keeping the finger down.
    void carryToPole(int k) {
        // The centre has to be read before the touch, since a picked ring jumps to the finger.
        eng::Vec2 p = centreOf(ring(k));
        game.down(p.x, p.y);
        eng::Vec2 pole = pg->pole_marker->getPosition();
        // Reaching the pole is what stacks the ring. On return the input pause is already running,
        // and a finger lifted now would not be delivered.
        game.move(pole.x, pole.y);
    }
    // Stacks ring k and lets the input pause pass before lifting the finger.
    void stack(int k) {
        carryToPole(k);
        // 0.6 s outlasts the half-second pause, so the lift that follows reaches the screen.
        game.advance(0.6);
        eng::Vec2 pole = pg->pole_marker->getPosition();
        game.up(pole.x, pole.y);
    }
    // Ball and truck tapped, each burst and the bubble's return waited for.
    void playToys() {
        // Needs stage 1 and leaves stage 3. The 2.5 s waits cover the ball's bounce (home by 1.7
        // s) and burst (2 s), and the truck's drive and burst (both done by 2.1 s).
        looptest::tapNode(game, pg->image_toy_ball);
        game.advance(2.5);
        looptest::tapNode(game, pg->image_toy_truck);
        game.advance(2.5);
    }

    GameHarness game;
    // Borrowed from the running scene, not owned: it is good only while the playground is the
    // screen shown.
    Playground* pg = nullptr;
    float sx = 1, sy = 1;
};

// Moves by and back again land where they started, give or take float rounding.
void expectNear(eng::Vec2 a, eng::Vec2 b) {
    EXPECT_NEAR(a.x, b.x, 0.01f);
    EXPECT_NEAR(a.y, b.y, 0.01f);
}

// The container's spot is written out per frame because it is no scaled design point: y goes from
// 60 to -87, which no positive factor could do.
struct FrameCase {
    eng::Size frame;
    eng::Vec2 container;
};

class PlaygroundBuildTest : public ::testing::TestWithParam<FrameCase> {};

// Checks the set-up before a single touch, once per frame size, and then lets the clock run to see
// the bubble grow. Positions and scales are given in design units and multiplied by the window's
// factors.
TEST_P(PlaygroundBuildTest, HalfSizeBabyToysAndHiddenHitBoxesStandWhereTheyBelong) {
    PlaygroundFixture f(5, GetParam().frame);
    Playground* pg = f.pg;
    // The mean of both axes is used for the bubble, which therefore keeps its proportions, while
    // the toys are stretched by sx and sy separately.
    const float sx = f.sx, sy = f.sy, m = (sx + sy) / 2;
    EXPECT_EQ(pg->stage, 1);
    EXPECT_EQ(pg->ring_in_hand, 0);
    EXPECT_EQ(pg->log_counter, 1);
    EXPECT_EQ(pg->burst_count, 0);

    // The figure: a faint half-size container at z 5; the body at z 0, the face parts over it.
    eng::LayerColor* c = pg->character;
    // Stops the test here on null, as the lines below dereference the container.
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->getParent(), pg);
    EXPECT_EQ(c->getLocalZOrder(), 5);
    EXPECT_EQ(c->getContentSize(), eng::Size(1024, 768));
    EXPECT_EQ(c->getColor(), (eng::Color3B{123, 132, 125}));
    EXPECT_EQ(c->getOpacity(), 12);
    // The half size is the same for both frames. The window's factors are applied to the parts
    // inside, so a part ends up at 0.5 times sx by 0.5 times sy.
    EXPECT_EQ(c->getScaleX(), 0.5f);
    EXPECT_EQ(c->getScaleY(), 0.5f);
    EXPECT_EQ(c->getPosition(), GetParam().container);
    struct Part {
        const char* picture;
        eng::Vec2 design;
        int z;
    };
    // Row i is checked against child i, so the order of this table is part of the expectation:
    // body first, lips last.
    const Part parts[] = {
        {"Care_View_Body.png", {537, 235}, 0},
        {"Care_View_Eye-White-Part.png", {534, 478}, 100},
        {"Care_View_Left-Eye-ball.png", {468, 475}, 100},
        {"Care_View_Right-Eye-ball.png", {595, 478}, 100},
        {"Care_View_Face.png", {532, 511}, 100},
        {"Care_View_Eye-Lash.png", {533, 495}, 100},
        {"Care_View_Hair.png", {536, 601}, 100},
        {"Care_View_Lips Happy.png", {525, 384}, 100},
    };
    const auto& kids = c->getChildren();
    // Has to stop the test on a mismatch, because the loop below indexes eight children without
    // looking at the size again.
    ASSERT_EQ(kids.size(), 8u);
    for (size_t i = 0; i < 8; ++i) {
        // The cast is unchecked and relies on the container holding nothing but sprites.
        auto* s = static_cast<eng::Sprite*>(kids[i]);
        EXPECT_EQ(s->getPictureName(), parts[i].picture);
        EXPECT_EQ(s->getPosition(), eng::Vec2(parts[i].design.x * sx, parts[i].design.y * sy)) << i;
        EXPECT_EQ(s->getLocalZOrder(), parts[i].z) << i;
        EXPECT_FLOAT_EQ(s->getScaleX(), sx);
        EXPECT_FLOAT_EQ(s->getScaleY(), sy);
    }
    EXPECT_EQ(pg->body, kids[0]);
    EXPECT_EQ(pg->lips, kids[7]);
    EXPECT_EQ(pg->dress->getParent(), pg) << "the dress is in the scene, not in the half-size container";
    EXPECT_EQ(pg->dress->getLocalZOrder(), 5);
    EXPECT_EQ(pg->dress->getPictureName(), "Dressup_Dress 1_Use.png");
    EXPECT_EQ(pg->dress->getPosition(), eng::Vec2(506.011108f * sx, 377.013428f * sy));
    // Being outside the container, the dress does not inherit the 0.5 and carries its own factor
    // of 0.6.
    EXPECT_FLOAT_EQ(pg->dress->getScaleX(), 0.6f * sx);
    EXPECT_FLOAT_EQ(pg->dress->getScaleY(), 0.6f * sy);

    // Toys.
    struct Toy {
        eng::Sprite* sprite;
        const char* picture;
        eng::Vec2 design;
        int z;
    };
    // Ball and truck at z 2000 are drawn over the pyramid and the rings at 1000.
    const Toy toys[] = {
        {pg->image_toy_ball, "PlayGround_view_Ball.png", {235.456192f, 264.197388f}, 2000},
        {pg->image_toy_truck, "PlayGround_view_Truck_Toy.png", {771.574219f, 289.156311f}, 2000},
        {pg->image_toy_piramid, "PlayGround_view_piramid_0.png", {508.007843f, 227.258163f}, 1000},
    };
    for (const Toy& t : toys) {
        SCOPED_TRACE(t.picture);
        EXPECT_EQ(t.sprite->getParent(), pg);
        EXPECT_EQ(t.sprite->getPictureName(), t.picture);
        EXPECT_EQ(t.sprite->getPosition(), eng::Vec2(t.design.x * sx, t.design.y * sy));
        EXPECT_EQ(t.sprite->getLocalZOrder(), t.z);
        EXPECT_FLOAT_EQ(t.sprite->getScaleX(), sx);
        EXPECT_FLOAT_EQ(t.sprite->getScaleY(), sy);
    }
    for (int k = 1; k <= 5; ++k) {
        eng::Sprite* r = f.ring(k);
        EXPECT_EQ(r->getPictureName(), "PlayGround_view_Ring-" + std::to_string(k) + "_Ground.png");
        EXPECT_EQ(r->getPosition(), f.home(k)) << k;
        // Tag 1 marks a ring still to be stacked. It turns to 100 on the pole, which later tests
        // use to tell the two apart.
        EXPECT_EQ(r->getTag(), 1);
        EXPECT_EQ(r->getLocalZOrder(), 1000);
        EXPECT_TRUE(r->isVisible());
        EXPECT_EQ(r->getNumberOfRunningActions(), 0u) << "no ring is hinted at set-up";
    }
    // One home is pinned as a literal, since the loop above takes its expected positions from
    // ringHome itself and would agree with whatever that returned. The value is unscaled and so
    // holds for both frames.
    EXPECT_EQ(Playground::ringHome(5), eng::Vec2(258.418396f, 390.988831f));

    // These two sprites are never seen. Their boxes decide whether a ring has reached the pole, so
    // position and scale matter although the picture does not.
    for (eng::Sprite* box : {pg->hit_probe, pg->pole_marker}) {
        EXPECT_EQ(box->getPictureName(), "Care_View_Snot.png");
        EXPECT_FALSE(box->isVisible());
        EXPECT_EQ(box->getLocalZOrder(), 1000);
    }
    // The probe is parked far beyond the window, where it cannot overlap the marker near x = 510.
    // Carrying a ring brings it to the finger.
    EXPECT_EQ(pg->hit_probe->getPosition(), eng::Vec2(927000 * sx, 426 * sy));
    EXPECT_FLOAT_EQ(pg->hit_probe->getScaleX(), 3 * sx);
    EXPECT_FLOAT_EQ(pg->hit_probe->getScaleY(), 3 * sy);
    EXPECT_EQ(pg->pole_marker->getPosition(), eng::Vec2(510.004517f * sx, 246.226944f * sy));
    EXPECT_FLOAT_EQ(pg->pole_marker->getScaleX(), sx);

    // The bubble grows from its bottom-left corner once a second has passed.
    eng::Sprite* bubble = pg->thinking_ball;
    EXPECT_EQ(bubble->getPictureName(), "PlayGround_view_Thinking-Ball.png");
    EXPECT_EQ(bubble->getAnchorPoint(), eng::Vec2(0, 0));
    EXPECT_EQ(bubble->getLocalZOrder(), 1000);
    EXPECT_EQ(bubble->getPosition(), eng::Vec2(565.912537f * sx, 546.732605f * sy));
    // The bubble hides by a scale of zero and not by its visible flag, which is why the tests read
    // its scale.
    EXPECT_EQ(bubble->getScaleX(), 0.0f);
    // 0.95 s stops just short of the one-second wait. The next step ends at 1.55 s, by which time
    // the growth is over.
    f.game.advance(0.95);
    EXPECT_EQ(bubble->getScaleX(), 0.0f);
    f.game.advance(0.6);
    EXPECT_FLOAT_EQ(bubble->getScaleX(), m);
    EXPECT_FLOAT_EQ(bubble->getScaleY(), m);
}

INSTANTIATE_TEST_SUITE_P(Playground, PlaygroundBuildTest,
                         ::testing::Values(FrameCase{{1024, 768}, {-20, 60}},
                                           FrameCase{{1136, 640}, {-125, -87}}),
                         [](const ::testing::TestParamInfo<FrameCase>& info) {
                             // The width is cut to an integer because gtest allows only letters,
                             // digits and underscores in these names, and a float would print as
                             // 1136.000000. Two cases of equal width would clash.
                             return "W" + std::to_string(static_cast<int>(info.param.frame.width));
                         });

// Plays the level from first tap to unlocked store. Bursts add up as ball 1, truck 2, then one per
// ring, which makes seven.
TEST(Playground, BallThenTruckThenFiveRingsInOrderEarnSevenBurstsAndUnlockLevelSix) {
    PlaygroundFixture f;
    Playground* pg = f.pg;
    eng::Sprite* bubble = pg->thinking_ball;
    // Lets the bubble grow first, so that the zero scale seen after the tap is a real change.
    f.game.advance(1.6);

    // The ball bounces by itself; its burst comes after 2 s at where the ball was tapped.
    eng::Vec2 ballHome = pg->image_toy_ball->getPosition();
    looptest::tapNode(f.game, pg->image_toy_ball);
    // The stage moves on with the tap itself, long before the bounce or burst ends. The next toy
    // can thus be used at once.
    EXPECT_EQ(pg->stage, 2);
    EXPECT_EQ(bubble->getScaleX(), 0.0f);
    EXPECT_EQ(bubble->getPictureName(), "PlayGround_view_Thinking-truck.png");
    // Near the top of the bounce. The wide tolerance of 5 allows for a clock step that does not
    // hit the peak exactly.
    f.game.advance(0.8);
    EXPECT_NEAR(pg->image_toy_ball->getPositionY(), ballHome.y + 100, 5.0f);
    EXPECT_EQ(pg->image_toy_ball->getPositionX(), ballHome.x);
    f.game.advance(0.9);
    expectNear(pg->image_toy_ball->getPosition(), ballHome);
    EXPECT_EQ(f.bursts(), 0u);
    // Brings the time since the tap to 0.8 + 0.9 + 0.3 = 2.0 s, when the burst is due.
    f.game.advance(0.3);
    EXPECT_EQ(f.bursts(), 1u);
    EXPECT_EQ(pg->current_burst->getPosition(), ballHome);
    EXPECT_EQ(bubble->getScaleX(), 0.0f);
    f.game.advance(1.6);  // 3.6 s after the tap
    EXPECT_FLOAT_EQ(bubble->getScaleX(), 1.0f);

    // The truck drives off and back; the bubble shrinks already showing the pyramid.
    eng::Vec2 truckHome = pg->image_toy_truck->getPosition();
    looptest::tapNode(f.game, pg->image_toy_truck);
    EXPECT_EQ(pg->stage, 3);
    EXPECT_EQ(bubble->getPictureName(), "PlayGround_view_Thinking-piramid.png");
    // Unlike after the ball, where the scale was zero at once, the bubble is still large here and
    // shrinks over the following second.
    EXPECT_GT(bubble->getScaleX(), 0.5f);
    f.game.advance(1.0);
    EXPECT_NEAR(pg->image_toy_truck->getPositionX(), truckHome.x - 100, 5.0f);
    EXPECT_NEAR(pg->image_toy_truck->getPositionY(), truckHome.y - 100, 5.0f);
    EXPECT_EQ(bubble->getScaleX(), 0.0f);
    f.game.advance(1.1);
    expectNear(pg->image_toy_truck->getPosition(), truckHome);
    EXPECT_EQ(f.bursts(), 2u);
    EXPECT_EQ(pg->current_burst->getPosition(), truckHome);
    // The bubble is still gone at this point and full 0.7 s later, so its return after the truck
    // starts later than the 3 s wait after the ball.
    f.game.advance(1.25);  // 3.4 s after the tap
    EXPECT_EQ(bubble->getScaleX(), 0.0f);
    f.game.advance(0.7);
    EXPECT_FLOAT_EQ(bubble->getScaleX(), 1.0f);
    EXPECT_EQ(f.ring(1)->getNumberOfRunningActions(), 0u) << "ring 1 carries no hint";

    for (int k = 1; k <= 5; ++k) {
        SCOPED_TRACE(k);
        f.carryToPole(k);
        // Checked with the finger still down: the move did the stacking, not the lift.
        EXPECT_FALSE(f.ring(k)->isVisible());
        EXPECT_EQ(f.ring(k)->getTag(), 100);
        EXPECT_EQ(pg->image_toy_piramid->getPictureName(),
                  "PlayGround_view_piramid_" + std::to_string(k) + ".png");
        // Ring k moves the stage from k + 2 to k + 3, so ring 1 takes it from 3 to 4. The fifth is
        // the exception, as the stage stays at 7 and does not reach 8.
        EXPECT_EQ(pg->stage, k < 5 ? k + 3 : 7);
        EXPECT_FALSE(f.game.director().events().isEnabled());
        // The ring's own burst waits for the end of the input pause. For ring 1 the count is 2
        // here, from ball and truck, and 3 after 0.55 s.
        EXPECT_EQ(f.bursts(), 1u + k);
        f.game.advance(0.55);
        EXPECT_TRUE(f.game.director().events().isEnabled());
        EXPECT_EQ(f.bursts(), 2u + k);
        EXPECT_EQ(pg->current_burst->getPosition(), pg->image_toy_piramid->getPosition());
        // There is no ring 6 to hint, hence the guard.
        if (k < 5) {
            // The next ring pulses down to 0.7 of its size in 0.5 s, and on and on.
            eng::Sprite* next = f.ring(k + 1);
            EXPECT_EQ(next->getOpacity(), 255);
            EXPECT_GT(next->getNumberOfRunningActions(), 0u);
            EXPECT_LT(next->getScaleX(), 0.8f);
        }
        // Lifted far from the pole on purpose: a stacked ring is not sent home. The value 100 in
        // ring_in_hand then means that no ring is carried.
        f.game.up(100, 100);
        EXPECT_EQ(pg->ring_in_hand, 100);
        EXPECT_EQ(f.game.key("level_open"), k < 5 ? 5 : 6);
    }
    EXPECT_TRUE(setting_playground->open);
    EXPECT_TRUE(f.game.log().contains("ferrow level_open=6"));
    f.game.advance(0.6);
    EXPECT_EQ(bubble->getScaleX(), 0.0f) << "the bubble shrinks away after the fifth ring";
    EXPECT_EQ(f.game.audio().countEffect("Tap.mp3"), 1u) << "only the panel opening taps";

    // Nothing reacts any more.
    size_t played = f.game.audio().effectsPlayed().size();
    looptest::tapNode(f.game, pg->image_toy_ball);
    looptest::tapNode(f.game, pg->image_toy_truck);
    for (int k = 1; k <= 5; ++k) {
        eng::Vec2 p = centreOf(f.ring(k));
        f.game.drag(p.x, p.y, pg->pole_marker->getPositionX(), pg->pole_marker->getPositionY());
    }
    f.game.advance(3.0);
    EXPECT_EQ(pg->stage, 7);
    EXPECT_EQ(f.game.audio().effectsPlayed().size(), played);
    EXPECT_EQ(pg->burst_count, 7);
    EXPECT_EQ(bubble->getScaleX(), 0.0f);
    // One write to the store in the whole run, even with toys touched again afterwards.
    EXPECT_EQ(f.game.log().withPrefix("ferrow level_open=").size(), 1u);
}

TEST(Playground, ToysOutOfTurnChangeNothing) {
    PlaygroundFixture f;
    Playground* pg = f.pg;
    // Packs stage, pyramid picture and the tag and position of the five rings into one string, so
    // a single comparison covers them and a failure prints both states.
    auto snapshot = [&] {
        std::string s = std::to_string(pg->stage) + "/" + pg->image_toy_piramid->getPictureName();
        for (int k = 1; k <= 5; ++k) {
            eng::Vec2 p = f.ring(k)->getPosition();
            s += "/" + std::to_string(f.ring(k)->getTag()) + "@" + std::to_string(p.x) + "," +
                 std::to_string(p.y);
        }
        return s;
    };
    // The touch lands 5 and 3 off the centre. A picked ring would jump to that very point, so a
    // different position proves that it was left alone; a touch on the exact centre could not
    // tell. The drag then ends on the pole, where a ring picked by mistake would stack.
    auto dragRingToPole = [&](int k) {
        eng::Vec2 p = centreOf(f.ring(k));
        f.game.down(p.x + 5, p.y + 3);
        EXPECT_NE(f.ring(k)->getPosition(), eng::Vec2(p.x + 5, p.y + 3)) << "ring " << k << " was picked";
        f.game.move(pg->pole_marker->getPositionX(), pg->pole_marker->getPositionY());
        f.game.up(pg->pole_marker->getPositionX(), pg->pole_marker->getPositionY());
    };

    // Before the ball: the truck and every ring stay put.
    std::string start = snapshot();
    looptest::tapNode(f.game, pg->image_toy_truck);
    for (int k = 1; k <= 5; ++k) dragRingToPole(k);
    f.game.advance(2.5);
    EXPECT_EQ(snapshot(), start);
    EXPECT_EQ(pg->image_toy_truck->getNumberOfRunningActions(), 0u);
    EXPECT_EQ(f.bursts(), 0u);

    // The ball is a tap, not a drag: it bounces by itself and never follows the finger.
    eng::Vec2 ballHome = pg->image_toy_ball->getPosition();
    eng::Vec2 p = centreOf(pg->image_toy_ball);
    f.game.drag(p.x, p.y, 800, 600);
    f.game.advance(2.5);
    expectNear(pg->image_toy_ball->getPosition(), ballHome);
    EXPECT_EQ(pg->stage, 2);
    // Still one burst after the waits: a second bounce would have brought another one 2 s after
    // its tap.
    EXPECT_EQ(f.bursts(), 1u);
    // The ball after its stage, and the rings before theirs.
    looptest::tapNode(f.game, pg->image_toy_ball);
    for (int k = 1; k <= 5; ++k) dragRingToPole(k);
    f.game.advance(2.5);
    EXPECT_EQ(pg->image_toy_ball->getNumberOfRunningActions(), 0u);
    EXPECT_EQ(pg->stage, 2);
    EXPECT_EQ(f.bursts(), 1u);

    looptest::tapNode(f.game, pg->image_toy_truck);
    f.game.advance(2.5);
    // The loop below assumes that stage and ring differ by two, so it must not start from another
    // stage.
    ASSERT_EQ(pg->stage, 3);
    // At each ring stage only that stage's ring can be picked.
    for (int stage = 3; stage <= 7; ++stage) {
        SCOPED_TRACE(stage);
        std::string before = snapshot();
        // Stacked rings have tag 100 and are skipped. At stage 5, rings 1 and 2 are on the pole, 3
        // is the right one, and 4 and 5 are tried in vain.
        for (int k = 1; k <= 5; ++k)
            if (k != stage - 2 && f.ring(k)->getTag() == 1) dragRingToPole(k);
        EXPECT_EQ(snapshot(), before);
        // Stacking the right ring is what takes the loop to its next stage.
        f.stack(stage - 2);
    }
    EXPECT_EQ(f.game.key("level_open"), 6);
}

TEST(Playground, RingReleasedAwayGoesHomeAndEveryTouchEndIsLogged) {
    PlaygroundFixture f;
    Playground* pg = f.pg;
    // An empty tap still writes a log line and uses up number 1.
    f.game.tap(900, 100);  // nothing there
    f.playToys();
    ASSERT_EQ(pg->stage, 3);

    // Picked off-centre, the ring jumps under the finger and follows it.
    eng::Vec2 c = centreOf(f.ring(1));
    f.game.down(c.x + 10, c.y + 5);
    // Holds the stage at which the ring was picked, not the ring's number: ring 1 gives 3.
    EXPECT_EQ(pg->ring_in_hand, 3);
    EXPECT_EQ(f.ring(1)->getPosition(), eng::Vec2(c.x + 10, c.y + 5));
    f.game.move(800, 600);
    EXPECT_EQ(f.ring(1)->getPosition(), eng::Vec2(800, 600));
    EXPECT_EQ(pg->hit_probe->getPosition(), eng::Vec2(800, 600));
    // Halves and quarters are exact in binary, so the logged text can be compared digit for digit.
    f.game.up(800.5f, 600.25f);
    EXPECT_EQ(f.ring(1)->getPosition(), f.home(1));
    EXPECT_EQ(f.ring(1)->getTag(), 1);
    EXPECT_EQ(pg->ring_in_hand, 100);
    EXPECT_EQ(pg->stage, 3);
    EXPECT_EQ(pg->image_toy_piramid->getPictureName(), "PlayGround_view_piramid_0.png");

    // Beside the pole, the probe's edge just misses the marker (probe 90 x 120, marker 30 x 40).
    eng::Vec2 pole = pg->pole_marker->getPosition();
    f.game.down(c.x, c.y);
    // Half widths of 45 and 15 meet at a distance of 60. At 60.5 a gap of 0.5 is left; at 59.5
    // below, the boxes overlap by 0.5.
    f.game.move(pole.x + 60.5f, pole.y);
    f.game.up(pole.x + 60.5f, pole.y);
    EXPECT_EQ(f.ring(1)->getTag(), 1);
    EXPECT_EQ(f.ring(1)->getPosition(), f.home(1));
    // Overlapping by a hair is enough.
    f.game.down(c.x, c.y);
    f.game.move(pole.x + 59.5f, pole.y);
    EXPECT_EQ(f.ring(1)->getTag(), 100);
    // Without this wait the lift would fall into the input pause and the sixth log line would be
    // missing.
    f.game.advance(0.6);
    f.game.up(pole.x + 59.5f, pole.y);

    const char* expected[] = {
        "image_toy_piramid_ring_[1]->setPosition(Vec2(900.000000,100.000000));",
        "image_toy_piramid_ring_[4]->setPosition(Vec2(800.500000,600.250000));",
    };
    auto lines = f.game.log().withPrefix("image_toy_piramid_ring_[");
    ASSERT_EQ(lines.size(), 6u) << "one per delivered touch end, carried or not";
    EXPECT_EQ(lines[0], expected[0]);
    EXPECT_EQ(lines[3], expected[1]);
    // rfind with position 0 can match only at the start, which makes it a starts-with test.
    for (size_t i = 0; i < lines.size(); ++i)
        EXPECT_EQ(lines[i].rfind("image_toy_piramid_ring_[" + std::to_string(i + 1) + "]", 0), 0u);
    // Starts at 1 and goes up with each line, so it is 7 after six.
    EXPECT_EQ(pg->log_counter, 7);
}

TEST(Playground, StackedRingIgnoresLaterMovesAndInputReturnsAfterHalfASecond) {
    PlaygroundFixture f;
    Playground* pg = f.pg;
    f.playToys();
    f.carryToPole(1);
    eng::Vec2 pole = pg->pole_marker->getPosition();
    // Where the finger stacked the ring, as the touch delivered it.
    eng::Vec2 at = f.ring(1)->getPosition();
    ASSERT_EQ(f.ring(1)->getTag(), 100);
    ASSERT_EQ(pg->stage, 4);

    // Input is off: the moves and the back key are dropped.
    f.game.move(700, 500);
    f.game.back();
    EXPECT_EQ(f.game.screenClass(), "Level_5_PlayGround_view");
    // The probe did not follow the dropped move, so it still stands where the ring was stacked.
    EXPECT_EQ(pg->hit_probe->getPosition(), at);
    f.game.advance(0.5);
    ASSERT_TRUE(f.game.director().events().isEnabled());

    // The finger is still down: its moves arrive again, but the stacked ring stays on the pole.
    f.game.move(700, 500);
    EXPECT_EQ(f.ring(1)->getPosition(), at);
    EXPECT_EQ(pg->hit_probe->getPosition(), at);
    // The carry lasts until the finger lifts, even though the stage has already gone on to 4.
    EXPECT_EQ(pg->ring_in_hand, 3);
    f.game.up(700, 500);
    EXPECT_EQ(pg->ring_in_hand, 100);
    EXPECT_FALSE(f.ring(1)->isVisible());
    EXPECT_EQ(f.bursts(), 3u);
    EXPECT_EQ(pg->burst_count, 3);

    // A finger lifted while input is off ends the carry all the same: the next ring picks normally.
    f.carryToPole(2);
    f.game.up(pole.x, pole.y);
    f.game.advance(0.6);
    EXPECT_EQ(pg->stage, 5);
    eng::Vec2 c = centreOf(f.ring(3));
    f.game.down(c.x, c.y);
    EXPECT_EQ(pg->ring_in_hand, 5);
    f.game.move(800, 600);
    EXPECT_EQ(f.ring(3)->getPosition(), eng::Vec2(800, 600));
    // Both rings were stacked by the same move to the pole, so ring 2 rests at the point recorded
    // for ring 1.
    EXPECT_EQ(f.ring(2)->getPosition(), at) << "the stacked ring stays hidden on the pole";
    f.game.up(800, 600);
    EXPECT_EQ(f.ring(3)->getPosition(), f.home(3));
}

TEST(Playground, BubbleKeepsItsLatestWishWhenTheChildIsQuick) {
    PlaygroundFixture f;
    Playground* pg = f.pg;
    eng::Sprite* bubble = pg->thinking_ball;

    // The ball tapped before the bubble has grown: the bubble waits 3 s from the tap, not 1 s from the
    // start, so it never shows the truck early.
    f.game.advance(0.5);
    looptest::tapNode(f.game, pg->image_toy_ball);
    f.game.advance(2.9);
    EXPECT_EQ(bubble->getScaleX(), 0.0f);
    f.game.advance(0.7);
    EXPECT_FLOAT_EQ(bubble->getScaleX(), 1.0f);

    // The five rings stacked before the pyramid bubble returns: it stays gone.
    looptest::tapNode(f.game, pg->image_toy_truck);
    // Five stacks of 0.6 s take 3 s, which is long enough for the truck's burst and still ahead of
    // the bubble's return.
    for (int k = 1; k <= 5; ++k) f.stack(k);
    ASSERT_EQ(pg->burst_count, 7);
    // Runs to 7 s after the truck was tapped, far past the time when the pyramid bubble would have
    // come back.
    f.game.advance(4.0);
    EXPECT_EQ(bubble->getScaleX(), 0.0f);
    EXPECT_EQ(f.game.key("level_open"), 6);
}

TEST(Playground, EachBurstGoesOffAtItsOwnToyWhenTheNextTaskStartsBeforeItIsDue) {
    PlaygroundFixture f;
    Playground* pg = f.pg;
    const eng::Vec2 ball = pg->image_toy_ball->getPosition();
    const eng::Vec2 truck = pg->image_toy_truck->getPosition();
    const eng::Vec2 pyramid = pg->image_toy_piramid->getPosition();

    // Ball at 0 s, truck at 1 s, ring 1 at 1.5 s: the bursts are due at 2.0, 2.0 and 3.0 s.
    looptest::tapNode(f.game, pg->image_toy_ball);
    f.game.advance(1.0);
    looptest::tapNode(f.game, pg->image_toy_truck);
    f.game.advance(0.45);
    f.carryToPole(1);
    ASSERT_EQ(pg->stage, 4);
    // burst_x has already been overwritten while the ball's and the truck's bursts are pending, so
    // each of those must have kept its own place.
    EXPECT_EQ(pg->burst_x, pyramid.x) << "the latest task's toy, as soon as it is scheduled";
    f.game.advance(2.0);

    std::vector<eng::Vec2> at;
    // The screen's children hold toys and bursts alike; the cast picks out the particle systems.
    // Their order shows which went off first, and the ring's overtakes the truck's.
    for (eng::Node* kid : pg->getChildren())
        if (dynamic_cast<eng::ParticleSystem*>(kid)) at.push_back(kid->getPosition());
    EXPECT_EQ(at, (std::vector<eng::Vec2>{ball, pyramid, truck}));
    EXPECT_EQ(pg->burst_count, 3);
}

}  // namespace
