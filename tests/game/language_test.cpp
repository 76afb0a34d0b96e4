// The title's language rule and the language popup, driven through the harness.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>

#include "app/GameState.h"
#include "game/loop_support.h"
#include "harness/GameHarness.h"
#include "screens/Baby_setting_panel.h"
#include "screens/LanguageSelection.h"
#include "screens/Main_Screen.h"

using test::GameHarness;

namespace {

std::string titleName(int n) {
    return "Language_title_" + std::to_string(n) + ".png";
}

size_t countOf(const std::vector<std::string>& v, const std::string& s) {
    return static_cast<size_t>(std::count(v.begin(), v.end(), s));
}

struct RuleCase {
    std::optional<int> stored;  // "set_language" left by an earlier run, if any
    const char* device;
    int title;
};

class LanguageRuleTest : public ::testing::TestWithParam<RuleCase> {};

TEST_P(LanguageRuleTest, TitleFollowsStoredChoiceElseDeviceLanguage) {
    const RuleCase& c = GetParam();
    GameHarness::Options o;
    o.language = c.device;
    if (c.stored) o.keys = {{"set_language", *c.stored}};
    GameHarness game(o);
    game.advance(3.5);
    Main_Screen* main = game.screen<Main_Screen>();
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(main->title->getPictureName(), titleName(c.title));
    bool usesStored = c.stored && *c.stored >= 1 && *c.stored <= 11;
    EXPECT_EQ(game.log().count("lockopen"), usesStored ? 1u : 0u);
    EXPECT_EQ(game.log().count("ID0"), usesStored ? 1u : 0u);
    // Reading never writes the key.
    EXPECT_EQ(game.hasKey("set_language"), c.stored.has_value());
}

INSTANTIATE_TEST_SUITE_P(Rule, LanguageRuleTest,
                         ::testing::Values(
                             RuleCase{0, "de", 5}, RuleCase{1, "ja", 1}, RuleCase{6, "en", 6},
                             RuleCase{11, "ar", 11}, RuleCase{12, "ar", 1}, RuleCase{-3, "ru", 10},
                             RuleCase{std::nullopt, "ar", 1}, RuleCase{std::nullopt, "ja", 8},
                             RuleCase{std::nullopt, "it", 3}, RuleCase{std::nullopt, "nl", 3},
                             RuleCase{std::nullopt, "en", 3}, RuleCase{std::nullopt, "zh", 2},
                             RuleCase{std::nullopt, "es_MX", 11}, RuleCase{std::nullopt, "es-419", 11},
                             RuleCase{std::nullopt, "zh-Hant", 2}, RuleCase{std::nullopt, "pt_BR", 3},
                             RuleCase{std::nullopt, "kok", 3}, RuleCase{std::nullopt, "frr", 3},
                             RuleCase{std::nullopt, "arn", 3}, RuleCase{std::nullopt, "ko_KR", 9},
                             RuleCase{std::nullopt, "e", 3}, RuleCase{std::nullopt, "", 3}),
                         [](const ::testing::TestParamInfo<RuleCase>& info) {
                             const RuleCase& c = info.param;
                             std::string stored = !c.stored       ? "none"
                                                  : *c.stored < 0 ? "minus" + std::to_string(-*c.stored)
                                                                  : std::to_string(*c.stored);
                             std::string device = *c.device ? c.device : "empty";
                             std::replace(device.begin(), device.end(), '-', '_');
                             return "Stored_" + stored + "_Device_" + device;
                         });

// A run on the main screen with the language popup just opened.
class PopupTest : public ::testing::Test {
protected:
    explicit PopupTest(GameHarness::Options o = {}) : game(o) {
        game.advance(3.5 + 2.05);  // the main screen's input is back on
        main = game.screen<Main_Screen>();
        eng::Vec2 button = main->language_menu->getPosition();
        game.tap(button.x, button.y);
        opened = game.director().time() - 1.0 / 60;  // built when the finger was lifted
        popup = dynamic_cast<LanguageSelection*>(main->getChildren().back());
    }
    // Runs frames until the popup is `age` seconds old.
    void until(double age) {
        double left = opened + age - game.director().time();
        if (left > 0) game.advance(left);
    }
    // Window position of language button k on the grid.
    eng::Vec2 grid(int k) const { return popup->language_menus[k]->getPosition(); }
    bool closed() const { return popup->getPositionX() > 1e8f; }

