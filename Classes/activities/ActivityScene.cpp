/*
 * Holds the table of the seven activities and the frame that turns one row into a running scene.
 * initActivity works out the window scales, makes the panel and the background, then calls the
 * hooks a level overrides, in an order they rely on. During play tool_effect and stop_tool_effect
 * handle the hints and partice the rewards. completion_step is reached from partice through the
 * burst goal, or is called by the level itself. The panel is also shared through the global named
 * in the level's row, which the scene sets and its destructor clears.
 */
#include "activities/ActivityScene.h"

#include "activities/RewardBurst.h"
#include "app/GameState.h"
#include "screens/Level_Screen.h"
#include "screens/Main_Screen.h"
#include "screens/Setting_Playarea.h"

namespace {

using BT = BackTarget;
using FK = FigureKind;

// One row per activity; the burst goal is 0 where the level's own task runs the completion step.
// clang-format off
const ActivityLevel kLevels[7] = {
    // n, panel global, open mode, panel position, tablet and phone backgrounds,
    // back key, figure, hint pulse factor and repeat, burst goal
    {1, &setting_Bath_view, 1, {850, 600},
     "plumora_BG_I-Pad-Size.png", "plumora_BG_I-Phone-Size.png",
     BT::LevelScreen, FK::Breathing, 0.8f, true, 0},
    {2, &setting_careView, 3, {0, 600},
     "Care_View_BG_I Pad Size.png", "Care_View_BG_I Phone Size.png",
     BT::LevelScreen, FK::Standard, 0.8f, true, 5},
    {3, &Setting_dressupView, 1, {0, 600},
     "Dressup_BG_I-Pad-SIze.png", "Dressup_BG_I-Phone-SIze.png",
     BT::MainScreen, FK::Standard, 0.5f, false, 0},
    {4, &setting_eatting, 1, {0, 600},
     "Eatting_view_Bg_I-Pad-Size.png", "Eatting_view_Bg_Iphone5-Size.png",
     BT::LevelScreen, FK::Standard, 0.8f, true, 3},
    {5, &setting_playground, 1, {0, 600},
     "PlayGround_view_BG_I-Pad-Size.png", "PlayGround_view_BG_I-Phone-Size.png",
     BT::MainScreen, FK::HalfSize, 0.7f, true, 7},
    {6, &setting_cleaning, 3, {0, 600},
     "Cleaning_view_BG_-I-Pad-Size.png", "Cleaning_view_BG_-I-Phone-Size.png",
     BT::LevelScreen, FK::None, 0.8f, true, 0},
    {7, &setting_sleepingView, 1, {0, 600},
     "Care_View_BG_I Pad Size.png", "Care_View_BG_I Phone Size.png",
     BT::LevelScreen, FK::Bedtime, 0.5f, false, 0},
};
// clang-format on

// The figure's container is almost transparent; it only holds the parts together.
constexpr eng::Color4B kFigureColour{123, 132, 125, 12};

}  // namespace

const ActivityLevel* activityLevel(int n) {
    return n >= 1 && n <= 7 ? &kLevels[n - 1] : nullptr;
}

// levelNumber must be 1 to 7, as the null for other numbers cannot be bound. m_level refers to the
// static row itself.
ActivityScene::ActivityScene(int levelNumber) : m_level(*activityLevel(levelNumber)) {}

// Clears the global only while it still holds this scene's panel. If a newer scene of the same
// level has stored its own, the comparison fails and that pointer stays.
ActivityScene::~ActivityScene() {
    // The global must not outlive the panel it points at.
    if (*m_level.panelGlobal == setting_panel) *m_level.panelGlobal = nullptr;
}

bool ActivityScene::initActivity() {
    if (!eng::Layer::init()) return false;
    eng::Size win = eng::Director::get()->getWinSize();
    // With a 568 x 320 window sx is about 0.555, sy 0.417 and m 0.486. They are needed before the
    // first place() call.
    sx = win.width / 1024.0f;
    sy = win.height / 768.0f;
    m = (sx + sy) / 2;

    // Comes before the building hooks, so a value that a hook sets is not reset afterwards.
    startValues();

    setting_panel_open_mode = m_level.openMode;
    setting_panel = Setting_Playarea::create();
    if (!setting_panel) return false;
    *m_level.panelGlobal = setting_panel;
    setting_panel->setPosition(place(m_level.panelDesign.x, m_level.panelDesign.y));
    setting_panel->open = false;
    addChild(setting_panel, 9000);

    if (isiphone5) {
        background = eng::Sprite::create(m_level.phoneBackground);
        background->setPosition(win.width / 2, win.height / 2);
    } else {
        background = eng::Sprite::create(m_level.tabletBackground);
        background->setPosition(place(512, 384));
        background->setScale(sx, sy);
    }
    addChild(background);

    frontPictures();

    if (m_level.figure != FigureKind::None) set_Character(1.0f);
    world_Design(1.0f);
    tool_create(1.0f);

    // Has to follow tool_create, which makes the tools a level can name here.
    if (eng::Node* hint = firstHintTool()) tool_effect(hint);

    setTouchEnabled(true);

    setKeypadEnabled(true);
    return true;
}

void ActivityScene::set_Character(float) {}

void ActivityScene::world_Design(float) {}

void ActivityScene::tool_create(float) {}

