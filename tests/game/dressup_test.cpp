#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "activities/Level_3_Dressup_View.h"
#include "activities/Level_7_Dressup_Sleeping_view.h"
#include "app/GameState.h"
#include "game/loop_support.h"
#include "screens/Setting_Playarea.h"

using looptest::centreOf;
using test::GameHarness;

namespace {

// A picture at a design position with its local z.
struct Part {
    const char* picture;
    eng::Vec2 design;
    int z;
};

// One tool button as the player sees it, and the item it changes.
struct Tool {
    const char* button;
    eng::Vec2 buttonDesign;
    // Item pictures; %d is the picture number.
    const char* pattern;
    // The item lies in the figure's container (else directly in the scene).
    bool inContainer;
};

// What the two activities look like and how they differ.
struct LevelCase {
    const char* name;
    int level;
    eng::Scene* (*scene)();
    Setting_Playarea** panel;
    int pictures;
    // The container's children in the order they are added, the items among them.
    std::vector<Part> figure;
    // Scene pictures added between the container and the buttons (the bed sheet).
    std::vector<Part> sceneItems;
    std::vector<Tool> tools;
    // The line logged by the first touch that ends at (300, 100).
    const char* firstTouchLine;
};

// clang-format off
const LevelCase kDressup{
    "Dressup", 3, &Level_3_Dressup_View::createScene, &Setting_dressupView, 8,
    {
        {"Dressup_Body.png", {515.98645f, 285.162903f}, 0},
        {"Dressup_Eye-White-Part.png", {512.001221f, 497.81308f}, 0},
        {"Dressup_Left-Eye-Ball.png", {456.093201f, 497.81308f}, 0},
        {"Dressup_Right-EYe-Ball.png", {562.91748f, 497.81308f}, 0},
        {"Dressup_Face.png", {510.004517f, 522.772034f}, 10},
        {"Dressup_Eye-Lash.png", {510.004517f, 521.773682f}, 10},
        {"Dressup_Lips.png", {506.011108f, 419.941162f}, 11},
        {"Dressup_Glass 8_Use.png", {512.999634f, 499.809814f}, 20},
        {"Dressup_Hair 8_Use.png", {509.006195f, 549.727661f}, 20},
        {"Dressup_Cap 8_Use.png", {518.989746f, 630.545349f}, 20},
        {"Dressup_Dress 8_Use.png", {516.984802f, 298.14151f}, 9},
        {"Dressup_Shoe 8_Use.png", {514.988159f, 163.363251f}, 20},
    },
    {},
    {
        {"Dressup_Tool_1_Penal.png", {934.306458f, 683.507629f}, "Dressup_Cap %d_Use.png", true},
        {"Dressup_Tool_2_Penal.png", {936.303284f, 567.69812f}, "Dressup_Hair %d_Use.png", true},
        {"Dressup_Tool_3_Penal.png", {936.303284f, 460.87384f}, "Dressup_Glass %d_Use.png", true},
        {"Dressup_Tool_4_Penal.png", {934.306458f, 323.100494f}, "Dressup_Dress %d_Use.png", true},
        {"Dressup_Tool_5_Penal.png", {932.309814f, 196.309052f}, "Dressup_Shoe %d_Use.png", true},
    },
    "image_flower[1]->setPosition(Vec2(300.000000,100.000000));",
};

const LevelCase kBedtime{
    "Bedtime", 7, &Level_7_Dressup_Sleeping_view::createScene, &setting_sleepingView, 5,
    {
        {"Dressup_Body.png", {515.98645f, 285.162903f}, 0},
        {"Dressup_Eye-White-Part.png", {512.001221f, 497.81308f}, 0},
        {"Dressup_Left-Eye-Ball.png", {456.093201f, 497.81308f}, 0},
        {"Dressup_Right-EYe-Ball.png", {562.91748f, 497.81308f}, 0},
        {"Dressup_Face.png", {510.004517f, 522.772034f}, 10},
        {"Dressup_Hair 1_Use.png", {507.00946f, 546.732605f}, 10},
        {"Dressup_Eye-Lash.png", {511.002899f, 509.793365f}, 10},
        {"Dressup_Lips.png", {506.011108f, 419.941162f}, 11},
        {"Sleeping_view_Toy-5_Use.png", {273.393799f, 220.337006f}, 20},
        {"Sleeping_view_Mobile-Toy-5_Use.png", {247.436478f, 637.583191f}, 20},
    },
    {{"Sleeping_view_Bad-5_Use.png", {485.045593f, 347.061096f}, 0}},
    {
        {"Sleeping_view_Toy_Penal_Button.png", {934.306458f, 683.507629f},
         "Sleeping_view_Toy-%d_Use.png", true},
        {"Sleeping_view_Mobile-Toy-Button_Penal.png", {926.303284f, 470.69812f},
         "Sleeping_view_Mobile-Toy-%d_Use.png", true},
        {"Sleeping_view_Bad_Button_Penal.png", {934.306458f, 240.100494f},
         "Sleeping_view_Bad-%d_Use.png", false},
    },
    "image_flower[1]->setPosition(Vec2(POSX*300.000000,100.000000));",
};
// clang-format on

std::string picture(const Tool& tool, int n) {
    char name[96];
    std::snprintf(name, sizeof name, tool.pattern, n);
    return name;
}

// Children in draw order: by z, equal z in the order added.
template <class T>
std::vector<T> drawOrder(std::vector<T> v) {
    std::stable_sort(v.begin(), v.end(), [](const T& a, const T& b) { return a.z < b.z; });
    return v;
}

// One of the two activities, entered from a store in which "level_open" is `levelOpen`.
struct Fixture {
    Fixture(const LevelCase& c, int levelOpen, eng::Size frame = {1024, 768})
        : level(c), game(options(levelOpen, frame)) {
        looptest::show(game, c.scene());
        scene = game.screen<DressupActivity>();
    }
    static GameHarness::Options options(int levelOpen, eng::Size frame) {
        return looptest::storeAtLevel(levelOpen, frame);
    }

