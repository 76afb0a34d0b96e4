/*
 * Drives the level screen inside a simulated game and checks which of its seven tiles open, how
 * the rate lock and popup guard tile 4, and where each way out leads. LevelFixture seeds the
 * stored keys, shows the screen and silences the sound record; tests that need another window size
 * take its options and build the game themselves. Taps go to node centres, and results are read
 * back from positions, the log, sounds, host calls and the director. A stored "chack_lock_level"
 * of 2 lifts the lock, but only when a per-frame check has seen it, so tests run a frame before
 * relying on it.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "activities/Level_1_Bath_view.h"
#include "app/GameState.h"
#include "game/loop_support.h"
#include "screens/HelloWorld.h"
#include "screens/Level_Screen.h"
#include "screens/Rate_Us_Popup_screen.h"

using looptest::tapNode;
using test::GameHarness;

namespace {

// A level screen entered from a store holding `keys` (a second launch: "temp" is 1).
struct LevelFixture {
    explicit LevelFixture(std::map<std::string, int> keys) : game(options(std::move(keys))) {
        looptest::show(game, Level_Screen::createScene());
        screen = game.screen<Level_Screen>();
        // Only sounds are forgotten here. Host calls and log lines from launch and set-up remain,
        // and tests count on them, such as the single "showFullAd".
        game.audio().clear();
    }
    // Static because it runs while `game` is still being constructed, and because tests with their
    // own window size call it without a fixture.
    static GameHarness::Options options(std::map<std::string, int> keys) {
        GameHarness::Options o;
        o.keys = std::move(keys);
        // This assignment overwrites a caller's "temp", whereas the emplace below adds its 0 only
        // when the key is absent: a caller's "chack_lock_level" of 2 stays 2.
        o.keys["temp"] = 1;
        // Without a stored 2 the rate lock is on. (A missing key would be completed at launch,
        // as an older build's first launch cut short leaves it.)
        o.keys.emplace("chack_lock_level", 0);
        return o;
    }
    // Finds popups among the screen's direct children. A closed popup is only moved away and stays
    // a child, so the size counts the popups opened so far, not those in view.
    std::vector<Rate_Us_Popup_screen*> popups() const {
        std::vector<Rate_Us_Popup_screen*> found;
        for (eng::Node* kid : screen->getChildren())
            if (auto* p = dynamic_cast<Rate_Us_Popup_screen*>(kid)) found.push_back(p);
        return found;
    }
    // The five nodes that closing moves away. Cancel puts them at (2000, 2000) and Rate at (3000,
    // 3000), so their position tells which button closed the popup.
    std::vector<eng::Node*> popupElements(Rate_Us_Popup_screen* p) const {
        return {p->backdrop_menu, p->board, p->title, p->rate_button, p->cancel_button};
    }

    GameHarness game;
    // Not owned: it points into the scene the constructor showed.
    Level_Screen* screen = nullptr;
};

// The parameter is the stored "level_open", with 0 standing for a store that lacks the key.
class LevelOpenTest : public ::testing::TestWithParam<int> {};

// A store without "level_open" (a first launch cut short) still opens tile 1.
TEST_P(LevelOpenTest, TilesUpToLevelOpenAreOpenAndOnlyTheyReact) {
    const int stored = GetParam();
    // A parameter of 0 gives max(1, 0) = 1 with no key stored, 1 gives the same tile with the key
    // present, and 7 opens the whole row.
    const int open = std::max(1, stored);
    std::map<std::string, int> keys{{"chack_lock_level", 2}};
    if (stored) keys["level_open"] = stored;
    LevelFixture f(keys);
    EXPECT_EQ(f.game.host().methods(), std::vector<std::string>{"showFullAd"});
    EXPECT_TRUE(f.game.log().contains("Android full screen called"));
    // Tiles are numbered from 1, like their pictures and chosen_level, so index 0 is not used here
    // and `activities` below starts with an empty entry.
    for (int n = 1; n <= 7; ++n) {
        EXPECT_EQ(f.screen->level[n]->getOpacity(), n <= open ? 255 : 150) << n;
        EXPECT_EQ(f.screen->level[n]->getLocalZOrder(), 100);
        EXPECT_EQ(f.screen->level[n]->getPictureName(), "LevelScreen_Level-" + std::to_string(n) + ".png");
        EXPECT_EQ(f.game.log().count("Corvane no of lelvel open " + std::to_string(n)), n <= open ? 1u : 0u);
    }
    f.game.frames(1);

    // Dimmed tiles do nothing.
    for (int n = 7; n > open; --n) {
        tapNode(f.game, f.screen->level[n]);
        EXPECT_FALSE(f.game.director().isInTransition()) << n;
    }
    EXPECT_EQ(f.game.audio().calls().size(), 0u);
    EXPECT_TRUE(f.popups().empty());

    // Each open tile: a burst without praise, then a 1.0 s radial wipe into its activity.
    static const char* const activities[] = {"",
                                             "Level_1_Bath_view",
                                             "Level_2_Care_view",
                                             "Level_3_Dressup_View",
                                             "Level_4_Eatting_View",
                                             "Level_5_PlayGround_view",
                                             "Level_6_Cleaning_view",
                                             "Level_7_Dressup_Sleeping_view"};
    for (int n = 1; n <= open; ++n) {
        SCOPED_TRACE(n);
        // A tap on an open tile leaves the screen, so each one needs a game of its own.
        LevelFixture g(keys);
        g.game.frames(1);
        g.game.audio().clear();
        tapNode(g.game, g.screen->level[n]);
        EXPECT_EQ(g.screen->chosen_level, n);
        EXPECT_EQ(g.game.audio().effectsPlayed(), std::vector<std::string>{"spa_glitter.mp3"});
        ASSERT_NE(g.screen->current_burst, nullptr);
        EXPECT_EQ(g.screen->current_burst->getLocalZOrder(), 100);
        EXPECT_EQ(g.screen->current_burst->getPosition().x, g.screen->level[n]->getPosition().x);
        ASSERT_TRUE(g.game.director().isInTransition());
        EXPECT_EQ(g.game.director().currentTransition()->kind(), eng::Transition::Kind::RadialWipe);
        EXPECT_FLOAT_EQ(g.game.director().currentTransition()->duration(), 1.0f);
        // The new screen's class is already reported while the wipe is still running, so there is
        // no need to wait out the 1.0 s.
        EXPECT_EQ(g.game.screenClass(), activities[n]);
    }
}

INSTANTIATE_TEST_SUITE_P(LevelOpen, LevelOpenTest, ::testing::Values(0, 1, 7));

TEST(LevelScreen, TilesHopInPlace) {
    LevelFixture f({{"level_open", 3}, {"chack_lock_level", 2}});
    float top = 0;
    // 180 frames are 3 s of game time. The bounds alone would also pass with tiles standing still,
    // which is why `top` records the largest rise seen.
    for (int i = 0; i < 180; ++i) {
        f.game.frames(1);
        for (int n = 1; n <= 7; ++n) {
            eng::Vec2 spot = Level_Screen::tileSpot(n);
            eng::Vec2 p = f.screen->level[n]->getPosition();
            ASSERT_FLOAT_EQ(p.x, spot.x) << n;
            ASSERT_GE(p.y, spot.y - 0.001f) << n;
            ASSERT_LE(p.y, spot.y + 10.001f) << n;
            top = std::max(top, p.y - spot.y);
        }
    }
    EXPECT_GT(top, 5.0f) << "they do hop";
    EXPECT_EQ(f.screen->home_menu->getLocalZOrder(), 500);
}

TEST(LevelScreen, SeededLockGoesAfterOneFrame) {
    LevelFixture f({{"level_open", 7}, {"chack_lock_level", 2}});
    // The fixture's own frame does not run the lock check yet, so the lock still sits on tile 4
    // here despite the stored 2.
    EXPECT_EQ(f.screen->lock->getPosition(), f.screen->level[4]->getPosition());
    f.game.frames(1);
    EXPECT_EQ(f.screen->lock->getPosition(), eng::Vec2(2000, 2000));
    EXPECT_EQ(get_rateus_item, 2);
    // Six frames have run after set-up by now, yet each log line below is expected once. With the
    // lock on, the next test gets one "4.1" for each of its three frames.
    f.game.frames(5);
    EXPECT_EQ(f.game.log().count("4.1"), 1u) << "the check stops itself";
    EXPECT_EQ(f.game.log().count("5"), 1u);
    tapNode(f.game, f.screen->level[4]);
    EXPECT_TRUE(f.popups().empty());
}

TEST(LevelScreen, WithoutTheStoredLockTile4OpensTheRatePopupAndRateOpensItForGood) {
    LevelFixture f({{"level_open", 7}});
    f.game.frames(3);
    EXPECT_EQ(f.game.log().count("4.1"), 3u) << "once a frame from the first frame on";
    EXPECT_EQ(f.game.log().count("5"), 0u);
    // This global is not part of the fixture and can hold a 2 from an earlier test in the same
    // process, so the check also shows that a new game does not inherit it.
    EXPECT_NE(get_rateus_item, 2);
    eng::Vec2 tile4 = f.screen->level[4]->getPosition();
    // Only x is compared, because the tile's y changes as it hops.
    EXPECT_EQ(f.screen->lock->getPosition().x, tile4.x);

    tapNode(f.game, f.screen->level[4]);
    EXPECT_EQ(f.screen->chosen_level, 4);
    EXPECT_EQ(f.game.audio().effectsPlayed(), std::vector<std::string>{"Tap.mp3"});
    ASSERT_EQ(f.popups().size(), 1u);
    Rate_Us_Popup_screen* popup = f.popups()[0];
    EXPECT_EQ(popup->getLocalZOrder(), 10000);
    EXPECT_FALSE(f.game.director().isInTransition());
    EXPECT_EQ(popup->backdrop_menu->getPosition(), eng::Vec2(512, 384));
    EXPECT_EQ(popup->backdrop->getTag(), 1000);
    EXPECT_EQ(popup->rate_button->getTag(), 2000);
    EXPECT_EQ(popup->cancel_button->getTag(), 3000);

    // The backdrop takes taps that miss the buttons: tile 1 under it does not react.
    f.game.audio().clear();
    tapNode(f.game, f.screen->level[1]);
    EXPECT_FALSE(f.game.director().isInTransition());
    EXPECT_TRUE(f.game.audio().calls().empty());

    // Rate, twice within a second: two host calls, the key stored, level 4 open at once.
    tapNode(f.game, popup->rate_button);
    EXPECT_EQ(f.game.key("chack_lock_level"), 2);
    // A second store opened on the save folder shows that the key reached the disk, not just the
    // running game's memory.
    EXPECT_EQ(eng::SettingsStore(f.game.savedFolder()).getInt("chack_lock_level"), 2);
    EXPECT_EQ(get_rateus_item, 2);
    f.game.advance(0.3);
    tapNode(f.game, popup->rate_button);
    auto methods = f.game.host().methods();
    EXPECT_EQ(std::count(methods.begin(), methods.end(), "rateUs"), 2);
    EXPECT_EQ(f.game.audio().countEffect("Tap.mp3"), 2u);
    EXPECT_EQ(f.screen->lock->getPosition(), eng::Vec2(2000, 2000)) << "the lock check saw the key";
    EXPECT_EQ(f.game.log().count("5"), 1u);
    // 0.3 + 0.7 s makes one second from the first tap but only 0.7 s from the second, so the popup
    // must leave on the first tap's clock.
    f.game.advance(0.7);
    for (eng::Node* e : f.popupElements(popup)) EXPECT_EQ(e->getPosition(), eng::Vec2(3000, 3000));

    // The rated popup is still a child of the screen, so a count of 1 means that this tap added
    // none.
    tapNode(f.game, f.screen->level[4]);
    EXPECT_EQ(f.popups().size(), 1u) << "no second popup once rated";
}

TEST(LevelScreen, RatePopupPlacesOnItsPortraitCanvasButScalesByTheLandscapeScales) {
    // On a 480 x 320 window the popup's canvas maps x by 480 / 768 and y by 320 / 1024, while its
    // pictures scale by fx = 480 / 1024 and fy = 320 / 768.
    GameHarness::Options o = LevelFixture::options({{"level_open", 4}});
    o.frame = {960, 640};
    // The frame size must be in the options before launch, and LevelFixture takes only keys, so
    // its steps are repeated by hand.
    GameHarness game(o);
    looptest::show(game, Level_Screen::createScene());
    auto* screen = game.screen<Level_Screen>();
    ASSERT_NE(screen, nullptr);
    // The 960 x 640 frame gives a window half that size. The expected numbers below are worked out
    // for 480 x 320, so the test stops if this differs.
    ASSERT_EQ(game.director().getWinSize(), eng::Size(480, 320));
    tapNode(game, screen->level[4]);
    Rate_Us_Popup_screen* popup = nullptr;
    for (eng::Node* kid : screen->getChildren())
        if (auto* p = dynamic_cast<Rate_Us_Popup_screen*>(kid)) popup = p;
    ASSERT_NE(popup, nullptr);

    // px = 0.625 and py = 0.3125 take the board from (384, 512) to (240, 160), the middle of the
    // window. The picture scales differ from these: fx = 0.46875 and fy is about 0.4167.
    const float px = 480.0f / 768, py = 320.0f / 1024, fx = 480.0f / 1024, fy = 320.0f / 768;
    const struct {
        eng::Node* node;
        float x, y;
    } spots[] = {{popup->backdrop_menu, 384, 512},
                 {popup->board, 384, 512},
                 {popup->title, 384.998f, 598.857f},
                 {popup->rate_menu, 293.144f, 391.198f},
                 {popup->cancel_menu, 481.836f, 391.198f}};
    for (const auto& s : spots) {
        EXPECT_FLOAT_EQ(s.node->getPositionX(), s.x * px);
        EXPECT_FLOAT_EQ(s.node->getPositionY(), s.y * py);
    }
    for (eng::Node* n : std::initializer_list<eng::Node*>{popup->backdrop, popup->board, popup->title}) {
        EXPECT_FLOAT_EQ(n->getScaleX(), fx);
        EXPECT_FLOAT_EQ(n->getScaleY(), fy);
    }
    EXPECT_FLOAT_EQ(popup->cancel_button->getScaleX(), 0.7f * fx);
    EXPECT_FLOAT_EQ(popup->cancel_button->getScaleY(), 0.7f * fy);
    // The rate button breathes between 0.7 and 0.75 of the scales, forever.
    game.advance(3.3);
    // The scale depends on the moment, so only its range is checked: about 0.328 to 0.352 with
    // this fx, plus a little for rounding.
    EXPECT_GE(popup->rate_button->getScaleX(), 0.7f * fx - 0.001f);
    EXPECT_LE(popup->rate_button->getScaleX(), 0.75f * fx + 0.001f);
    EXPECT_GT(popup->rate_button->getNumberOfRunningActions(), 0u);
}

// On every frame the popup is the 1024 x 768 one scaled: the cancel button keeps its size and its
// place on the board relative to the window, and a tap on its centre cancels.
TEST(LevelScreen, RatePopupButtonsSitOnTheBoardOnEveryFrame) {
    for (eng::Size frame : {eng::Size{568, 320}, eng::Size{480, 320}, eng::Size{1136, 640},
                            eng::Size{960, 640}, eng::Size{1024, 768}}) {
        SCOPED_TRACE(std::to_string(static_cast<int>(frame.width)) + "x" +
                     std::to_string(static_cast<int>(frame.height)));
        GameHarness::Options o = LevelFixture::options({{"level_open", 4}});
        o.frame = frame;
        GameHarness game(o);
        looptest::show(game, Level_Screen::createScene());
        auto* screen = game.screen<Level_Screen>();
        tapNode(game, screen->level[4]);
        Rate_Us_Popup_screen* popup = nullptr;
        for (eng::Node* kid : screen->getChildren())
            if (auto* p = dynamic_cast<Rate_Us_Popup_screen*>(kid)) popup = p;
        ASSERT_NE(popup, nullptr);

        // Expected values come from the window size, not the frame, since the two can differ: 960
        // x 640 gives 480 x 320.
        const eng::Size win = game.director().getWinSize();
        const float fx = win.width / 1024, fy = win.height / 768;
        // Window coordinates make the board and the buttons comparable even where their parents
        // differ.
        const eng::Rect board = looptest::worldBox(popup->board);
        const eng::Rect cancel = looptest::worldBox(popup->cancel_button);
        // The spot is that of cancel_menu in the test above, so the button must be centred on its
        // menu. At 1024 x 768 it is about (642.4, 293.4).
        EXPECT_NEAR(cancel.midX(), 481.836f * win.width / 768, 0.01f);
        EXPECT_NEAR(cancel.midY(), 391.198f * win.height / 1024, 0.01f);
        EXPECT_NEAR(cancel.size.width, popup->cancel_button->getContentSize().width * 0.7f * fx, 0.01f);
        EXPECT_NEAR(cancel.size.height, popup->cancel_button->getContentSize().height * 0.7f * fy, 0.01f);
        for (const eng::Rect& button : {cancel, looptest::worldBox(popup->rate_button)}) {
            EXPECT_GE(button.minX(), board.minX());
            EXPECT_LE(button.maxX(), board.maxX());
            EXPECT_GE(button.minY(), board.minY());
            EXPECT_LE(button.maxY(), board.maxY());
        }
        game.tap(cancel.midX(), cancel.midY());
        EXPECT_EQ(popup->board->getPosition(), eng::Vec2(2000, 2000)) << "the tap cancelled";
    }
}

TEST(LevelScreen, CancelHidesThePopupAndKeepsTheLock) {
    LevelFixture f({{"level_open", 4}});
    f.game.frames(1);
    tapNode(f.game, f.screen->level[4]);
    ASSERT_EQ(f.popups().size(), 1u);
    Rate_Us_Popup_screen* popup = f.popups()[0];
    tapNode(f.game, popup->cancel_button);
    for (eng::Node* e : f.popupElements(popup)) EXPECT_EQ(e->getPosition(), eng::Vec2(2000, 2000));
    EXPECT_NE(get_rateus_item, 2);
    EXPECT_EQ(f.game.key("chack_lock_level"), 0) << "nothing stored";
    EXPECT_TRUE(f.game.host().methods().size() == 1u) << "only the advert at set-up";
    tapNode(f.game, f.screen->level[4]);
    EXPECT_EQ(f.popups().size(), 2u);
    // Three taps sound: opening the popup, cancelling it and opening the next one.
    EXPECT_EQ(f.game.audio().countEffect("Tap.mp3"), 3u);
}

TEST(LevelScreen, BackKeyWithARatePopupFadesToTheMainScreen) {
    // Both the popup and the level screen answer the back key; the level screen's request comes
    // later and stands, so the child is not sent to the dead-end splash.
    LevelFixture f({{"level_open", 7}});
    f.game.frames(1);
    tapNode(f.game, f.screen->level[4]);
    ASSERT_EQ(f.popups().size(), 1u);
    // Drops the calls made so far, so the list at the end holds only what followed the back press.
    f.game.host().clear();
    f.game.back();
    EXPECT_EQ(f.game.log().count("You pressed back button"), 2u) << "both handlers ran";
    EXPECT_TRUE(f.game.director().isInTransition()) << "the level screen's fade";
    // Longer than the 0.3 s fade, so the transition is over when the screen is read.
    f.game.advance(0.5);
    EXPECT_EQ(f.game.screenClass(), "Main_Screen");
    EXPECT_EQ(f.game.host().methods(), std::vector<std::string>{"showChartboost_FULLAD"})
        << "only the main screen was built";
}

TEST(LevelScreen, LeftoverSplashOnlyAsksForTheExitDialog) {
    test::GameHarness game;
    game.advance(4.0);
    game.director().replaceScene(HelloWorld::createScene);
    game.frames(1);
    ASSERT_EQ(game.screenClass(), "HelloWorld");
    auto* splash = game.screen<HelloWorld>();
    ASSERT_NE(splash, nullptr);
    EXPECT_EQ(splash->background->getPictureName(), "BACKGROUND.png");
    // The middle of a 768 x 1024 portrait canvas.
    EXPECT_EQ(splash->background->getPosition(), eng::Vec2(384, 512));

    // The splash's back key works from 1.0 s on, and only asks for the exit dialog.
    game.host().clear();
    game.back();
    EXPECT_TRUE(game.host().methods().empty());
    game.advance(1.0);
    game.back();
    EXPECT_EQ(game.host().methods(), std::vector<std::string>{"extiDialog"});
    EXPECT_EQ(game.screenClass(), "HelloWorld");
    game.tap(10, 20);
    EXPECT_TRUE(game.log().contains("x= 10.000000  y = 20.000000"));
}

TEST(LevelScreen, BackFadesAndHomeWipesToTheMainScreen) {
    // `taps` is the number of "Tap.mp3" sounds expected: the back key is silent, the home button
    // plays one.
    struct Case {
        bool home;
        eng::Transition::Kind kind;
        float seconds;
        size_t taps;
    } cases[] = {{false, eng::Transition::Kind::Fade, 0.3f, 0},
                 {true, eng::Transition::Kind::RadialWipe, 1.0f, 1}};
    for (const auto& c : cases) {
        LevelFixture f({{"level_open", 1}, {"chack_lock_level", 2}});
        if (c.home) {
            tapNode(f.game, f.screen->home_button);
        } else {
            f.game.back();
            EXPECT_TRUE(f.game.log().contains("You pressed back button"));
        }
        ASSERT_TRUE(f.game.director().isInTransition());
        EXPECT_EQ(f.game.director().currentTransition()->kind(), c.kind);
        EXPECT_FLOAT_EQ(f.game.director().currentTransition()->duration(), c.seconds);
        EXPECT_EQ(f.game.screenClass(), "Main_Screen");
        EXPECT_EQ(f.game.audio().countEffect("Tap.mp3"), c.taps);
    }
}

TEST(LevelScreen, EveryTouchEndLogsWithARunningCounter) {
    // A new screen counts from 1 whatever earlier tests tapped, and the count appears as the index
    // in the logged text. Coordinates carry six decimals, so 300.5 reads 300.500000.
    LevelFixture f({{"chack_lock_level", 2}});
    f.game.tap(100, 50);
    f.game.tap(300.5f, 40);
    EXPECT_TRUE(f.game.log().contains("image_garbauge[1]->setPosition(Vec2(POSX*100.000000,50.000000));"));
    EXPECT_TRUE(f.game.log().contains("image_garbauge[2]->setPosition(Vec2(POSX*300.500000,40.000000));"));
}

}  // namespace