    GameHarness game;
    Main_Screen* main = nullptr;
    LanguageSelection* popup = nullptr;
    double opened = 0;
};

TEST_F(PopupTest, NoPickBeforeOneSecondAndNoCloseBeforeTwo) {
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->getLocalZOrder(), 5000);
    size_t taps = game.audio().countEffect("Tap.mp3");

    // Hidden buttons cannot be pressed: the taps land on the backdrop and only click.
    until(0.9);
    game.tap(grid(10).x, grid(10).y);
    game.tap(815, 725);
    EXPECT_EQ(game.audio().countEffect("Tap.mp3") - taps, 2u);
    EXPECT_FALSE(game.hasKey("set_language"));
    EXPECT_EQ(game.screen<Main_Screen>(), main);
    EXPECT_FALSE(closed());

    // From 1.0 s the languages show, but the close button only at 2.0 s.
    until(1.1);
    EXPECT_TRUE(popup->language_buttons[10]->isVisible());
    until(1.9);
    EXPECT_FALSE(popup->close_menu->isVisible());
    game.tap(815, 725);
    EXPECT_FALSE(closed());

    // The backdrop keeps taps from the main screen under it (here its play button).
    game.tap(512, 425);
    EXPECT_TRUE(main->play_button->getBoundingBox().containsPoint({512, 425}));
    EXPECT_EQ(game.audio().countEffect("PLay_button.wav"), 0u);
    EXPECT_EQ(game.screen<Main_Screen>(), main);

    until(2.05);
    game.tap(815, 725);
    EXPECT_TRUE(closed());
    EXPECT_EQ(popup->getParent(), main) << "a closed popup stays in the scene, out of reach";
    EXPECT_EQ(game.audio().countEffect("Tap.mp3") - taps, 5u);
    EXPECT_FALSE(game.hasKey("set_language"));
}

class PopupOnFrameTest : public PopupTest, public ::testing::WithParamInterface<eng::Size> {
protected:
    PopupOnFrameTest() : PopupTest(options()) {}
    static GameHarness::Options options() {
        GameHarness::Options o;
        o.frame = GetParam();
        return o;
    }
    float mean() {
        eng::Size win = game.director().getWinSize();
        return (win.width / 1024 + win.height / 768) / 2;
    }
};

// The popup on a small window is the 1024 x 768 one shrunk: the buttons pulse between 0.5 and 0.6
// of the mean scale, and at every moment of the pulse each button and the close button is the one
// a finger at its centre reaches (nothing drawn over it covers that point), inside the window.
TEST_P(PopupOnFrameTest, EveryButtonOwnsItsCentreThroughoutThePulse) {
    until(2.05);
    ASSERT_TRUE(popup->close_menu->isVisible());
    // In the order they were added: each later one is drawn, and hit, over the earlier ones.
    std::vector<const eng::Node*> controls{popup->close_button};
    for (int k = 0; k <= 10; ++k) controls.push_back(popup->language_buttons[k]);
    eng::Size win = game.director().getWinSize();
    float low = 10, high = 0;
    for (int frame = 0; frame < 125; ++frame) {
        game.frames(1);
        low = std::min(low, popup->language_buttons[4]->getScale());
        high = std::max(high, popup->language_buttons[4]->getScale());
        for (size_t i = 0; i < controls.size(); ++i) {
            eng::Rect box = looptest::worldBox(controls[i]);
            eng::Vec2 centre{box.midX(), box.midY()};
            ASSERT_TRUE(eng::Rect(0, 0, win.width, win.height).containsPoint(centre)) << i;
            for (size_t j = i + 1; j < controls.size(); ++j)
                ASSERT_FALSE(looptest::worldBox(controls[j]).containsPoint(centre))
                    << "control " << j << " covers the centre of control " << i << " at frame " << frame;
        }
    }
    EXPECT_NEAR(low, 0.5f * mean(), 1e-3f);
    EXPECT_NEAR(high, 0.6f * mean(), 1e-3f);
}