    // Taps tool i's button at its centre; the handler runs when the finger lifts.
    void tapTool(int i) { looptest::tapNode(game, scene->tool_button[i]); }
    // Taps tool i's button and waits until the buttons are on again.
    void useTool(int i) {
        tapTool(i);
        game.advance(1.3);
    }
    std::vector<std::string> itemPictures() const {
        std::vector<std::string> v;
        for (int i = 0; i < scene->toolCount(); ++i) v.push_back(scene->item[i]->getPictureName());
        return v;
    }
    size_t glitters() { return game.audio().countEffect("spa_glitter.mp3"); }

    const LevelCase& level;
    GameHarness game;
    DressupActivity* scene = nullptr;
};

class DressupLevelTest : public ::testing::TestWithParam<const LevelCase*> {};

TEST_P(DressupLevelTest, BuiltInOrderWithEveryItemOnItsLastPicture) {
    const LevelCase& c = *GetParam();
    Fixture f(c, c.level);
    DressupActivity* s = f.scene;
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->toolCount(), static_cast<int>(c.tools.size()));
    EXPECT_EQ(s->tools_tried, 0);
    EXPECT_EQ(s->log_counter, 1);

    // The container, faint, at (-20, 0) on a tablet, not breathing.
    ASSERT_NE(s->character, nullptr);
    EXPECT_EQ(s->character->getPosition(), eng::Vec2(-20, 0));
    EXPECT_EQ(s->character->getContentSize(), eng::Size(1024, 768));
    EXPECT_EQ(s->character->getLocalZOrder(), 5);
    EXPECT_EQ(s->character->getNumberOfRunningActions(), 0u);

