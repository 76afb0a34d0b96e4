// The loading screen, the main screen and its settings panel, driven through the harness.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "app/GameState.h"
#include "harness/GameHarness.h"
#include "screens/Baby_setting_panel.h"
#include "screens/LanguageSelection.h"
#include "screens/Loading_Screen.h"
#include "screens/Main_Screen.h"
#include "screens/Setting_Playarea.h"

using test::GameHarness;

namespace {

// Exact, whole-string matches only. Callers use it to show that a host call came a given number of
// times, which a plain "contains" could not tell from a repeat.
size_t countOf(const std::vector<std::string>& v, const std::string& s) {
    // std::count returns a signed difference type. The cast lets callers compare the result with
    // unsigned literals such as 1u without mixing signedness.
    return static_cast<size_t>(std::count(v.begin(), v.end(), s));
}

// Window position of a node's centre.
eng::Vec2 centreOf(const eng::Node* n) {
    eng::Size c = n->getContentSize();
    // The midpoint is given in the node's own coordinates and then converted, so buttons nested
    // inside a panel and a menu yield a point that can be passed straight to a tap.
    return n->convertToWorldSpace({c.width / 2, c.height / 2});
}

// A run taken to the main screen, with a clock that counts from the moment the screen was built.
class MainScreenTest : public ::testing::Test {
protected:
    // Runs before each test body, so every test on this fixture starts on a fresh run in which the
    // loading screen's 3.5 s have already passed.
    MainScreenTest() {
        game.advance(3.5);
        // All times given to until() are measured from this reading. It must be taken right after
        // the advance, because any frame run in between would shift every later check.
        built = game.director().time();
    }
    // Looks the screen up again on every call instead of keeping a pointer, so a test that changes
    // screens does not go on using an old one through this helper.
    Main_Screen* main() { return game.screen<Main_Screen>(); }
    // Runs frames until `t` seconds have passed since the main screen was built.
    void until(double t) {
        // The wait is worked out from the director's clock and not from the previous call, so time
        // used up by taps or key presses does not add up. After until(0.45), until(0.55) runs only
        // about 0.1 s; a moment already passed runs nothing.
        double left = built + t - game.director().time();
        if (left > 0) game.advance(left);
    }
    void tapAt(eng::Vec2 p) { game.tap(p.x, p.y); }