// A tap on the close button's centre closes the popup at any moment of the pulse, and picks nothing.
TEST_P(PopupOnFrameTest, CloseButtonClosesAtAnyMomentOfThePulse) {
    for (double age : {2.05, 2.5, 3.0, 3.5}) {
        SCOPED_TRACE(age);
        if (age > 2.05) {
            // The next popup, opened from the same main screen.
            eng::Vec2 button = main->language_menu->getPosition();
            game.tap(button.x, button.y);
            opened = game.director().time() - 1.0 / 60;
            popup = dynamic_cast<LanguageSelection*>(main->getChildren().back());
            ASSERT_NE(popup, nullptr);
        }
        until(age);
        eng::Rect box = looptest::worldBox(popup->close_button);
        game.tap(box.midX(), box.midY());
        ASSERT_FALSE(game.hasKey("set_language")) << "the tap picked a language";
        ASSERT_EQ(game.screen<Main_Screen>(), main);
        EXPECT_TRUE(closed());
    }
}

INSTANTIATE_TEST_SUITE_P(Frames, PopupOnFrameTest,
                         ::testing::Values(eng::Size{568, 320}, eng::Size{480, 320}, eng::Size{1136, 640},
                                           eng::Size{960, 640}, eng::Size{1024, 768}),
                         [](const ::testing::TestParamInfo<eng::Size>& info) {
                             return "F" + std::to_string(static_cast<int>(info.param.width)) + "x" +
                                    std::to_string(static_cast<int>(info.param.height));
                         });

struct PickCase {
    eng::Size frame;
    int button;
};

class PickTest : public PopupTest, public ::testing::WithParamInterface<PickCase> {
protected:
    PickTest() : PopupTest(options()) {}
    static GameHarness::Options options() {
        GameHarness::Options o;
        o.frame = GetParam().frame;
        return o;
    }
};

TEST_P(PickTest, PickStoresTheNumberAndRebuildsTheMainScreen) {
    const int k = GetParam().button;
    until(1.05);
    game.host().clear();
    size_t flourishes = game.audio().countEffect("Kestrova_Riddle_Title.mp3");
    game.tap(grid(k).x, grid(k).y);

    EXPECT_EQ(game.key("set_language"), k + 1);
    eng::SettingsStore reread(game.savedFolder());
    EXPECT_EQ(reread.getInt("set_language"), k + 1) << "flushed";
    EXPECT_EQ(LanguageID, k);
    EXPECT_EQ(game.log().count("lang_id" + std::to_string(k)), 1u);
    EXPECT_EQ(game.log().count("ID" + std::to_string(k)), 1u);

    Main_Screen* rebuilt = game.screen<Main_Screen>();
    ASSERT_NE(rebuilt, nullptr);
    EXPECT_NE(rebuilt, main);
    EXPECT_FALSE(game.director().isInTransition());
    EXPECT_EQ(rebuilt->title->getPictureName(), titleName(k + 1));
    EXPECT_EQ(countOf(game.host().methods(), "showChartboost_FULLAD"), 1u);
    game.advance(0.6);
    EXPECT_EQ(game.audio().countEffect("Kestrova_Riddle_Title.mp3") - flourishes, 1u);
    EXPECT_TRUE(Mainscreen_setting && Mainscreen_setting->open);
}

// Button 2 is English, the language already shown on an English device.
INSTANTIATE_TEST_SUITE_P(Picks, PickTest,
                         ::testing::Values(PickCase{{1024, 768}, 0}, PickCase{{1024, 768}, 2},
                                           PickCase{{1024, 768}, 10}, PickCase{{960, 640}, 10},
                                           PickCase{{960, 640}, 6}),
                         [](const ::testing::TestParamInfo<PickCase>& info) {
                             return "W" + std::to_string(static_cast<int>(info.param.frame.width)) +
                                    "_Button" + std::to_string(info.param.button);
                         });

TEST(FrontScreens, FreshStoreToLevelScreenThroughALanguagePick) {
    GameHarness game;
    game.advance(3.5);
    ASSERT_EQ(game.screenClass(), "Main_Screen");
    game.advance(2.05);
    game.tap(80.303f, 195.311f);
    game.advance(1.05);
    game.tap(310, 510);  // button 3: title 4
    EXPECT_EQ(game.key("set_language"), 4);
    Main_Screen* main = game.screen<Main_Screen>();
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(main->title->getPictureName(), "Language_title_4.png");

    game.advance(2.05);
    game.tap(512, 360);
    EXPECT_EQ(game.audio().countEffect("PLay_button.wav"), 1u);
    game.advance(1.05);
    EXPECT_FALSE(game.director().isInTransition());
    EXPECT_EQ(game.screenClass(), "Level_Screen");
    EXPECT_EQ(game.audio().music(), "Plumora.mp3");
    EXPECT_TRUE(game.audio().musicPlaying());
}

}  // namespace