    // Its pictures in draw order.
    std::vector<Part> expected = drawOrder(c.figure);
    const auto& kids = s->character->getChildren();
    ASSERT_EQ(kids.size(), expected.size());
    for (size_t k = 0; k < kids.size(); ++k) {
        auto* part = static_cast<eng::Sprite*>(kids[k]);
        EXPECT_EQ(part->getPictureName(), expected[k].picture) << k;
        EXPECT_EQ(part->getPosition(), expected[k].design) << expected[k].picture;
        EXPECT_EQ(part->getLocalZOrder(), expected[k].z) << expected[k].picture;
        EXPECT_EQ(part->getScaleX(), 1.0f);
    }

    // Every item shows its last picture while its index is 1; the bed sheet lies in the scene.
    for (int i = 0; i < s->toolCount(); ++i) {
        const Tool& tool = c.tools[i];
        EXPECT_EQ(s->item_index[i], 1);
        EXPECT_FALSE(s->tried[i]);
        EXPECT_EQ(s->item[i]->getPictureName(), picture(tool, c.pictures));
        EXPECT_EQ(s->item[i]->getParent(), tool.inContainer ? static_cast<eng::Node*>(s->character) : s);

        EXPECT_EQ(s->tool_button[i]->getNormalImage()->getPictureName(), tool.button);
        EXPECT_EQ(s->tool_button[i]->getSelectedImage()->getPictureName(), tool.button);
        EXPECT_EQ(s->tool_menu[i]->getPosition(), tool.buttonDesign);
        EXPECT_EQ(s->tool_menu[i]->getLocalZOrder(), 500);
        EXPECT_EQ(s->tool_button[i]->getParent(), s->tool_menu[i]);
        EXPECT_EQ(s->tool_menu[i]->getChildren().size(), 1u);
    }

    // The scene in draw order: background, bed sheet and side panel, figure, buttons, settings panel.
    std::vector<eng::Node*> order{s->background};
    for (int i = 0; i < s->toolCount(); ++i)
        if (!c.tools[i].inContainer) order.push_back(s->item[i]);
    order.push_back(s->side_panel);
    order.push_back(s->character);
    for (int i = 0; i < s->toolCount(); ++i) order.push_back(s->tool_menu[i]);
    order.push_back(s->setting_panel);
    EXPECT_EQ(s->getChildren(), order);
    for (const Part& p : c.sceneItems) {
        auto* sheet = s->item[s->toolCount() - 1];
        EXPECT_EQ(sheet->getPictureName(), p.picture);
        EXPECT_EQ(sheet->getPosition(), p.design);
        EXPECT_EQ(sheet->getLocalZOrder(), p.z);
    }
    EXPECT_EQ(s->side_panel->getPictureName(), "Care_View_Side-Penal.png");
    EXPECT_EQ(s->side_panel->getPosition(), eng::Vec2(927, 426));
    EXPECT_EQ(*c.panel, s->setting_panel);
    EXPECT_FALSE(s->setting_panel->open);

    // No hint pulse at set-up.
    for (int i = 0; i < s->toolCount(); ++i) EXPECT_EQ(s->tool_button[i]->getNumberOfRunningActions(), 0u);
}

TEST_P(DressupLevelTest, EachButtonCyclesOnlyItsItemWithABurstOnItAndCountsOnce) {
    const LevelCase& c = *GetParam();
    Fixture f(c, c.level);
    DressupActivity* s = f.scene;
    const int n = s->toolCount();
    size_t taps = 0;

    for (int i = 0; i < n; ++i) {
        // One more tap than there are pictures: 1, 2, ..., last, then 1 again.
        for (int k = 1; k <= c.pictures + 1; ++k) {
            std::vector<std::string> before = f.itemPictures();
            f.tapTool(i);
            ++taps;
            std::vector<std::string> after = before;
            after[i] = picture(c.tools[i], (k - 1) % c.pictures + 1);
            ASSERT_EQ(f.itemPictures(), after) << c.tools[i].pattern << " tap " << k;
            EXPECT_EQ(f.glitters(), taps);
            // The burst takes the item's own position, whatever its parent.
            ASSERT_NE(s->current_burst, nullptr);
            EXPECT_EQ(s->current_burst->getPosition(), s->item[i]->getPosition());
            EXPECT_EQ(s->current_burst->getParent(), s);
            f.game.advance(1.3);
        }
        EXPECT_TRUE(s->tried[i]);
        EXPECT_EQ(s->tools_tried, i + 1) << "repeated taps on one tool count once";
        bool done = i == n - 1;
        EXPECT_EQ(s->setting_panel->open, done);
        EXPECT_EQ(f.game.key("level_open"), c.level == 7 || !done ? c.level : c.level + 1);
        EXPECT_EQ(f.game.log().withPrefix("ferrow level_open=").size(), done ? 1u : 0u);
    }
}