    GameHarness game;
    double built = 0;
};

TEST(LoadingScreen, AnimatesThenChimesThenStartsMusicAndHandsOverAt3_5s) {
    GameHarness game;
    auto* loading = game.screen<Loading_Screen>();
    ASSERT_NE(loading, nullptr);
    // The 768 x 1024 animation covers the window exactly.
    eng::Rect box = loading->loading_sprite->getBoundingBox();
    EXPECT_NEAR(box.minX(), 0, 1e-3);
    EXPECT_NEAR(box.minY(), 0, 1e-3);
    EXPECT_NEAR(box.maxX(), 1024, 1e-3);
    EXPECT_NEAR(box.maxY(), 768, 1e-3);

    game.advance(1.0);
    EXPECT_EQ(loading->loading_sprite->getPictureName(), "zintaro_15.png");  // 1.0 / 0.07 -> 15th picture
    game.advance(1.95);
    // At 2.95 s the chime is still silent and at 3.05 s it has rung once, which pins it to about 3
    // s while leaving a few frames of slack on either side.
    EXPECT_EQ(game.audio().countEffect("335908__orvelline__correct.mp3"), 0u);
    game.advance(0.1);
    EXPECT_EQ(game.audio().countEffect("335908__orvelline__correct.mp3"), 1u);
    game.advance(0.4);  // 3.45 s: the animation has ended on its last picture
    // 47 pictures of 0.07 s take 3.29 s, so at 3.45 s the last one has to be holding still while
    // the screen waits to hand over.
    EXPECT_EQ(loading->loading_sprite->getPictureName(), "zintaro_47.png");
    EXPECT_TRUE(game.audio().music().empty());
    EXPECT_EQ(game.screenClass(), "Loading_Screen");

    game.advance(0.05);  // 3.5 s
    EXPECT_EQ(game.screenClass(), "Main_Screen");
    EXPECT_EQ(game.audio().music(), "Plumora.mp3");
    EXPECT_TRUE(game.audio().musicPlaying());
    const auto& calls = game.audio().calls();
    // The loop flag is read from the recorded call, so the playMusic entry has to be found first.
    // The assertion after it keeps the end iterator from being dereferenced.
    auto play = std::find_if(calls.begin(), calls.end(), [](const auto& c) { return c.op == "playMusic"; });
    ASSERT_NE(play, calls.end());
    EXPECT_TRUE(play->loop);
    EXPECT_FLOAT_EQ(game.audio().musicVolume(), 0.3f);
    // Runs well past the handover, so a chime timer that repeated would show up as a second count.
    game.advance(5);
    EXPECT_EQ(game.audio().countEffect("335908__orvelline__correct.mp3"), 1u) << "the chime rings once";
}

TEST(LoadingScreen, BackKeyAsksForExitDialogWithoutStoppingTheTimers) {
    GameHarness game;
    game.advance(1.0);
    game.back();
    EXPECT_EQ(game.host().methods(), std::vector<std::string>{"extiDialog"});
    EXPECT_EQ(game.log().count("You pressed back button"), 1u);
    // A tap here must not skip the loading screen: it is logged once with its coordinates and the
    // screen stays.
    game.tap(512, 384);
    EXPECT_EQ(game.screenClass(), "Loading_Screen");
    EXPECT_EQ(game.log().withPrefix("x= ").size(), 1u);
    EXPECT_TRUE(game.log().contains("x= 512.000000  y = 384.000000"));
    // 1.0 s before the back key plus 2.5 s here reaches the usual 3.5 s handover. Had the exit
    // request paused the timers, the screen would still be loading and the chime count would be 0.
    game.advance(2.5);
    EXPECT_EQ(game.screenClass(), "Main_Screen");
    EXPECT_EQ(game.audio().countEffect("335908__orvelline__correct.mp3"), 1u);
}

TEST(LoadingScreen, FillsSmallWindowsToo) {
    GameHarness::Options o;
    o.frame = {960, 640};  // a 480 x 320 window
    // 480 / 1024 and 320 / 768 differ, so the picture can only meet all four edges if width and
    // height are scaled separately.
    GameHarness game(o);
    eng::Rect box = game.screen<Loading_Screen>()->loading_sprite->getBoundingBox();
    EXPECT_NEAR(box.maxX(), 480, 1e-3);
    EXPECT_NEAR(box.maxY(), 320, 1e-3);
    EXPECT_NEAR(box.minX(), 0, 1e-3);
    EXPECT_NEAR(box.minY(), 0, 1e-3);
}

TEST_F(MainScreenTest, BuildCallsTheAdvertAndTheFlourishOpensThePanelAtHalfASecond) {
    ASSERT_NE(main(), nullptr);
    EXPECT_EQ(countOf(game.host().methods(), "showChartboost_FULLAD"), 1u);
    EXPECT_EQ(game.log().count("CHARTBOOST FULLAD CALLED"), 1u);
    ASSERT_NE(Mainscreen_setting, nullptr);
    EXPECT_EQ(Mainscreen_setting->getParent(), main());
    EXPECT_EQ(Mainscreen_setting->getLocalZOrder(), 100);
    // The default window matches the 1024 x 768 design canvas, so design coordinates can be
    // compared here without scaling.
    EXPECT_EQ(Mainscreen_setting->getPosition(), eng::Vec2(-20, 600));
    EXPECT_EQ(main()->title->getPictureName(), "Language_title_3.png");

    // The checks at 0.45 s and 0.55 s bracket the half-second event. Testing at exactly 0.5 s
    // would depend on which frame the timer fires in.
    until(0.45);
    EXPECT_FALSE(Mainscreen_setting->open);
    EXPECT_EQ(game.audio().countEffect("Kestrova_Riddle_Title.mp3"), 0u);
    until(0.55);
    EXPECT_TRUE(Mainscreen_setting->open);
    EXPECT_EQ(game.audio().countEffect("Kestrova_Riddle_Title.mp3"), 1u);
    EXPECT_EQ(game.audio().countEffect("Tap.mp3"), 1u) << "opening the panel sounds like a tap";
    EXPECT_FALSE(game.director().events().isEnabled());

    // The panel's buttons stay off until 1.5 s, the whole input until 2.0 s.
    until(1.45);
    EXPECT_FALSE(Mainscreen_setting->menus[1]->isEnabled());
    until(1.55);
    EXPECT_TRUE(Mainscreen_setting->menus[1]->isEnabled());
    EXPECT_FALSE(game.director().events().isEnabled());
    until(2.05);
    EXPECT_TRUE(game.director().events().isEnabled());

    // Opened downwards: button k rests 100 * (k - 1) below the toggle.
    eng::Vec2 toggle = centreOf(Mainscreen_setting->buttons[1]);
    // The toggle's centre is 100 right of and 100 above the panel's own position of (-20, 600).
    EXPECT_NEAR(toggle.x, 80, 1e-3);
    EXPECT_NEAR(toggle.y, 700, 1e-3);
    for (int k = 2; k <= 5; ++k) {
        eng::Vec2 p = centreOf(Mainscreen_setting->buttons[k]);
        EXPECT_NEAR(p.x, 80, 1e-3) << k;
        // For k = 5 this gives 700 - 400 = 300, the lowest button of the opened column.
        EXPECT_NEAR(p.y, 700 - 100 * (k - 1), 1e-3) << k;
    }
}

// On a 480 x 320 window (a 960 x 640 frame) sx and sy differ and neither is 1, so every design
// position, scale and draw order of the title screen shows whether it follows the layout rule.
TEST(MainScreenLayout, SmallWindowPlacesEveryElementByTheDesignCanvas) {
    GameHarness::Options o;
    o.frame = {960, 640};
    GameHarness game(o);
    game.advance(3.5);
    Main_Screen* main = game.screen<Main_Screen>();
    ASSERT_NE(main, nullptr);
    // These come to sx = 0.469, sy = 0.417 and m = 0.443. They are far enough apart that an
    // element scaled by the wrong one fails the tolerances below.
    const float sx = 480.0f / 1024, sy = 320.0f / 768, m = (sx + sy) / 2;
    // XY stretches each axis by its own window ratio; Mean uses m on both axes, so a button keeps
    // its proportions.
    enum Scale { XY, Mean };
    // One row per element: design position, scale rule and draw order, all independent of the
    // window size. The name only labels failures.
    struct Case {
        const char* name;
        const eng::Node* node;
        const char* picture;
        eng::Vec2 design;
        Scale scale;
        int z;
    } cases[] = {
        {"background", main->background, "MainScreen_BG_I Pad Size.png", {512, 384}, XY, 0},
        {"title", main->title, "Language_title_3.png", {476.028f, 619.613f}, XY, 0},
        {"character", main->character, "MainScreen_Characer-1.png", {883, 463}, XY, 0},
        {"play", main->play_button, "Setting_Play-Button.png", {512, 360}, Mean, 0},
        {"video", main->video_button, "Setting_Video-Ads.png", {950, 200}, Mean, 100},
        {"story", main->story_button, "Setting_Close.png", {9660000, 700}, Mean, 100},
        {"ball", main->ball, "PlayGround_view_Ball.png", {235.456f, 264.197f}, XY, 2000},
        {"truck", main->truck, "PlayGround_view_Truck_Toy.png", {771.574f, 200.156f}, XY, 2000},
        {"pyramid", main->pyramid_base, "PlayGround_view_piramid_0.png", {508.008f, 227.258f}, XY, 1000},
        {"ring1", main->rings[1], "PlayGround_view_Ring-1_Ground.png", {342.280f, 338.076f}, XY, 1000},
        {"ring2", main->rings[2], "PlayGround_view_Ring-2_Ground.png", {659.758f, 354.050f}, XY, 1000},
        {"ring3", main->rings[3], "PlayGround_view_Ring-3_Ground.png", {390.202f, 228.257f}, XY, 1000},
        {"ring4", main->rings[4], "PlayGround_view_Ring-4_Ground.png", {635.798f, 192.316f}, XY, 1000},
        {"ring5", main->rings[5], "PlayGround_view_Ring-5_Ground.png", {258.418f, 390.989f}, XY, 1000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Stops before the node is dereferenced, so an element that was not built is reported by
        // name instead of crashing the test.
        ASSERT_NE(c.node, nullptr);
        EXPECT_EQ(c.node->getParent(), main);
        // The cast is unchecked, so every node put in the table has to be a Sprite.
        EXPECT_EQ(static_cast<const eng::Sprite*>(c.node)->getPictureName(), c.picture);
        // The story button's x is 9660000 * 0.46875 = 4528125. Neighbouring floats are 0.5 apart
        // at that size, so for this row the tolerance accepts only the exact value.
        EXPECT_NEAR(c.node->getPositionX(), c.design.x * sx, 1e-2);
        EXPECT_NEAR(c.node->getPositionY(), c.design.y * sy, 1e-3);
        // Nothing has started to move or pulse yet (the play button's pulse is a slow 3 %).
        EXPECT_NEAR(c.node->getScaleX(), c.scale == XY ? sx : m, c.scale == XY ? 1e-5 : 0.02 * m);
        EXPECT_NEAR(c.node->getScaleY(), c.scale == XY ? sy : m, c.scale == XY ? 1e-5 : 0.02 * m);
        EXPECT_EQ(c.node->getLocalZOrder(), c.z);
    }
    for (int k = 1; k <= 5; ++k) EXPECT_EQ(main->rings[k]->getTag(), 1) << k;

    // The thought bubble grows from its bottom-left corner, from nothing.
    EXPECT_EQ(main->thought_bubble->getAnchorPoint(), eng::Vec2(0, 0));
    EXPECT_NEAR(main->thought_bubble->getPositionX(), 790 * sx, 1e-3);
    EXPECT_NEAR(main->thought_bubble->getPositionY(), 600.733f * sy, 1e-3);
    EXPECT_EQ(main->thought_bubble->getLocalZOrder(), 1);
    EXPECT_FLOAT_EQ(main->thought_bubble->getScaleX(), 0);
    // The bubble peaks at 0.8 of the window scales.
    game.advance(4.6);
    // 0.8 * 0.469 = 0.375 across and 0.8 * 0.417 = 0.333 up, reached 4.6 s after the screen was
    // built.
    EXPECT_NEAR(main->thought_bubble->getScaleX(), 0.8f * sx, 1e-4);
    EXPECT_NEAR(main->thought_bubble->getScaleY(), 0.8f * sy, 1e-4);

    EXPECT_EQ(main->language_menu->getLocalZOrder(), 500);
    EXPECT_NEAR(main->language_menu->getPositionX(), 80.303f * sx, 1e-3);
    EXPECT_NEAR(main->language_menu->getPositionY(), 195.311f * sy, 1e-3);
    // The menu carries the position and the button inside it carries the scale, so the two are
    // checked on different nodes.
    EXPECT_NEAR(main->language_button->getScale(), m, 1e-5);
    ASSERT_NE(Mainscreen_setting, nullptr);
    EXPECT_NEAR(Mainscreen_setting->getPositionX(), -20 * sx, 1e-3);
    EXPECT_NEAR(Mainscreen_setting->getPositionY(), 600 * sy, 1e-3);
}

TEST_F(MainScreenTest, InputIsDroppedFromHalfASecondToTwoSecondsAndKeysWaitForOneSecond) {
    // Before 0.5 s input is on, but the back key is not handled yet.
    until(0.2);
    // Input is still on at 0.2 s, so only the separate one-second wait for keys can hold this
    // press back.
    game.back();
    EXPECT_EQ(countOf(game.host().methods(), "extiDialog"), 0u);

    until(0.6);
    eng::Vec2 play = main()->play_button->getPosition();
    tapAt(play);
    until(1.2);
    // At 1.2 s the key wait is over, so this press tests the input block alone, as does the one at
    // 1.9 s.
    game.back();
    until(1.9);
    tapAt(play);
    game.back();
    EXPECT_EQ(game.screenClass(), "Main_Screen");
    EXPECT_EQ(game.audio().countEffect("PLay_button.wav"), 0u);
    EXPECT_EQ(countOf(game.host().methods(), "extiDialog"), 0u);
    // Taps that reach the screen are logged, so an empty list shows the earlier ones never arrived
    // at all.
    EXPECT_TRUE(game.log().withPrefix("x= ").empty());

    until(2.05);
    game.back();
    // A count of exactly 1 also shows that the presses made during the block were dropped and not
    // queued for later. The play sound's count of 1 below says the same for taps.
    EXPECT_EQ(countOf(game.host().methods(), "extiDialog"), 1u);
    EXPECT_EQ(game.log().count("You pressed back button"), 1u);
    game.tap(300, 100);  // nothing there: only logged
    EXPECT_EQ(game.log().withPrefix("x= "), std::vector<std::string>{"x= 300.000000  y = 100.000000"});
    tapAt(play);
    EXPECT_EQ(game.audio().countEffect("PLay_button.wav"), 1u);
    EXPECT_TRUE(game.director().isInTransition());
    EXPECT_EQ(game.director().currentTransition()->kind(), eng::Transition::Kind::RadialWipe);
    EXPECT_FLOAT_EQ(game.director().currentTransition()->duration(), 1.0f);
    // Slightly longer than the 1.0 s wipe, so the level screen has fully taken over when its class
    // is read.
    game.advance(1.1);
    EXPECT_EQ(game.screenClass(), "Level_Screen");
}

// Which element a tap goes to when a lower-ranked element is laid over a higher-ranked one.
struct OverlapCase {
    const char* name;
    // Pointers to members let the parameter table name elements before any screen exists. The test
    // binds them to the live screen with ->*.
    eng::Sprite* Main_Screen::*winner;
    eng::Sprite* Main_Screen::*moved;
};

class TouchOrderTest : public MainScreenTest, public ::testing::WithParamInterface<OverlapCase> {};

// Each case puts two elements under one finger and reads from the side effects which of them
// answered. The order being checked is one of rank, which need not agree with the draw order.
TEST_P(TouchOrderTest, FirstHitWinsInTheOrderPlayTitleVideoStory) {
    const OverlapCase& c = GetParam();
    // Input has to be back on, or the tap would be dropped and no element would answer.
    until(2.05);
    Main_Screen* screen = main();
    eng::Sprite* winner = screen->*c.winner;
    eng::Sprite* moved = screen->*c.moved;
    // The lower-ranked element is moved and the winner stays put, so the tap on the shared centre
    // lies inside both.
    moved->setPosition(winner->getPosition());
    tapAt(winner->getPosition());

    auto& audio = game.audio();
    bool tapSound = audio.countEffect("Tap.mp3") > 1;  // one came from the panel opening
    if (c.winner == &Main_Screen::play_button) {
        EXPECT_EQ(audio.countEffect("PLay_button.wav"), 1u);
        EXPECT_EQ(audio.countEffect("Kestrova_Riddle_Title.mp3"), 1u) << "only the flourish's";
        // The wipe is still running, so the level screen is looked for in the scene being entered,
        // not in the one now showing.
        EXPECT_EQ(game.director().getTargetScene()->getChildren().front()->className(), "Level_Screen");
    } else if (c.winner == &Main_Screen::title) {
        // One play belongs to the opening flourish and the second to this tap.
        EXPECT_EQ(audio.countEffect("Kestrova_Riddle_Title.mp3"), 2u);
        EXPECT_FALSE(tapSound);
        EXPECT_FALSE(game.director().events().isEnabled());
        until(2.05 + 1.45);
        // Input is still off 1.45 s after the tap and back on by 1.6 s, so the block a title tap
        // starts lasts about 1.5 s.
        EXPECT_FALSE(game.director().events().isEnabled());
        until(2.05 + 1.6);
        EXPECT_TRUE(game.director().events().isEnabled());
    } else {
        EXPECT_TRUE(tapSound);
        EXPECT_EQ(game.host().methods().back(), "displayVideoAds");
        EXPECT_EQ(game.log().count("Video_ad"), 1u);
        // The story button makes the tap sound too, but it leads to another screen. Staying here,
        // together with the host call, shows that the video button took the tap.
        EXPECT_EQ(game.screenClass(), "Main_Screen");
        EXPECT_FALSE(game.director().events().isEnabled());
        until(2.05 + 0.9);
        EXPECT_TRUE(game.director().events().isEnabled());
    }
}

// Each case pairs two neighbours in the ranking, so the three together cover the whole order. The
// generator turns each name into part of the test's name, so names must be unique and hold only
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Overlaps, TouchOrderTest,
    ::testing::Values(OverlapCase{"PlayOverTitle", &Main_Screen::play_button, &Main_Screen::title},
                      OverlapCase{"TitleOverVideo", &Main_Screen::title, &Main_Screen::video_button},
                      OverlapCase{"VideoOverStory", &Main_Screen::video_button, &Main_Screen::story_button}),
    [](const ::testing::TestParamInfo<OverlapCase>& info) { return std::string(info.param.name); });

TEST_F(MainScreenTest, StoryButtonIsOutOfReachButLeadsToTheStoryScreen) {
    EXPECT_GT(main()->story_button->getBoundingBox().minX(), game.director().getWinSize().width);
    until(2.05);
    // Brings the button to a spot where a tap otherwise hits nothing, so whatever happens next
    // comes from this button.
    main()->story_button->setPosition(300, 100);
    game.tap(300, 100);
    EXPECT_EQ(game.audio().countEffect("Tap.mp3"), 2u);
    // Unlike the play button, this one changes screens at once, so the new class can be read
    // without waiting.
    EXPECT_FALSE(game.director().isInTransition());
    EXPECT_EQ(game.screenClass(), "Description_Screen");
}

TEST_F(MainScreenTest, PlayButtonIsHitAsDrawnWhileItTurns) {
    // 110 to the right of the centre is outside the upright 170-wide button but inside the box of
    // the button turned by 45 degrees (it turns 90 degrees a second).
    until(4.0);
    // Half the upright width is 85, and the 3 % pulse adds under 3, so 110 is clear of the edge.
    // At 4.0 s the button has turned 360 degrees and is upright; at 4.5 s it has turned 405, which
    // leaves it at 45.
    eng::Vec2 c = main()->play_button->getPosition();
    game.tap(c.x + 110, c.y);
    EXPECT_EQ(game.audio().countEffect("PLay_button.wav"), 0u);
    until(4.5);
    game.tap(c.x + 110, c.y);
    EXPECT_EQ(game.audio().countEffect("PLay_button.wav"), 1u);
}

TEST_F(MainScreenTest, PanelButtonsCallTheHostAndShareTapsTwice) {
    until(2.05);
    struct Case {
        int button;
        const char* method;
        // Null where the button writes no log line; the loop then skips that check.
        const char* logLine;
        size_t taps;
    } cases[] = {{2, "rateUs", "RATE US", 1}, {4, "moreGames", "More_games", 1}, {5, "shareApp", nullptr, 2}};
    for (const auto& c : cases) {
        // Earlier taps and the panel's opening have already added to this count, so each case
        // compares against its own starting value.
        size_t tapsBefore = game.audio().countEffect("Tap.mp3");
        tapAt(centreOf(Mainscreen_setting->buttons[c.button]));
        EXPECT_EQ(game.host().methods().back(), c.method);
        if (c.logLine) {
            EXPECT_EQ(game.log().count(c.logLine), 1u);
        }
        EXPECT_EQ(game.audio().countEffect("Tap.mp3") - tapsBefore, c.taps) << c.method;
        EXPECT_EQ(game.screenClass(), "Main_Screen") << "the main screen never sees panel taps";
        EXPECT_EQ(game.audio().countEffect("PLay_button.wav"), 0u);
        // Gives the press animation time to finish before the next button is tapped.
        game.advance(1.0);
    }
    // Rate's press: down to half, up to 1.2, back to 1.
    eng::MenuItemImage* rate = Mainscreen_setting->buttons[2];
    tapAt(centreOf(rate));
    // Both start at the resting scale, so either one moves only if the button really shrinks or
    // grows.
    float low = 1, high = 1;
    // 60 frames make one second, sampled frame by frame because the extremes last only a moment.
    // The final check shows that the button is back at rest by then.
    for (int i = 0; i < 60; ++i) {
        game.frames(1);
        low = std::min(low, rate->getScale());
        high = std::max(high, rate->getScale());
    }
    EXPECT_NEAR(low, 0.5f, 1e-3f);
    EXPECT_NEAR(high, 1.2f, 1e-3f);
    EXPECT_NEAR(rate->getScale(), 1.0f, 1e-5f);
}

TEST_F(MainScreenTest, SoundSwitchedOffHereStaysOffInTheActivitiesPanels) {
    until(2.05);
    tapAt(centreOf(Mainscreen_setting->buttons[3]));
    // The switch lives in a global shared by the panels, which is how the panel built further down
    // learns that sound is off.
    EXPECT_FALSE(is_music_on);
    EXPECT_EQ(Mainscreen_setting->buttons[3]->getNormalImage()->getPictureName(), "Setting_Sound-Off.png");
    EXPECT_FLOAT_EQ(game.audio().musicVolume(), 0.0f);
    EXPECT_FLOAT_EQ(game.audio().effectsVolume(), 0.0f);
    EXPECT_TRUE(game.audio().musicPlaying()) << "the music runs on at volume 0";

    // A panel built later, as an activity builds it, starts switched off and keeps the volumes at 0.
    Setting_Playarea* activityPanel = Setting_Playarea::create();
    ASSERT_NE(activityPanel, nullptr);
    EXPECT_EQ(activityPanel->buttons[3]->getNormalImage()->getPictureName(), "Setting_Sound-Off.png");
    EXPECT_FLOAT_EQ(game.audio().musicVolume(), 0.0f);
    EXPECT_FLOAT_EQ(game.audio().effectsVolume(), 0.0f);

    game.advance(1.0);
    size_t taps = game.audio().countEffect("Tap.mp3");
    tapAt(centreOf(Mainscreen_setting->buttons[3]));
    EXPECT_TRUE(is_music_on);
    // Switching on brings back the same 0.3 the loading screen started the music with, not full
    // volume.
    EXPECT_FLOAT_EQ(game.audio().musicVolume(), 0.3f);
    EXPECT_FLOAT_EQ(game.audio().effectsVolume(), 1.0f);
    EXPECT_EQ(game.audio().countEffect("Tap.mp3") - taps, 2u) << "switching on clicks once more";
    const auto& calls = game.audio().calls();
    // The single call is the loading screen's. The switch changes only volumes, so the track
    // carries on from where it was.
    EXPECT_EQ(std::count_if(calls.begin(), calls.end(), [](const auto& c) { return c.op == "playMusic"; }), 1)
        << "the track is never restarted";
}

// Opens and closes the popup twice. Closed popups stay among the screen's children, so their
// number grows with every opening.
TEST_F(MainScreenTest, LanguageButtonAddsAPopupEachTime) {
    until(2.05);
    eng::Vec2 button = centreOf(main()->language_button);
    EXPECT_NEAR(button.x, 80.303f, 1e-3);
    EXPECT_NEAR(button.y, 195.311f, 1e-3);
    for (int i = 1; i <= 2; ++i) {
        tapAt(button);
        // The popup shows its close button 2.0 s after opening, so an earlier tap would not close
        // it.
        game.advance(2.1);
        tapAt({815, 725});  // close: the popup is moved far away and stays
        int popups = 0;
        for (eng::Node* child : main()->getChildren()) {
            // The screen's children are of many types, and the cast picks out the popups among
            // them.
            if (auto* popup = dynamic_cast<LanguageSelection*>(child)) {
                ++popups;
                EXPECT_EQ(popup->getLocalZOrder(), 5000);
                EXPECT_GT(popup->getPositionX(), 1e8f);
            }
        }
        // Equal to i and not 1: a popup from an earlier round is neither removed nor used again.
        EXPECT_EQ(popups, i);
    }
    // One tap sound from the panel opening by itself, then two for each round: one to open the
    // popup and one to close it.
    EXPECT_EQ(game.audio().countEffect("Tap.mp3"), 1u + 2u * 2u);
    // The play button works again once the popups are gone.
    tapAt(main()->play_button->getPosition());
    // An open popup's backdrop would keep this tap from the play button, so the sound shows that
    // both closed popups are out of the way.
    EXPECT_EQ(game.audio().countEffect("PLay_button.wav"), 1u);
}

}  // namespace
