/*
 * Steps a headless engine frame by frame, sixty frames to the second, and checks how actions and
 * timers advance. The tests put a sprite or layer in the fixture's scene, start actions or timers
 * on it, run a chosen number of frames and compare its state or a call count. An action's first
 * step only starts its clock, so n frames give n - 1 sixtieths of progress, whereas a one-shot
 * timer counts in full from the frame after the one that scheduled it.
 */
#include <cmath>

#include "TestSupport.h"

using namespace eng;
using enginetest::EngineTest;

namespace {

class ActionsTest : public EngineTest {
protected:
    // The scene holds the sprite. Tests that set no position rely on it starting at (0, 0).
    Sprite* sprite() {
        Sprite* s = Sprite::create("b.png");
        scene()->addChild(s);
        return s;
    }
    // Frames until `done` holds; -1 when it never does within `limit` frames.
    template <class F>
    int framesUntil(F done, int limit = 1000) {
        // The count includes the frame in which `done` first holds; it is not asked before the
        // first frame.
        for (int i = 1; i <= limit; ++i) {
            frames(1);
            if (done()) return i;
        }
        return -1;
    }
};

TEST_F(ActionsTest, SequenceSplitsTimeExactly) {
    Sprite* s = sprite();
    bool finished = false;
    s->runAction(Sequence::create({MoveBy::create(0.5f, {50, 0}), MoveBy::create(0.7f, {0, 70}),
                                   CallFunc::create([&] { finished = true; })}));
    int n = framesUntil([&] { return finished; });
    // 1.2 s at 60 frames a second is 72 frames; the first step starts the clock.
    EXPECT_GE(n, 72);
    EXPECT_LE(n, 73);
    // Each move must end on its full offset, even though the first one ends inside a sequence that
    // runs straight on into the second.
    EXPECT_EQ(s->getPosition(), Vec2(50, 70));
}

TEST_F(ActionsTest, MoveScaleRotateFadeEndExactly) {
    Sprite* s = sprite();
    s->setPosition(10, 10);
    s->setRotation(350);
    s->setOpacity(0);
    s->runAction(Spawn::create({MoveTo::create(0.5f, {100, 200}), ScaleTo::create(0.5f, 2, 3),
                                RotateTo::create(0.5f, 10), FadeIn::create(0.5f)}));
    // 14 steps after the clock starts, 0.23 of 0.5 s: the rotation is near 359, where the long way
    // round would already be below 350.
    frames(15);
    // Rotate-to takes the short way round: from 350 through 360, not back through 180.
    EXPECT_GT(s->getRotation(), 350);
    frames(30);
    EXPECT_EQ(s->getPosition(), Vec2(100, 200));
    EXPECT_FLOAT_EQ(s->getScaleX(), 2);
    EXPECT_FLOAT_EQ(s->getScaleY(), 3);
    // The short way may end at 370 rather than 10, so whole turns are taken off first.
    EXPECT_NEAR(std::fmod(s->getRotation(), 360.0f), 10, 1e-3);
    EXPECT_EQ(s->getOpacity(), 255);
    EXPECT_EQ(s->getNumberOfRunningActions(), 0u);
}

TEST_F(ActionsTest, JumpRisesByTheParabolaAndLandsInPlace) {
    Sprite* s = sprite();
    s->setPosition(100, 100);
    s->runAction(JumpBy::create(1.0f, {0, 0}, 10, 3));
    frames(1);  // starts the clock
    frames(10);  // t = 1/6: halfway through the first of three jumps, the top
    EXPECT_NEAR(s->getPositionY(), 110, 0.05);
    // 61 frames so far, so 60 steps: exactly the one second the jumps last.
    frames(50);
    EXPECT_EQ(s->getPosition(), Vec2(100, 100));
}

TEST_F(ActionsTest, EaseBackOutOvershootsAndSettles) {
    EXPECT_FLOAT_EQ(EaseBackOut::curve(0), 0);
    EXPECT_FLOAT_EQ(EaseBackOut::curve(1), 1);
    float peak = 0;
    for (int i = 0; i <= 100; ++i) peak = std::max(peak, EaseBackOut::curve(i / 100.0f));
    // The curve peaks at about 1.1, so a move of -100 swings out to about -110 before it settles.
    EXPECT_GT(peak, 1.09f);
    EXPECT_LT(peak, 1.11f);
    Sprite* s = sprite();
    s->runAction(EaseBackOut::create(MoveBy::create(0.5f, {0, -100})));
    frames(40);
    EXPECT_FLOAT_EQ(s->getPositionY(), -100);
}

TEST_F(ActionsTest, RepeatForeverKeepsItsRhythmAndStopAllStopsInPlace) {
    Sprite* s = sprite();
    s->runAction(RepeatForever::create(Sequence::create({ScaleTo::create(0.5f, 0.5f), ScaleTo::create(0.5f, 1)})));
    frames(1 + 60 * 10);  // ten whole rounds
    // The scale changes by 0.5 / 30 = 0.017 a frame, so the tolerance allows a drift of about one
    // frame after ten rounds.
    EXPECT_NEAR(s->getScaleX(), 1, 0.02);
    // A quarter of a second into the shrinking half: the scale is about 0.75.
    frames(15);
    float mid = s->getScaleX();
    EXPECT_LT(mid, 0.9f);
    s->stopAllActions();
    frames(30);
    EXPECT_FLOAT_EQ(s->getScaleX(), mid);
}

TEST_F(ActionsTest, RepeatAndInstantActionsInSequence) {
    Sprite* s = sprite();
    int calls = 0;
    s->runAction(Sequence::create({Hide::create(), Repeat::create(MoveBy::create(0.1f, {1, 0}), 3),
                                   Place::create({500, 5}), CallFunc::create([&] { ++calls; }), Show::create()}));
    // Hide has run, but the three moves take 0.3 s, so Show is still to come.
    frames(2);
    EXPECT_FALSE(s->isVisible());
    frames(30);
    EXPECT_EQ(s->getPosition(), Vec2(500, 5));
    EXPECT_TRUE(s->isVisible());
    EXPECT_EQ(calls, 1);
}

TEST_F(ActionsTest, FrameAnimationShowsEachPictureAndKeepsTheLast) {
    Sprite* s = sprite();
    s->runAction(Animate::create(Animation::create({"a.png", "b.png", "a.png", "big.png"}, 0.1f)));
    frames(1);
    EXPECT_EQ(s->getPictureName(), "a.png");
    // Eight frames make 7/60 = 0.117 s, just past the 0.1 s each picture is shown.
    frames(7);
    EXPECT_EQ(s->getPictureName(), "b.png");
    frames(60);
    EXPECT_EQ(s->getPictureName(), "big.png");
    EXPECT_EQ(s->getContentSize(), Size(300, 200));
}

TEST_F(ActionsTest, ActionsAndTimersWaitWhileTheNodeIsNotRunning) {
    Sprite* s = Sprite::create("b.png");
    // Without a parent nothing else is sure to keep the sprite alive over the coming frames; the
    // reference is given back once the scene holds it.
    s->retain();
    s->runAction(MoveBy::create(0.5f, {100, 0}));
    int fired = 0;
    s->scheduleOnce([&](float) { ++fired; }, 0.5f);
    // Twice the length of the move and the timer, so either would have finished had it been
    // running.
    frames(60);
    EXPECT_EQ(s->getPositionX(), 0);
    EXPECT_EQ(fired, 0);
    scene()->addChild(s);
    s->release();
    frames(40);
    EXPECT_EQ(s->getPositionX(), 100);
    EXPECT_EQ(fired, 1);
}

TEST_F(ActionsTest, TwoPendingOneShotsOfTheSameCallbackBothRun) {
    Sprite* s = sprite();
    int calls = 0;
    auto fn = [&](float) { ++calls; };
    s->scheduleOnce(fn, 1.0f);
    s->scheduleOnce(fn, 1.0f);
    s->scheduleOnce(fn, 0.5f);
    // The 0.5 s timer is due on frame 30 and the two of 1 s on frame 60, so the count goes 0, 1, 3
    // and then stays.
    frames(29);
    EXPECT_EQ(calls, 0);
    frames(1);
    EXPECT_EQ(calls, 1);
    frames(30);
    EXPECT_EQ(calls, 3);
    frames(60);
    EXPECT_EQ(calls, 3);
}

TEST_F(ActionsTest, OneShotsCountFromTheFrameAfterTheOneThatScheduledThem) {
    // 0.5 s at 60 frames a second fires on the 30th frame after the scheduling frame, wherever
    // it was scheduled from.
    enum From { FromSetUp, FromTouch, FromKey, FromAction, FromTimer, FromPerFrame };
    for (From from : {FromSetUp, FromTouch, FromKey, FromAction, FromTimer, FromPerFrame}) {
        // Every case starts on a new engine, so no listener, timer or frame count carries over.
        // The fixture's own TearDown then ends the last one.
        TearDown();
        SetUp();
        Layer* l = Layer::create();
        scene()->addChild(l);
        uint64_t scheduledIn = 0, firedIn = 0;
        auto arm = [&] {
            scheduledIn = director().frameCount();
            l->scheduleOnce([&](float) { firedIn = director().frameCount(); }, 0.5f);
        };
        auto* t = TouchListener::create();
        t->onTouchBegan = [&](Touch*, Event*) {
            if (from == FromTouch) arm();
            return true;
        };
        director().events().addTouchListener(t, l);
        auto* k = KeyListener::create();
        k->onKeyReleased = [&](KeyCode, Event*) {
            if (from == FromKey) arm();
        };
        director().events().addKeyListener(k, l);
        // Running frames first keeps the scheduling frame from being number 0, which the check
        // below takes to mean that nothing was scheduled.
        frames(3);
        switch (from) {
            case FromSetUp: arm(); break;
            case FromTouch: tap(10, 10); break;
            case FromKey: key(KeyCode::Back); break;
            case FromAction: l->runAction(Sequence::create({DelayTime::create(0.1f), CallFunc::create(arm)})); break;
            case FromTimer: l->scheduleOnce([&](float) { arm(); }, 0.1f); break;
            case FromPerFrame:
                // The timer removes itself on its first call; otherwise it would arm again every
                // frame and move scheduledIn along.
                l->schedule([&](float) {
                    arm();
                    l->unschedule("arm");
                }, "arm");
                break;
        }
        // Enough for the slowest cases, which wait 0.1 s before they arm and then 30 frames more.
        frames(60);
        ASSERT_NE(scheduledIn, 0u) << from;
        EXPECT_EQ(firedIn - scheduledIn, 30u) << "scheduled from case " << from;
    }
}

TEST_F(ActionsTest, PerFrameTimersOnNodesAndPlainObjects) {
    Sprite* s = sprite();
    int nodeCalls = 0, plainCalls = 0;
    s->schedule([&](float) {
        // The timer is removed from inside its own callback, and must not be called again in the
        // seven frames left.
        if (++nodeCalls == 3) s->unschedule("tick");
    }, "tick");
    int owner = 0;
    // The address of a local int is the owner here, and the same address later removes the timer.
    director().scheduler().scheduleEveryFrame(&owner, nullptr, [&](float) { ++plainCalls; }, "plain");
    frames(10);
    EXPECT_EQ(nodeCalls, 3);
    EXPECT_EQ(plainCalls, 10);
    director().scheduler().unscheduleAll(&owner);
    frames(5);
    EXPECT_EQ(plainCalls, 10);
}

TEST_F(ActionsTest, DestroyedNodesTakeTheirActionsAndTimersWithThem) {
    Sprite* s = sprite();
    int fired = 0;
    s->scheduleOnce([&](float) { ++fired; }, 0.2f);
    s->runAction(RepeatForever::create(RotateBy::create(1, 360)));
    // The sprite must not be used after this. Its timer would be due on frame 12, well within the
    // 30 that follow.
    s->removeFromParent();
    frames(30);
    EXPECT_EQ(fired, 0);
    EXPECT_EQ(director().actions().size(), 0u);
    EXPECT_EQ(director().scheduler().size(), 0u);
}

}  // namespace

namespace {

TEST_F(ActionsTest, OverlappingMovesByAddUp) {
    Sprite* s = sprite();
    s->runAction(MoveBy::create(1.0f, {100, 0}));
    frames(31);  // halfway
    // Starts at 50 with the first move half done. Both must add their own changes: 50 + 50 - 100 =
    // 0. Writing positions counted from its own start would leave the second at -50.
    s->runAction(EaseBackOut::create(MoveBy::create(1.0f, {-100, 0})));
    frames(120);
    EXPECT_NEAR(s->getPositionX(), 0, 1e-3);
}

}  // namespace