TEST_P(DressupLevelTest, TappedButtonPulsesOnceAndEveryButtonRestsForOnePointTwoSeconds) {
    const LevelCase& c = *GetParam();
    Fixture f(c, c.level);
    DressupActivity* s = f.scene;
    eng::MenuItemImage* first = s->tool_button[0];

    f.tapTool(0);
    ASSERT_EQ(s->item_index[0], 2);
    for (int i = 0; i < s->toolCount(); ++i) EXPECT_FALSE(s->tool_menu[i]->isEnabled()) << i;
    EXPECT_EQ(first->getOpacity(), 255);
    f.game.advance(0.45);
    EXPECT_NEAR(first->getScaleX(), 0.5f, 0.05f);
    for (int i = 1; i < s->toolCount(); ++i) EXPECT_EQ(s->tool_button[i]->getScaleX(), 1.0f) << i;

    // Taps on any button while they rest are ignored by the buttons and fall to the scene.
    size_t glitter = f.glitters();
    f.tapTool(1);
    f.game.advance(0.55);
    EXPECT_NEAR(first->getScaleX(), 1.0f, 0.01f);
    EXPECT_EQ(first->getNumberOfRunningActions(), 0u) << "the pulse runs once";
    f.tapTool(0);
    EXPECT_EQ(s->item_index[0], 2);
    EXPECT_EQ(s->item_index[1], 1);
    EXPECT_FALSE(s->tried[1]);
    EXPECT_EQ(f.glitters(), glitter);
    EXPECT_EQ(f.game.log().withPrefix("image_flower[").size(), 2u);

    // Past 1.2 s they work again.
    f.game.advance(0.15);
    for (int i = 0; i < s->toolCount(); ++i) EXPECT_TRUE(s->tool_menu[i]->isEnabled()) << i;
    f.tapTool(1);
    EXPECT_EQ(s->item_index[1], 2);
    EXPECT_TRUE(s->tried[1]);
    EXPECT_EQ(f.glitters(), glitter + 1);
    EXPECT_EQ(f.game.log().withPrefix("image_flower[").size(), 2u) << "a button takes its touch";
}

