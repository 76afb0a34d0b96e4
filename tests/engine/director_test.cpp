/*
 * Checks how one scene replaces another and what the change does to timers, actions, input and
 * sounds, along with the stopped loop, view conversion, random numbers, host calls and the log.
 * The scene tests build screens with make(), pass a scene, a transition or a building function to
 * replaceScene(), and then advance time with frames(). Input goes in through tap(), key() or the
 * director's queue, and listeners count what arrives in the Screen they belong to. The fixture
 * owns those screens, because the listeners write to them through raw pointers.
 */
#include "TestSupport.h"

using namespace eng;
using enginetest::EngineTest;

namespace {

class DirectorTest : public EngineTest {
protected:
    // A scene whose layer counts touches and back keys, and may ask for another scene.
    struct Screen {
        RefPtr<Scene> keep;  // screens are made ahead of the frame that uses them
        Scene* scene;
        Layer* layer;
        int touches = 0;
        int keys = 0;
    };
    // Builds a scene without running it. Both listeners are tied to the screen's layer, and the
    // touch listener claims each touch it is given, so the counters show which screen heard the
    // input.
    Screen* make(const std::string& name) {
        auto s = std::make_unique<Screen>();
        s->scene = Scene::create();
        s->keep = s->scene;
        s->scene->setName(name);
        s->layer = Layer::create();
        s->scene->addChild(s->layer);
        // Taken before s is moved into m_screens below. Moving the unique_ptr leaves the Screen
        // where it is, so the listeners can keep this pointer, and callers can too when the vector
        // grows.
        Screen* raw = s.get();
        auto* t = TouchListener::create();
        t->onTouchBegan = [raw](Touch*, Event*) {
            ++raw->touches;
            return true;
        };
        director().events().addTouchListener(t, s->layer);
        auto* k = KeyListener::create();
        k->onKeyReleased = [raw](KeyCode, Event*) { ++raw->keys; };
        director().events().addKeyListener(k, s->layer);
        m_screens.push_back(std::move(s));
        return raw;
    }
    void TearDown() override {
        // Drops the references to the scenes before the base class tears down, rather than when
        // the fixture's members are destroyed.
        m_screens.clear();
        EngineTest::TearDown();
    }
    std::vector<std::unique_ptr<Screen>> m_screens;
};

// The wipe lasts 1 s, or 60 frames. The checks in the middle come after about 40 of them, and 30
// more take it past its end.
TEST_F(DirectorTest, TransitionKeepsTheOutgoingSceneRunningAndBlocksInput) {
    Screen* a = make("a");
    Screen* b = make("b");
    director().replaceScene(a->scene);
    frames(1);
    ASSERT_EQ(director().getRunningScene(), a->scene);

    int outgoingTimer = 0, outgoingTicks = 0;
    Sprite* outgoing = Sprite::create("b.png");
    a->layer->addChild(outgoing);
    outgoing->runAction(MoveBy::create(0.5f, {100, 0}));
    // Due after 30 frames, well within the stretch of the wipe that is run before the check. A
    // count of 0 thus means it was cancelled, not that its time had not come.
    a->layer->scheduleOnce([&](float) { ++outgoingTimer; }, 0.5f);
    a->layer->schedule([&](float) { ++outgoingTicks; }, "tick");
    director().replaceScene(Transition::radialWipe(1.0f, b->scene));
    frames(1);
    EXPECT_TRUE(director().isInTransition());
    EXPECT_TRUE(b->scene->isRunning()) << "the incoming scene starts with the transition";
    EXPECT_TRUE(a->scene->isRunning());
    // Input during the wipe is dropped, not kept for later: after the wipe a single tap brings b's
    // count to exactly 1.
    tap(10, 10);
    key(KeyCode::Back);
    frames(40);
    EXPECT_EQ(outgoingTimer, 0) << "leaving a scene cancels its one-shots";
    EXPECT_GE(outgoingTicks, 40) << "its per-frame callbacks run on while it fades";
    EXPECT_FLOAT_EQ(outgoing->getPositionX(), 100) << "and so do its actions";
    EXPECT_EQ(a->touches + b->touches + a->keys + b->keys, 0) << "no input during a transition";
    // The draw list clips the outgoing scene to what the wipe has not swept yet.
    const auto& groups = director().drawList().groups;
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_EQ(groups[1].kind, DrawGroup::Kind::RadialClip);
    EXPECT_GT(groups[1].progress, 0.5f);
    frames(30);
    EXPECT_FALSE(director().isInTransition());
    EXPECT_EQ(director().getRunningScene(), b->scene);
    EXPECT_FALSE(a->scene->isRunning());
    tap(10, 10);
    EXPECT_EQ(b->touches, 1);
}

// A fade of 0.3 s takes 18 frames, so after 10 the cover is near its darkest. It is the last quad
// in the list, hence on top, and has picture -1, meaning a plain colour. The 20 frames that follow
// outlast the fade.
TEST_F(DirectorTest, FadeGoesThroughBlack) {
    Screen* a = make("a");
    director().replaceScene(Transition::fade(0.3f, a->scene));
    frames(10);  // halfway
    const auto& quads = director().drawList().quads;
    ASSERT_FALSE(quads.empty());
    EXPECT_EQ(quads.back().picture, -1);
    EXPECT_GT(quads.back().color.a, 200);
    frames(20);
    EXPECT_EQ(director().getRunningScene(), a->scene);
}

// A new request replaces the one still waiting, whether it comes from plain code or from a second
// handler of the same key.
TEST_F(DirectorTest, LastRequestWinsAlsoWithinOneInputEvent) {
    Screen* a = make("a");
    Screen* b = make("b");
    Screen* c = make("c");
    director().replaceScene(a->scene);
    director().replaceScene(b->scene);
    frames(1);
    EXPECT_EQ(director().getRunningScene(), b->scene) << "outside input the last request wins";

    // Two handlers of one back key, a popup's and its screen's: the screen's, made later, stands,
    // and the popup's scene is never built.
    Layer* popup = Layer::create();
    // The high z puts the popup above the screen's own layer, so its key handler runs first and
    // the screen's handler makes the later request.
    b->layer->addChild(popup, 100);
    int built = 0;
    auto* top = KeyListener::create();
    top->onKeyReleased = [&](KeyCode, Event*) {
        // Passing a function puts off building the scene until the request is carried out. This
        // request is replaced before that, so built stays 0.
        director().replaceScene([&]() -> Scene* {
            ++built;
            return c->scene;
        });
    };
    director().events().addKeyListener(top, popup);
    auto* below = KeyListener::create();
    below->onKeyReleased = [&](KeyCode, Event*) { director().replaceScene(Transition::fade(0.3f, a->scene)); };
    director().events().addKeyListener(below, b->layer);
    key(KeyCode::Back);
    EXPECT_TRUE(director().isInTransition());
    frames(20);
    EXPECT_EQ(director().getRunningScene(), a->scene);
    EXPECT_EQ(built, 0);
}

// Once a scene change is under way, neither pending timers, further input nor callbacks of the old
// scene may start another. The count in built shows how many changes got as far as making a scene.
TEST_F(DirectorTest, ASceneBeingLeftTakesNobodyAnywhere) {
    Screen* a = make("a");
    director().replaceScene(a->scene);
    frames(1);
    int built = 0, staleTimer = 0, lateTouches = 0;
    auto makeB = [&]() -> Scene* {
        ++built;
        return make("b")->scene;
    };
    // A button that leads somewhere after 0.5 s, then the back key within that time.
    a->layer->scheduleOnce([&](float) {
        ++staleTimer;
        director().replaceScene(Transition::radialWipe(0.3f, makeB));
    }, 0.5f);
    // Ten frames are about 0.17 s, so the one-shot due at 0.5 s is still pending when the back key
    // arrives.
    frames(10);
    auto* k = KeyListener::create();
    k->onKeyReleased = [&](KeyCode, Event*) { director().replaceScene(Transition::fade(0.3f, makeB)); };
    director().events().addKeyListener(k, a->layer);
    // Two releases and a touch in one frame: only the first release is handled.
    director().queueKey(KeyCode::Back, false);
    director().queueKey(KeyCode::Back, false);
    // The queue takes frame pixels, so the design point is converted first.
    director().queueTouchDown(director().getView()->designToFrame({10, 10}));
    frames(1);
    EXPECT_EQ(built, 1);
    EXPECT_EQ(a->keys, 1);
    EXPECT_EQ(a->touches, 0) << "no more input reaches a scene being left";
    EXPECT_TRUE(a->scene->isBeingLeft());

    // Its per-frame callback still runs through the fade, but can no longer ask for a scene.
    a->layer->schedule([&](float) {
        ++lateTouches;
        director().replaceScene(makeB);
    }, "late");
    // One second covers both the 0.3 s fade and the moment the one-shot would have been due.
    frames(60);
    EXPECT_EQ(staleTimer, 0) << "the pending one-shot was cancelled";
    EXPECT_EQ(built, 1);
    EXPECT_GT(lateTouches, 0);
    EXPECT_FALSE(director().isInTransition());
    EXPECT_NE(director().getRunningScene(), a->scene);
}

// When the building function returns null, the change is dropped with a log line. The asking scene
// must not stay marked as being left, or it would hear no more input.
TEST_F(DirectorTest, ASceneThatFailsToBuildLeavesTheAskerRunning) {
    Screen* a = make("a");
    director().replaceScene(a->scene);
    frames(1);
    auto* k = KeyListener::create();
    k->onKeyReleased = [&](KeyCode, Event*) { director().replaceScene([]() -> Scene* { return nullptr; }); };
    director().events().addKeyListener(k, a->layer);
    key(KeyCode::Back);
    EXPECT_EQ(director().getRunningScene(), a->scene);
    EXPECT_FALSE(a->scene->isBeingLeft()) << "it still hears";
    tap(10, 10);
    EXPECT_EQ(a->touches, 1);
    EXPECT_TRUE(engine().log().contains("scene change dropped: the new scene could not be set up"));
}

TEST_F(DirectorTest, LoopingEffectsEndWithTheSceneThatStartedThem) {
    Screen* a = make("a");
    Screen* b = make("b");
    director().replaceScene(a->scene);
    frames(1);
    director().audio().playMusic("music.mp3", true);
    unsigned loop = 0, once = 0, stopped = 0;
    auto* t = TouchListener::create();
    t->onTouchBegan = [&](Touch*, Event*) {
        loop = director().audio().playEffect("shower.mp3", true);
        stopped = director().audio().playEffect("towel.mp3", true);
        // The effect stopped here must not be stopped again when the scene ends, or the count of
        // stops at the end would be 3 instead of 2.
        director().audio().stopEffect(stopped);
        once = director().audio().playEffect("tap.mp3", false);
        director().replaceScene(Transition::fade(0.3f, b->scene));
        return true;
    };
    director().events().addTouchListener(t, a->layer);
    tap(10, 10);
    EXPECT_TRUE(engine().audio().loopingEffects().count(loop)) << "it plays on while the scene fades";
    // Half a second outlasts the 0.3 s fade, so the old scene is gone and its loop with it.
    frames(30);
    EXPECT_FALSE(engine().audio().loopingEffects().count(loop));
    EXPECT_TRUE(engine().audio().musicPlaying()) << "only the music outlives a scene";
    size_t stops = 0;
    for (const auto& c : engine().audio().calls())
        if (c.op == "stopEffect") {
            ++stops;
            EXPECT_NE(c.id, once);
        }
    EXPECT_EQ(stops, 2u) << "the one stopped by hand, then the loop, once each";
}

// The callback that would turn input back on belongs to the replaced scene and is cancelled with
// it. The scene change itself must therefore enable input, or the new screen would stay deaf.
TEST_F(DirectorTest, ACompletedSceneChangeTurnsInputBackOn) {
    for (bool withTransition : {false, true}) {
        Screen* a = make("a");
        Screen* b = make("b");
        director().replaceScene(a->scene);
        frames(1);
        // The screen switches input off and schedules it back on, but is replaced first.
        director().events().setEnabled(false);
        a->layer->scheduleOnce([&](float) { director().events().setEnabled(true); }, 5.0f);
        if (withTransition) {
            director().replaceScene(Transition::fade(0.3f, b->scene));
        } else {
            director().replaceScene(b->scene);
        }
        frames(30);
        EXPECT_TRUE(director().events().isEnabled());
        tap(10, 10);
        EXPECT_EQ(b->touches, 1) << (withTransition ? "fade" : "instant");
    }
}

// The sprite moves 60 points in a second, one point a frame. Stopped frames add nothing, and the
// zero dt after the restart keeps the pause from being made up in one jump.
TEST_F(DirectorTest, StoppedLoopRunsNothingAndRestartsWithZeroDt) {
    Sprite* s = Sprite::create("b.png");
    scene()->addChild(s);
    s->runAction(MoveBy::create(1.0f, {60, 0}));
    frames(31);
    float x = s->getPositionX();
    director().stopAnimation();
    frames(100);
    EXPECT_FLOAT_EQ(s->getPositionX(), x);
    director().startAnimation();
    frames(1);
    EXPECT_FLOAT_EQ(s->getPositionX(), x) << "the first frame after a restart has dt 0";
    frames(1);
    EXPECT_NEAR(s->getPositionX(), x + 1, 1e-3);
}

// Frame pixels count y down from the top, design points count it up from the bottom. In the last
// case the bars leave the picture between rows 250 and 750, so pixel (500, 500) becomes (500 / 2,
// (750 - 500) / 2) = (250, 125).
TEST_F(DirectorTest, ViewConvertsTouchesForEachPolicy) {
    struct Case {
        Size frame, design;
        FitPolicy policy;
        Vec2 pixel;   // top-left origin
        Vec2 design_; // expected window point
    } cases[] = {
        {{1024, 768}, {1024, 768}, FitPolicy::ExactFit, {0, 768}, {0, 0}},
        {{2048, 768}, {1024, 768}, FitPolicy::ExactFit, {1024, 384}, {512, 384}},
        // 1136 x 640 onto 568 x 320 show-all: scale 2, no bars.
        {{1136, 640}, {568, 320}, FitPolicy::ShowAll, {1136, 0}, {568, 320}},
        // 1000 x 1000 onto 500 x 250 show-all: scale 2, bars of 250 px above and below.
        {{1000, 1000}, {500, 250}, FitPolicy::ShowAll, {0, 750}, {0, 0}},
        {{1000, 1000}, {500, 250}, FitPolicy::ShowAll, {500, 500}, {250, 125}},
    };
    for (const auto& c : cases) {
        View v("t", c.frame);
        v.setDesignResolution(c.design, c.policy);
        Vec2 p = v.frameToDesign(c.pixel);
        EXPECT_NEAR(p.x, c.design_.x, 1e-3);
        EXPECT_NEAR(p.y, c.design_.y, 1e-3);
        Vec2 back = v.designToFrame(p);
        EXPECT_NEAR(back.x, c.pixel.x, 1e-3);
        EXPECT_NEAR(back.y, c.pixel.y, 1e-3);
    }
}

// Equal seeds must agree at each step. For the other seed one difference in ten is enough, since
// single values could match by chance.
TEST_F(DirectorTest, RandomSourceIsSeeded) {
    Random a(42), b(42), c(43);
    bool differs = false;
    for (int i = 0; i < 10; ++i) {
        uint32_t x = a.next();
        EXPECT_EQ(x, b.next());
        differs |= x != c.next();
    }
    EXPECT_TRUE(differs);
}

TEST_F(DirectorTest, HostCallsAndMissingMethods) {
    engine().host().setMissing({"gone"});
    EXPECT_TRUE(callHostStatic("org/x/App", "here", "()V"));
    EXPECT_FALSE(callHostStatic("org/x/App", "gone", "()V"));
    // The failed call is recorded by the host as well, so both appear here, while only the missing
    // method leaves a log line.
    ASSERT_EQ(engine().host().calls().size(), 2u);
    EXPECT_EQ(engine().host().calls()[0].classPath, "org/x/App");
    EXPECT_EQ(engine().host().calls()[0].signature, "()V");
    ASSERT_EQ(engine().log().lines().size(), 1u);
    EXPECT_NE(engine().log().lines()[0].find("gone"), std::string::npos);
}

TEST_F(DirectorTest, LogAndAssertionLog) {
    eng::log("x= %f  y = %f", 1.5, 2.0);
    // A failed assertion logs and lets the code go on. TestBody is the function googletest puts a
    // test's code in, so finding it shows that the line names the place of the failure.
    ENG_ASSERT(1 == 2, "copyUtf8Word must return >0");
    ASSERT_EQ(engine().log().lines().size(), 2u);
    EXPECT_EQ(engine().log().lines()[0], "x= 1.500000  y = 2.000000");
    EXPECT_NE(engine().log().lines()[1].find("copyUtf8Word must return >0"), std::string::npos);
    EXPECT_NE(engine().log().lines()[1].find("TestBody"), std::string::npos);
}

}  // namespace