// Must run before addFigurePart, which adds to character. With FigureKind::None nothing is created
// and character stays null.
eng::LayerColor* ActivityScene::createFigureContainer() {
    switch (m_level.figure) {
        case FigureKind::Breathing:
            character = eng::LayerColor::create(kFigureColour, 1024 * sx, 768 * sy);
            character->setPosition(0, 0);
            character->runAction(eng::RepeatForever::create(eng::Sequence::create(
                {eng::ScaleTo::create(1.0f, 0.97f), eng::ScaleTo::create(1.0f, 1.0f)})));
            break;
        case FigureKind::Standard:
            character = eng::LayerColor::create(kFigureColour, 1024, 768);
            character->setPosition(isiphone5 ? eng::Vec2(-10, 0) : eng::Vec2(-20, 0));
            break;
        case FigureKind::HalfSize:
            character = eng::LayerColor::create(kFigureColour, 1024, 768);
            character->setPosition(isiphone5 ? eng::Vec2(-125, -87) : eng::Vec2(-20, 60));
            character->setScale(0.5f);
            break;
        case FigureKind::Bedtime:
            character = eng::LayerColor::create(kFigureColour, 1024, 768);
            character->setPosition(-20, 0);
            break;
        case FigureKind::None:
            return nullptr;
    }
    addChild(character, 5);
    return character;
}

eng::Sprite* ActivityScene::addFigurePart(const char* picture, eng::Vec2 design, int z) {
    auto* part = eng::Sprite::create(picture);
    part->setPosition(place(design.x, design.y));
    part->setScale(sx, sy);
    character->addChild(part, z);
    return part;
}

eng::Sprite* ActivityScene::addSprite(const char* picture, eng::Vec2 design, int z) {
    auto* sprite = eng::Sprite::create(picture);
    sprite->setPosition(place(design.x, design.y));
    sprite->setScale(sx, sy);
    addChild(sprite, z);
    return sprite;
}

// try_emplace stores the tool's scale on its first pulse only; later calls get that stored value
// back, even when the tool is in mid-pulse. With factor 0.8 and a rest scale of (0.5, 0.4) the
// pulse goes to (0.4, 0.32) and back in 1 s.
void ActivityScene::tool_effect(eng::Node* tool) {
    tool->setOpacity(255);
    // Per axis: a button placed with the window scales (sx, sy) keeps its shape on wide phones.
    const eng::Vec2 rest =
        m_restScale.try_emplace(tool, eng::Vec2{tool->getScaleX(), tool->getScaleY()}).first->second;
    const float f = m_level.pulseFactor;
    auto* pulse = eng::Sequence::create(
        {eng::ScaleTo::create(0.5f, f * rest.x, f * rest.y), eng::ScaleTo::create(0.5f, rest.x, rest.y)});
    tool->runAction(m_level.pulseForever ? static_cast<eng::Action*>(eng::RepeatForever::create(pulse))
                                         : pulse);
}

// The scale is put back after the actions stop, since a running pulse would overwrite it. A tool
// that never pulsed has no entry and keeps its scale.
void ActivityScene::stop_tool_effect(eng::Node* tool) {
    tool->stopAllActions();
    auto it = m_restScale.find(tool);
    if (it != m_restScale.end()) tool->setScale(it->second.x, it->second.y);
}

void ActivityScene::partice(float) {
    current_burst = playRewardBurst(this, {burst_x, burst_y}, true);
    // The counter moves only where a goal is set, and the test for equality makes the step run
    // once: with goal 5 the fifth burst triggers it and the sixth does not.
    if (m_level.burstGoal > 0 && ++burst_count == m_level.burstGoal) completion_step();
}

void ActivityScene::set_touch_enable(float) {
    eng::Director::get()->events().setEnabled(true);
}

void ActivityScene::inputOff(float seconds) {
    eng::Director::get()->events().setEnabled(false);
    // Each pause takes the next number and its timer keeps a copy. If pause 1 (3 s) is followed 1
    // s later by pause 2 (3 s), timer 1 finds 2 and does nothing; timer 2 turns the input on at 4
    // s.
    const int pause = ++m_inputPauses;
    scheduleOnce(
        [this, pause](float dt) {
            if (pause == m_inputPauses) set_touch_enable(dt);
        },
        seconds);
}

void ActivityScene::completion_step() {
    Setting_Playarea* panel = *m_level.panelGlobal;
    // The toggle is pressed only on a closed panel, so one the player has already opened is left
    // as it is.
    if (panel && !panel->open) panel->panel_clicked(panel->buttons[PanelBase::kToggle]);

    const int n = m_level.number;
    // Finishing level 3 with 3 open writes 4; replaying level 2 after that changes nothing. Level
    // 7 is the last, so it writes 7 again.
    if (levelOpen() == n) {
        writeKey(keys::level_open, n == 7 ? 7 : n + 1);
        eng::log("ferrow level_open=%d", readKey(keys::level_open));
    }
}

bool ActivityScene::onTouchBegan(eng::Touch*, eng::Event*) {
    return true;
}

void ActivityScene::onTouchMoved(eng::Touch*, eng::Event*) {}

void ActivityScene::onTouchEnded(eng::Touch*, eng::Event*) {}

eng::SceneFactory ActivityScene::backTargetScene() const {
    return m_level.back == BackTarget::MainScreen ? &Main_Screen::createScene : &Level_Screen::createScene;
}

void ActivityScene::onKeyReleased(eng::KeyCode code, eng::Event*) {
    if (code != eng::KeyCode::Back) return;
    eng::log("You pressed back button");
    eng::Director::get()->replaceScene(eng::Transition::fade(0.3f, backTargetScene()));
}