TEST_P(DressupLevelTest, TouchEndsOffTheButtonsLogTheirPositionWithARunningCounter) {
    const LevelCase& c = *GetParam();
    Fixture f(c, c.level);
    f.game.tap(300, 100);
    f.game.drag(200, 200, 640, 500, 5, 0.2);
    auto lines = f.game.log().withPrefix("image_flower[");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], c.firstTouchLine);
    EXPECT_EQ(lines[1].rfind("image_flower[2]->setPosition(Vec2(", 0), 0u) << lines[1];
    EXPECT_NE(lines[1].find("640.000000,500.000000));"), std::string::npos) << lines[1];
    EXPECT_EQ(f.scene->log_counter, 3);
    EXPECT_EQ(f.scene->tools_tried, 0);
    EXPECT_EQ(f.glitters(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Dressup, DressupLevelTest, ::testing::Values(&kDressup));
INSTANTIATE_TEST_SUITE_P(Bedtime, DressupLevelTest, ::testing::Values(&kBedtime));

struct CompletionCase {
    const LevelCase* level;
    int before;
    int after;
};

class DressupCompletionTest : public ::testing::TestWithParam<CompletionCase> {};

TEST_P(DressupCompletionTest, TheLastNewToolBurstsThenCompletesOnceAndButtonsKeepWorking) {
    const CompletionCase& cc = GetParam();
    const LevelCase& c = *cc.level;
    Fixture f(c, cc.before);
    DressupActivity* s = f.scene;
    const int n = s->toolCount();

    // Every tool but the last, in reverse order, some twice: not yet done.
    for (int i = n - 1; i >= 1; --i) f.useTool(i);
    f.useTool(1);
    EXPECT_EQ(s->tools_tried, n - 1);
    EXPECT_FALSE(s->setting_panel->open);
    EXPECT_EQ(f.game.key("level_open"), cc.before);

    size_t from = f.game.audio().calls().size();
    f.tapTool(0);
    EXPECT_EQ(s->tools_tried, n);
    EXPECT_EQ(s->item[0]->getPictureName(), picture(c.tools[0], 1));
    // The burst first, then the panel's toggle sound as it opens.
    const auto& calls = f.game.audio().calls();
    size_t glitter = calls.size(), tap = calls.size();
    for (size_t k = from; k < calls.size(); ++k) {
        if (calls[k].op != "playEffect") continue;
        if (calls[k].file == "spa_glitter.mp3" && glitter == calls.size()) glitter = k;
        if (calls[k].file == "Tap.mp3" && tap == calls.size()) tap = k;
    }
    ASSERT_LT(glitter, calls.size());
    ASSERT_LT(tap, calls.size());
    EXPECT_LT(glitter, tap);
    EXPECT_TRUE(s->setting_panel->open);
    EXPECT_EQ(f.game.key("level_open"), cc.after);
    const bool written = cc.before == c.level;
    EXPECT_EQ(f.game.log().withPrefix("ferrow level_open=").size(), written ? 1u : 0u);
    if (written) {
        EXPECT_TRUE(f.game.log().contains("ferrow level_open=" + std::to_string(cc.after)));
    }
    eng::SettingsStore reread(f.game.savedFolder());
    EXPECT_EQ(reread.getInt("level_open"), cc.after);

    // After the end the buttons still cycle and burst; nothing more is counted or written.
    f.game.advance(1.3);
    size_t bursts = f.glitters();
    size_t taps = f.game.audio().countEffect("Tap.mp3");
    for (int i = 0; i < n; ++i) f.useTool(i);
    EXPECT_EQ(f.glitters(), bursts + n);
    EXPECT_EQ(s->item[0]->getPictureName(), picture(c.tools[0], 2));
    EXPECT_EQ(s->tools_tried, n);
    EXPECT_TRUE(s->setting_panel->open);
    EXPECT_EQ(f.game.audio().countEffect("Tap.mp3"), taps);
    EXPECT_EQ(f.game.key("level_open"), cc.after);
    EXPECT_EQ(f.game.log().withPrefix("ferrow level_open=").size(), written ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(Dressup, DressupCompletionTest,
                         ::testing::Values(CompletionCase{&kDressup, 3, 4}, CompletionCase{&kDressup, 6, 6},
                                           CompletionCase{&kDressup, 2, 2}));
// The last level unlocks nothing: 7 is rewritten as 7, anything else stays.
INSTANTIATE_TEST_SUITE_P(Bedtime, DressupCompletionTest,
                         ::testing::Values(CompletionCase{&kBedtime, 7, 7}, CompletionCase{&kBedtime, 6, 6}));

struct LayoutCase {
    const LevelCase* level;
    eng::Size frame;
    eng::Vec2 container;
    const char* background;
};

class DressupLayoutTest : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(DressupLayoutTest, ContainerOffsetShiftsTheBurstsOfItemsInsideIt) {
    const LayoutCase& lc = GetParam();
    const LevelCase& c = *lc.level;
    Fixture f(c, c.level, lc.frame);
    DressupActivity* s = f.scene;
    EXPECT_EQ(isiphone5, lc.frame == eng::Size(1136, 640));
    EXPECT_EQ(s->background->getPictureName(), lc.background);
    EXPECT_EQ(s->character->getPosition(), lc.container);
    EXPECT_EQ(s->character->getContentSize(), eng::Size(1024, 768)) << "not scaled with the window";

    for (int i = 0; i < s->toolCount(); ++i) {
        EXPECT_NEAR(s->tool_menu[i]->getPositionX(), c.tools[i].buttonDesign.x * s->sx, 1e-3);
        EXPECT_NEAR(s->tool_menu[i]->getPositionY(), c.tools[i].buttonDesign.y * s->sy, 1e-3);
        f.tapTool(i);
        ASSERT_EQ(s->item_index[i], 2) << "the button is hit where it is drawn";
        eng::Vec2 burst = s->current_burst->getPosition();
        EXPECT_EQ(burst, s->item[i]->getPosition());
        // As shown, a container item stands left of its burst by the container's offset.
        eng::Vec2 shown = s->item[i]->getParent()->convertToWorldSpace(s->item[i]->getPosition());
        eng::Vec2 offset = c.tools[i].inContainer ? lc.container : eng::Vec2(0, 0);
        EXPECT_NEAR(burst.x - shown.x, -offset.x, 1e-3);
        EXPECT_NEAR(burst.y - shown.y, -offset.y, 1e-3);
        f.game.advance(1.3);
    }
    EXPECT_TRUE(s->setting_panel->open);
}

// The pulse scales each axis by the button's own scale, so on every frame a button keeps its shape
// through the pulse, ends exactly where it started and never grows into its neighbours.
TEST(DressupPulse, ButtonsKeepTheirShapeThroughThePulseOnEveryFrame) {
    for (const LevelCase* c : {&kDressup, &kBedtime}) {
        for (eng::Size frame : {eng::Size{1136, 640}, eng::Size{568, 320}, eng::Size{960, 640},
                                eng::Size{480, 320}, eng::Size{1024, 768}}) {
            SCOPED_TRACE(std::string(c->name) + " " + std::to_string(static_cast<int>(frame.width)));
            Fixture f(*c, c->level, frame);
            DressupActivity* s = f.scene;
            for (int i = 0; i < s->toolCount(); ++i) {
                eng::MenuItemImage* button = s->tool_button[i];
                f.tapTool(i);
                float low = 1;
                for (int frameNo = 0; frameNo < 80; ++frameNo) {
                    f.game.frames(1);
                    low = std::min(low, button->getScaleX() / s->sx);
                    ASSERT_NEAR(button->getScaleX() / s->sx, button->getScaleY() / s->sy, 1e-4f) << frameNo;
                    for (int j = 0; j < s->toolCount(); ++j)
                        for (int k = j + 1; k < s->toolCount(); ++k)
                            ASSERT_FALSE(looptest::worldBox(s->tool_button[j])
                                             .intersectsRect(looptest::worldBox(s->tool_button[k])))
                                << "buttons " << j << " and " << k << " touch";
                }
                EXPECT_NEAR(low, 0.5f, 0.01f);
                EXPECT_FLOAT_EQ(button->getScaleX(), s->sx);
                EXPECT_FLOAT_EQ(button->getScaleY(), s->sy);
            }
            // A second round of pulses comes back to the same scales.
            f.useTool(1);
            EXPECT_FLOAT_EQ(s->tool_button[1]->getScaleX(), s->sx);
            EXPECT_FLOAT_EQ(s->tool_button[1]->getScaleY(), s->sy);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Dressup, DressupLayoutTest,
    ::testing::Values(LayoutCase{&kDressup, {1024, 768}, {-20, 0}, "Dressup_BG_I-Pad-SIze.png"},
                      LayoutCase{&kDressup, {1136, 640}, {-10, 0}, "Dressup_BG_I-Phone-SIze.png"}));
// The bedtime container does not move on wide phones.
INSTANTIATE_TEST_SUITE_P(
    Bedtime, DressupLayoutTest,
    ::testing::Values(LayoutCase{&kBedtime, {1024, 768}, {-20, 0}, "Care_View_BG_I Pad Size.png"},
                      LayoutCase{&kBedtime, {1136, 640}, {-20, 0}, "Care_View_BG_I Phone Size.png"}));

}  // namespace
