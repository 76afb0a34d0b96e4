/*
 * Drives the settings panels with simulated taps and stepped game time, then checks where the
 * buttons rest, how long they stay locked, and what each one does to sound, screens and host
 * calls. Most tests go through PanelFixture; those that cover both panel classes, or only panel
 * set-up, build their own GameHarness. The panels share the globals setting_panel_open_mode and
 * is_music_on with the tests, so a test writes them after its harness exists and before it creates
 * the panel. The usual order is to press the toggle, advance 1.5 s so that both the one-second
 * lock and the slide are over, and only then press another button.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "app/GameState.h"
#include "game/loop_support.h"
#include "screens/Baby_setting_panel.h"
#include "screens/Level_Screen.h"
#include "screens/Setting_Playarea.h"

using looptest::centreOf;
using looptest::tapNode;
using test::GameHarness;

namespace {

// A panel alone in a scene, opening in `mode`, on a window of `frame`.
struct PanelFixture {
    // The harness is built in the initializer list, so the mode is written after it and before
    // create(). The scales come from the window size, not from `frame`, because the two can
    // differ: a 960 x 640 frame gives a 480 x 320 window, so sx is 0.469 and sy 0.417.
    explicit PanelFixture(int mode, eng::Size frame = {1024, 768}) : game(options(frame)) {
        setting_panel_open_mode = mode;
        auto* scene = eng::Scene::create();
        panel = Setting_Playarea::create();
        scene->addChild(panel, 9000);
        looptest::show(game, scene);
        eng::Size win = game.director().getWinSize();
        sx = win.width / 1024;
        sy = win.height / 768;
    }
    // Static because it runs in the constructor's initializer list, before any member exists.
    static GameHarness::Options options(eng::Size frame) {
        GameHarness::Options o;
        o.frame = frame;
        return o;
    }
    // Taps where the button is now. On a closed panel all five share one spot with the toggle on
    // top, so buttons 2 to 5 need the panel opened first.
    void press(int n) { tapNode(game, panel->buttons[n]); }
    // Offset of button k from the toggle.
    eng::Vec2 fromToggle(int k) const {
        return panel->menus[k]->getPosition() - panel->menus[1]->getPosition();
    }

    // Declared first, so it is constructed before the other members and destroyed after them.
    GameHarness game;
    Setting_Playarea* panel = nullptr;
    float sx = 1, sy = 1;
};

// One row of the slide test. Each direction is a unit factor, so a button's expected offset is
// simply direction times distance times window scale.
struct ModeCase {
    int mode;
    eng::Size frame;
    float dirX, dirY;  // opening direction; 0, 0 for modes that do not slide
};

class PanelSlideTest : public ::testing::TestWithParam<ModeCase> {};

// Button k rests dirs * 100 * (k - 1) design units from the toggle, in window units.
void expectRest(PanelFixture& f, const ModeCase& c, bool opened, const char* when) {
    SCOPED_TRACE(when);
    // The toggle must stay put whether the panel is open or closed, as the offsets below are
    // measured from it.
    EXPECT_FLOAT_EQ(f.panel->menus[1]->getPositionX(), 100 * f.sx);
    EXPECT_FLOAT_EQ(f.panel->menus[1]->getPositionY(), 100 * f.sy);
    for (int k = 2; k <= 5; ++k) {
        // Button 5 rests 400 design units out when open. In mode 4 on the 480-wide window that is
        // -1 * 400 * 0.469 = -187.5 in x. With both directions 0 the expected offset is zero in
        // either state.
        float d = opened ? 100.0f * static_cast<float>(k - 1) : 0.0f;
        EXPECT_FLOAT_EQ(f.fromToggle(k).x, c.dirX * d * f.sx) << "button " << k;
        EXPECT_FLOAT_EQ(f.fromToggle(k).y, c.dirY * d * f.sy) << "button " << k;
    }
}

TEST_P(PanelSlideTest, ButtonsComeToRestOnTheirSpotsAlsoAfterAReverseTapMidSlide) {
    const ModeCase& c = GetParam();
    PanelFixture f(c.mode, c.frame);
    expectRest(f, c, false, "built");

    // Open, then close again after the lock but before the 1.3 s slide of button 5 has ended.
    f.press(1);
    // The flag tells the intended state, not the slide's progress: it changes while the buttons
    // are still on the starting spot.
    EXPECT_TRUE(f.panel->open) << "open flips at the tap";
    // Just past the 1.0 s lock, so the next tap counts, yet short of 1.3 s, so button 5 is still
    // moving when it is reversed.
    f.game.advance(1.05);
    f.press(1);
    EXPECT_FALSE(f.panel->open);
    // Long enough for the reversed slide to end and the lock to lift before the next press. A
    // reversal that started from the wrong base would leave the buttons off their spots here.
    f.game.advance(1.5);
    expectRest(f, c, false, "reversed while opening");

    f.press(1);
    f.game.advance(0.6);
    // Modes 0 and 5 have no direction, so there is no overshoot to look for. The projection below
    // turns the offset back into design units and is positive for a button moving the opening way,
    // even in mode 4 where x is negative.
    if (c.dirX != 0 || c.dirY != 0) {
        // The back-out curve overshoots: half way through button 2 is past its spot.
        float along = f.fromToggle(2).x * c.dirX / f.sx + f.fromToggle(2).y * c.dirY / f.sy;
        EXPECT_GT(along, 100.0f);
    }
    // Completes 1.5 s since the press, by when the overshoot has settled.
    f.game.advance(0.9);
    expectRest(f, c, true, "opened");

    f.press(1);
    f.game.advance(1.05);
    f.press(1);
    f.game.advance(1.5);
    expectRest(f, c, true, "reversed while closing");
    EXPECT_TRUE(f.panel->open);
}

// The four sliding modes run on two window sizes, the second with unequal x and y scales, so
// mixing up sx and sy shows. The two modes that do not slide run once.
INSTANTIATE_TEST_SUITE_P(Modes, PanelSlideTest,
                         ::testing::Values(ModeCase{1, {1024, 768}, 0, -1}, ModeCase{2, {1024, 768}, 0, 1},
                                           ModeCase{3, {1024, 768}, 1, 0}, ModeCase{4, {1024, 768}, -1, 0},
                                           ModeCase{1, {960, 640}, 0, -1}, ModeCase{2, {960, 640}, 0, 1},
                                           ModeCase{3, {960, 640}, 1, 0}, ModeCase{4, {960, 640}, -1, 0},
                                           ModeCase{0, {1024, 768}, 0, 0}, ModeCase{5, {1024, 768}, 0, 0}),
                         [](const ::testing::TestParamInfo<ModeCase>& info) {
                             // The width keeps names unique, which gtest requires: mode 1 appears
                             // as Mode1_1024 and Mode1_960.
                             return "Mode" + std::to_string(info.param.mode) + "_" +
                                    std::to_string(static_cast<int>(info.param.frame.width));
                         });

TEST(Panel, BuiltClosedWithFiveButtonsOnOneSpotToggleOnTop) {
    PanelFixture f(1);
    EXPECT_EQ(f.panel->button_count, 5);
    EXPECT_FALSE(f.panel->open);
    // Index 0 is a filler, because buttons, menus and tags count from 1.
    const char* pictures[] = {nullptr,
                              "Setting_Setting.png",
                              "Setting_Menu.png",
                              "Setting_Sound-On.png",
                              "Setting_More.png",
                              "Setting_Share.png"};
    for (int k = 1; k <= 5; ++k) {
        EXPECT_EQ(f.panel->buttons[k]->getTag(), k);
        EXPECT_EQ(f.panel->buttons[k]->getNormalImage()->getPictureName(), pictures[k]);
        EXPECT_EQ(f.panel->buttons[k]->getSelectedImage()->getPictureName(), pictures[k]);
        // With equal z orders the order of the children decides which menu is drawn on top, hence
        // the check on that order below.
        EXPECT_EQ(f.panel->menus[k]->getLocalZOrder(), 100);
    }
    // Created 2, 3, 5, 4, 1: the toggle is the last child, drawn on top.
    const auto& kids = f.panel->getChildren();
    // Stops the test here if the count is wrong, since the loop below indexes five children.
    ASSERT_EQ(kids.size(), 5u);
    int order[] = {2, 3, 5, 4, 1};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(kids[i], f.panel->menus[order[i]]) << i;
}

TEST(Panel, EveryPressLocksAllButtonsForOneSecond) {
    PanelFixture f(1);
    f.press(1);
    for (int k = 1; k <= 5; ++k) EXPECT_FALSE(f.panel->menus[k]->isEnabled());
    f.game.advance(0.5);
    f.press(1);
    EXPECT_TRUE(f.panel->open) << "a second tap within 1.0 s is ignored";
    // Still one sound: the ignored tap never reached the handler, so it neither toggled nor played
    // anything.
    EXPECT_EQ(f.game.audio().countEffect("Tap.mp3"), 1u);
    f.game.advance(0.4);
    EXPECT_FALSE(f.panel->menus[1]->isEnabled());
    // 0.5 + 0.4 + 0.1 makes 1.0 s since the first press. The ignored tap in between did not extend
    // the lock.
    f.game.advance(0.1);
    for (int k = 1; k <= 5; ++k) EXPECT_TRUE(f.panel->menus[k]->isEnabled());
    f.press(1);
    EXPECT_FALSE(f.panel->open);
    EXPECT_EQ(f.game.audio().countEffect("Tap.mp3"), 2u);

    // Opening from code behaves like a tap: sound and lock.
    f.game.advance(1.5);
    f.panel->panel_clicked(f.panel->buttons[1]);
    EXPECT_TRUE(f.panel->open);
    EXPECT_EQ(f.game.audio().countEffect("Tap.mp3"), 3u);
    EXPECT_FALSE(f.panel->menus[3]->isEnabled());
}

// A press made while an earlier one's lock runs (the completion step opening the panel from code)
// gets its own whole second: the earlier press's re-enable does not cut it short. On both panels.
TEST(Panel, APressDuringTheLockGetsItsWholeSecond) {
    for (bool mainScreenPanel : {false, true}) {
        SCOPED_TRACE(mainScreenPanel ? "main-screen panel" : "play-area panel");
        GameHarness game;
        setting_panel_open_mode = 1;
        auto* scene = eng::Scene::create();
        // The casts give both arms of the conditional one common type; pointers to two different
        // derived classes would not convert to each other.
        PanelBase* panel = mainScreenPanel ? static_cast<PanelBase*>(Baby_setting_panel::create())
                                           : static_cast<PanelBase*>(Setting_Playarea::create());
        scene->addChild(panel, 9000);
        looptest::show(game, scene);
        // True only while all five menus are disabled, so a single early re-enable turns it false.
        auto locked = [&] {
            for (int k = 1; k <= 5; ++k)
                if (panel->menus[k]->isEnabled()) return false;
            return true;
        };

        tapNode(game, panel->buttons[1]);
        ASSERT_TRUE(locked());
        game.advance(0.6);
        // Called directly because a tap would be swallowed by the disabled menus. This second lock
        // runs from 0.6 s to 1.6 s after the first press.
        panel->panel_clicked(panel->buttons[1]);
        game.advance(0.6);  // past the first press's second
        EXPECT_TRUE(locked()) << "the later press's lock was cut short";
        // Now at 1.55 s, just inside the second lock; the next step reaches 1.65 s, just past it.
        game.advance(0.35);
        EXPECT_TRUE(locked());
        game.advance(0.1);
        EXPECT_FALSE(locked());
    }
}

TEST(Panel, SoundButtonSwitchesVolumesAndBothPicturesWithoutTouchingTheTrack) {
    PanelFixture f(1);
    f.game.audio().playMusic("Plumora.mp3", true);
    f.press(1);
    f.game.advance(1.5);
    eng::MenuItemImage* sound = f.panel->buttons[3];
    // Marks the end of the recorded calls, so the count below leaves out the tap sound of opening
    // the panel.
    size_t before = f.game.audio().calls().size();

    f.press(3);
    EXPECT_FALSE(is_music_on);
    EXPECT_FLOAT_EQ(f.game.audio().musicVolume(), 0);
    EXPECT_FLOAT_EQ(f.game.audio().effectsVolume(), 0);
    EXPECT_EQ(sound->getNormalImage()->getPictureName(), "Setting_Sound-Off.png");
    EXPECT_EQ(sound->getSelectedImage()->getPictureName(), "Setting_Sound-Off.png");
    EXPECT_EQ(looptest::effectsSince(f.game, before, "Tap.mp3"), 1u);

    // Waits out the lock set by the previous press, otherwise the second press would be ignored.
    f.game.advance(1.1);
    before = f.game.audio().calls().size();
    f.press(3);
    EXPECT_TRUE(is_music_on);
    EXPECT_FLOAT_EQ(f.game.audio().musicVolume(), 0.3f);
    EXPECT_FLOAT_EQ(f.game.audio().effectsVolume(), 1.0f);
    EXPECT_EQ(sound->getNormalImage()->getPictureName(), "Setting_Sound-On.png");
    EXPECT_EQ(sound->getSelectedImage()->getPictureName(), "Setting_Sound-On.png");
    EXPECT_EQ(looptest::effectsSince(f.game, before, "Tap.mp3"), 2u) << "switching on taps once more";

    EXPECT_TRUE(f.game.audio().musicPlaying());
    // Scans the whole recording: muting has to work through the volumes alone, with the track left
    // running.
    for (const auto& call : f.game.audio().calls())
        EXPECT_TRUE(call.op != "stopMusic" && call.op != "pauseMusic" &&
                    (call.op != "playMusic" || call.file == "Plumora.mp3"))
            << call.op;
    EXPECT_EQ(f.game.audio().music(), "Plumora.mp3");
}

// With sound off, a trip to the background leaves the music paused; switching sound on brings the
// same track back, on either panel, without restarting it.
TEST(Panel, SwitchingSoundOnResumesMusicPausedWhileItWasOff) {
    for (bool mainScreenPanel : {false, true}) {
        SCOPED_TRACE(mainScreenPanel ? "main-screen panel" : "play-area panel");
        GameHarness game;
        game.audio().playMusic("Plumora.mp3", true);
        setting_panel_open_mode = 1;
        auto* scene = eng::Scene::create();
        PanelBase* panel = mainScreenPanel ? static_cast<PanelBase*>(Baby_setting_panel::create())
                                           : static_cast<PanelBase*>(Setting_Playarea::create());
        scene->addChild(panel, 9000);
        looptest::show(game, scene);
        tapNode(game, panel->buttons[1]);
        game.advance(1.5);

        tapNode(game, panel->buttons[3]);
        ASSERT_FALSE(is_music_on);
        game.app().onEnterBackground();
        game.app().onEnterForeground();
        // Coming back to the foreground does not resume the music while the switch is off; that is
        // left to the sound button.
        EXPECT_TRUE(game.audio().musicPaused());

        game.advance(1.1);
        size_t before = game.audio().calls().size();
        tapNode(game, panel->buttons[3]);
        ASSERT_TRUE(is_music_on);
        EXPECT_TRUE(game.audio().musicPlaying());
        EXPECT_EQ(game.audio().music(), "Plumora.mp3");
        // Starts at `before` because the test's own playMusic call is earlier in the recording.
        for (size_t i = before; i < game.audio().calls().size(); ++i)
            EXPECT_NE(game.audio().calls()[i].op, "playMusic") << "the track is resumed, not restarted";
    }
}

// No scene or frame is needed: creating the panel alone applies the switch. The second block
// counts on a new harness starting with sound on, as the first leaves the switch off.
TEST(Panel, SetUpFollowsTheSoundSwitch) {
    {
        GameHarness game;
        is_music_on = false;
        auto* panel = Setting_Playarea::create();
        EXPECT_FLOAT_EQ(game.audio().musicVolume(), 0);
        EXPECT_FLOAT_EQ(game.audio().effectsVolume(), 0);
        EXPECT_EQ(panel->buttons[3]->getNormalImage()->getPictureName(), "Setting_Sound-Off.png");
    }
    {
        GameHarness game;
        game.audio().playMusic("Plumora.mp3", true);
        // Paused and muted beforehand, so the checks can pass only if building the panel changes
        // both.
        game.audio().pauseMusic();
        game.audio().setMusicVolume(0);
        Setting_Playarea::create();
        EXPECT_FALSE(game.audio().musicPaused()) << "a panel built with sound on resumes the music";
        EXPECT_FLOAT_EQ(game.audio().musicVolume(), 0.3f);
        EXPECT_FLOAT_EQ(game.audio().effectsVolume(), 1.0f);
    }
}

TEST(Panel, LevelScreenButtonWipesToTheLevelScreenHalfASecondLater) {
    PanelFixture f(1);
    f.press(1);
    f.game.advance(1.5);
    f.press(2);
    // The two steps bracket the delay: nothing at 0.4 s, a wipe running at 0.55 s.
    f.game.advance(0.4);
    EXPECT_FALSE(f.game.director().isInTransition());
    f.game.advance(0.15);
    ASSERT_TRUE(f.game.director().isInTransition());
    EXPECT_EQ(f.game.director().currentTransition()->kind(), eng::Transition::Kind::RadialWipe);
    EXPECT_FLOAT_EQ(f.game.director().currentTransition()->duration(), 0.3f);
    // Reaches 0.95 s after the press, past the wipe's end at about 0.8 s, so the new screen is the
    // running one.
    f.game.advance(0.4);
    EXPECT_NE(f.game.screen<Level_Screen>(), nullptr);
}

TEST(Panel, EachPressPulseDipsToItsOwnFactorOfTheMeanScaleAndComesBack) {
    // Level screen and sound dip to 0.9, more games and share to 0.5; on a 480 x 320 window the
    // mean scale is not 1, so a pulse in absolute units shows.
    const struct {
        int button;
        float factor;
    } cases[] = {{2, 0.9f}, {3, 0.9f}, {4, 0.5f}, {5, 0.5f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button);
        PanelFixture f(3, {960, 640});  // opens to the right, so every button stays on the window
        const float m = (f.sx + f.sy) / 2;
        // Guards the premise of the test. Here m is (0.469 + 0.417) / 2 = 0.443, so a dip to 0.9
        // must reach about 0.398 and one to 0.5 about 0.221.
        ASSERT_LT(m, 0.5f);
        f.press(1);
        f.game.advance(1.5);
        eng::MenuItemImage* button = f.panel->buttons[c.button];
        EXPECT_FLOAT_EQ(button->getScaleX(), m);
        f.press(c.button);
        // The low point falls between two checks, so the smallest scale is gathered frame by
        // frame; 27 frames at 60 per second are 0.45 s.
        float lowest = button->getScaleX();
        // 0.45 s: every pulse has reached its low point, the level-screen one has ended, and its
        // wipe (at 0.5 s) has not started.
        for (int i = 0; i < 27; ++i) {
            f.game.frames(1);
            lowest = std::min(lowest, button->getScaleX());
        }
        EXPECT_NEAR(lowest, c.factor * m, 0.02f * m);
        // Lets the longer pulses finish. Button 2 is left out because another half second would
        // run into its wipe.
        if (c.button != 2) f.game.advance(0.5);
        EXPECT_FLOAT_EQ(button->getScaleX(), m);
        EXPECT_FLOAT_EQ(button->getScaleY(), m);
    }
}

TEST(Panel, MoreGamesAndShareCallTheHost) {
    struct Case {
        int button;
        const char* method;
        bool logsMoreGames;
    } cases[] = {{4, "moreGames", true}, {5, "shareApp", false}};
    for (const auto& c : cases) {
        PanelFixture f(3);
        f.press(1);
        f.game.advance(1.5);
        // Drops calls made while building and opening, so the comparison below proves that the
        // press makes exactly one host call.
        f.game.host().clear();
        f.press(c.button);
        EXPECT_EQ(f.game.host().methods(), std::vector<std::string>{c.method});
        // The JNI signature of a method that takes no arguments and returns nothing.
        EXPECT_EQ(f.game.host().calls().front().signature, "()V");
        EXPECT_EQ(f.game.log().count("More_games"), c.logsMoreGames ? 1u : 0u);
        f.game.advance(1.0);
        EXPECT_FLOAT_EQ(f.panel->buttons[c.button]->getScaleX(), 1.0f) << "the press pulse ends at full size";
    }
}

}  // namespace
