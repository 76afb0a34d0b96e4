/*
 * Builds the title screen and routes its touches to the level select, the video, the story or the
 * title's own flourish. init creates the title from the stored or the device language, and the
 * rest of the screen relies on that sprite being there. Half a second later a timer plays the
 * flourish and opens the settings panel. Flourish and video both switch input off for the whole
 * application and leave it to a timer calling set_touch_enable to switch it on again.
 */
#include "screens/Main_Screen.h"

#include <cstdio>

#include "app/AdmobHelper.h"
#include "app/GameState.h"
#include "screens/Baby_setting_panel.h"
#include "screens/Description_Screen.h"
#include "screens/LanguageSelection.h"
#include "screens/Level_Screen.h"

using eng::Director;
using eng::Vec2;

namespace {

std::string titlePicture(int n) {
    char name[64];
    std::snprintf(name, sizeof name, "Language_title_%d.png", n);
    return name;
}

}  // namespace

eng::Scene* Main_Screen::createScene() { return eng::Scene::createWith<Main_Screen>(); }

Main_Screen* Main_Screen::create() { return eng::makeAutoreleased<Main_Screen>(); }

// The stored choice wins over the device: (7, "fr") gives 7, while (0, "fr_CA") gives 4 and (0,
// "pt_BR") falls through the table to 3.
int Main_Screen::titleNumber(int storedLanguage, const std::string& deviceLanguage) {
    if (storedLanguage >= 1 && storedLanguage <= 11) return storedLanguage;
    // The language is everything before the region or script ("es-419", "zh-Hant", "pt_BR"); a
    // three-letter language such as "kok" is its own code, not the two-letter one it starts with.
    const std::string code = deviceLanguage.substr(0, deviceLanguage.find_first_of("_-"));
    // Titles 6 and 7 have no row here, so they appear only when they are the stored choice.
    static const struct {
        const char* code;
        int title;
    } table[] = {{"ar", 1}, {"zh", 2}, {"en", 3},  {"fr", 4}, {"de", 5},
                 {"ja", 8}, {"ko", 9}, {"ru", 10}, {"es", 11}};
    // The whole code is compared, not a prefix. A device code without "_" or "-" is used in full,
    // because substr then runs to the end of the string.
    for (const auto& row : table)
        if (code == row.code) return row.title;
    return 3;
}

bool Main_Screen::init() {
    if (!eng::Layer::init()) return false;
    Director* director = Director::get();
    eng::Size win = director->getWinSize();
    sx = win.width / 1024;
    sy = win.height / 768;
    m = (sx + sy) / 2;

    Baby_setting_panel* panel = Baby_setting_panel::create();
    Mainscreen_setting = panel;
    if (panel) {
        // The panel's buttons stand at design (100, 100) within it, so this offset puts them at
        // design (80, 700), near the top left corner.
        panel->setPosition(-20 * sx, 600 * sy);
        addChild(panel, 100);
    }

    background = eng::Sprite::create("MainScreen_BG_I Pad Size.png");
    background->setPosition(512 * sx, 384 * sy);
    background->setScale(sx, sy);
    addChild(background, 0);

    int stored = readKey(keys::set_language);
    // Either branch must leave title set, since the lines below use it without a check. A stored
    // value outside 1 to 11, such as 0, takes the device language instead.
    if (stored >= 1 && stored <= 11) {
        IS_LANG_CHANGED(0.1f);
    } else {
        title = eng::Sprite::create(titlePicture(titleNumber(stored, director->deviceLanguage())));
    }
    title->setPosition(476.028f * sx, 619.613f * sy);
    title->setScale(sx, sy);
    title->runAction(eng::RepeatForever::create(
        eng::Sequence::create({eng::RotateTo::create(0.5f, -3), eng::RotateTo::create(0.5f, 3)})));
    addChild(title, 0);

    character = eng::Sprite::create("MainScreen_Characer-1.png");
    character->setPosition(883 * sx, 463 * sy);
    character->setScale(sx, sy);
    addChild(character, 0);
    const std::string open = "MainScreen_Characer-1.png", blink = "MainScreen_Characer-2.png";
    // Seven pictures of 0.2 s make a 1.4 s loop; the eyes change only in the fourth, from 0.6 s to
    // 0.8 s.
    character->runAction(eng::RepeatForever::create(
        eng::Animate::create(eng::Animation::create({open, open, open, blink, open, open, open}, 0.2f))));

    play_button = eng::Sprite::create("Setting_Play-Button.png");
    play_button->setPosition(512 * sx, 360 * sy);
    play_button->setScale(m);
    addChild(play_button, 0);
    play_button->runAction(eng::RepeatForever::create(eng::RotateBy::create(4, 360)));
    // Runs beside the rotation: one turn takes 4 s and one pulse 2 s. The scales are absolute, so
    // they have to carry m, or the button would jump to its unscaled size.
    play_button->runAction(eng::RepeatForever::create(
        eng::Sequence::create({eng::ScaleTo::create(1.0f, 0.97f * m), eng::ScaleTo::create(1.0f, m)})));

    video_button = eng::Sprite::create("Setting_Video-Ads.png");
    video_button->setPosition(950 * sx, 200 * sy);
    video_button->setScale(1);
    addChild(video_button, 100);
    video_button->setScale(m);
    video_button->runAction(eng::RepeatForever::create(
        eng::Sequence::create({eng::ScaleTo::create(0.8f, 0.85f * m), eng::ScaleTo::create(0.5f, m)})));

    // Kept far outside the window: the story is reachable only by code, never by a touch.
    story_button = eng::Sprite::create("Setting_Close.png");
    story_button->setPosition(9660000 * sx, 700 * sy);
    story_button->setScale(m);
    addChild(story_button, 100);

    // The callback uses the title and the panel's toggle button, which are both in place by the
    // time it fires.
    scheduleOnce([this](float dt) { view_complete_SettingOPEN(dt); }, 0.5f);

    language_button = eng::MenuItemImage::create("Multi_Button.png", "Multi_Button.png",
                                                 [this](eng::Ref* sender) { MultiLang_clicked(sender); });
    language_button->setScale(m);
    language_menu = eng::Menu::create({language_button});
    language_menu->setPosition(80.303f * sx, 195.311f * sy);
    addChild(language_menu, 500);

    world_Design(1.0f);

    AdmobHelper::SHOW_CHARTBOOST_FULLSCREEN();

    setTouchEnabled(true);

    // Until this fires, the back key does not reach onKeyReleased. The flourish that starts at 0.5
    // s also holds input off until 2.0 s, so both waits have to pass.
    scheduleOnce([this](float dt) { set_keypad_enable(dt); }, 1.0f);

    auto* keysListener = eng::KeyListener::create();
    keysListener->onKeyReleased = [](eng::KeyCode, eng::Event*) {};
    director->events().addKeyListener(keysListener, this);
    return true;
}

void Main_Screen::world_Design(float) {
    thought_bubble = eng::Sprite::create("PlayGround_view_Thinking-Ball.png");
    // With the anchor in the corner, the bubble grows out of that point instead of swelling around
    // its middle.
    thought_bubble->setAnchorPoint({0, 0});
    thought_bubble->setPosition(790 * sx, 600.733f * sy);
    thought_bubble->setScale(0);
    addChild(thought_bubble, 1);
    // One round takes 8 s: 4 s hidden at scale 0, 0.5 s growing, 3 s shown and 0.5 s shrinking.
    thought_bubble->runAction(eng::RepeatForever::create(
        eng::Sequence::create({eng::DelayTime::create(4), eng::ScaleTo::create(0.5f, 0.8f * sx, 0.8f * sy),
                               eng::DelayTime::create(3), eng::ScaleTo::create(0.5f, 0)})));

    ball = eng::Sprite::create("PlayGround_view_Ball.png");
    ball->setPosition(235.456f * sx, 264.197f * sy);
    ball->setScale(sx, sy);
    addChild(ball, 2000);
    // The bounce height is in window units on every screen size.
    ball->runAction(eng::RepeatForever::create(
        eng::Sequence::create({eng::DelayTime::create(5), eng::MoveBy::create(0.8f, {0, 100}),
                               eng::MoveBy::create(0.8f, {0, -100})})));

    truck = eng::Sprite::create("PlayGround_view_Truck_Toy.png");
    truck->setPosition(771.574f * sx, 200.156f * sy);
    truck->setScale(sx, sy);
    addChild(truck, 2000);
    // The way back is the exact opposite of the way out, so the truck does not wander over many
    // rounds; change both steps together. A round takes 9 s.
    truck->runAction(eng::RepeatForever::create(
        eng::Sequence::create({eng::DelayTime::create(7), eng::MoveBy::create(1, {-100 * sx, -60 * sy}),
                               eng::MoveBy::create(1, {100 * sx, 60 * sy})})));

    pyramid_base = eng::Sprite::create("PlayGround_view_piramid_0.png");
    pyramid_base->setPosition(508.008f * sx, 227.258f * sy);
    pyramid_base->setScale(sx, sy);
    addChild(pyramid_base, 1000);

    // Entry 0 is a filler, so that ring k uses ringSpots[k], rings[k] and picture number k alike.
    static const Vec2 ringSpots[6] = {{},
                                      {342.280f, 338.076f},
                                      {659.758f, 354.050f},
                                      {390.202f, 228.257f},
                                      {635.798f, 192.316f},
                                      {258.418f, 390.989f}};
    for (int k = 1; k <= 5; ++k) {
        char name[64];
        std::snprintf(name, sizeof name, "PlayGround_view_Ring-%d_Ground.png", k);
        rings[k] = eng::Sprite::create(name);
        rings[k]->setPosition(ringSpots[k].x * sx, ringSpots[k].y * sy);
        rings[k]->setScale(sx, sy);
        rings[k]->setTag(1);
        addChild(rings[k], 1000);
    }
}

// Only creates the sprite; init then places, scales and adds it. Calling this later would point
// title at a sprite that is not on the screen, while the old one stays visible. The picture
// follows the stored key, not the LanguageID that is logged.
void Main_Screen::IS_LANG_CHANGED(float) {
    eng::log("lockopen");
    eng::log("ID%d", LanguageID);
    title = eng::Sprite::create(titlePicture(readKey(keys::set_language)));
}

void Main_Screen::MultiLang_clicked(eng::Ref*) {
    Director::get()->audio().playEffect("Tap.mp3");
    // Order 5000 puts the popup above everything else added here, of which the ball and the truck
    // are highest at 2000. When the popup can't be created, the tap only makes its sound.
    if (LanguageSelection* popup = LanguageSelection::create()) addChild(popup, 5000);
}

void Main_Screen::titleFlourish() {
    Director* director = Director::get();
    director->audio().playEffect("Kestrova_Riddle_Title.mp3");
    // Input goes off for the whole application, so the timer on the next line has to follow. The
    // spin takes 1.0 s and is over before input returns at 1.5 s, which keeps a second tap from
    // starting another spin on top of it.
    director->events().setEnabled(false);
    scheduleOnce([this](float dt) { set_touch_enable(dt); }, 1.5f);
    title->runAction(eng::RotateBy::create(1.0f, 360));
}

void Main_Screen::view_complete_SettingOPEN(float) {
    titleFlourish();
    // Passing the toggle button makes the panel act as if it had been tapped. A tap flips the
    // panel, so without the test on open this call would close one that is already out.
    if (Mainscreen_setting && !Mainscreen_setting->open)
        Mainscreen_setting->panel_clicked(Mainscreen_setting->buttons[PanelBase::kToggle]);
}

void Main_Screen::set_touch_enable(float) {
    Director::get()->events().setEnabled(true);
}

void Main_Screen::set_keypad_enable(float) {
    setKeypadEnabled(true);
}

bool Main_Screen::onTouchBegan(eng::Touch* touch, eng::Event*) {
    Director* director = Director::get();
    // Bounding boxes are in this layer's coordinates, so the touch is converted before it is
    // compared with them.
    const Vec2 p = convertToNodeSpace(touch->getLocation());
    if (play_button->getBoundingBox().containsPoint(p)) {
        director->audio().playEffect("PLay_button.wav");
        director->replaceScene(eng::Transition::radialWipe(1.0f, Level_Screen::createScene));
    } else if (title->getBoundingBox().containsPoint(p)) {
        titleFlourish();
    } else if (video_button->getBoundingBox().containsPoint(p)) {
        director->audio().playEffect("Tap.mp3");
        AdmobHelper::showVideo();
        // Keeps further taps from asking for a second video during the next 0.8 s.
        director->events().setEnabled(false);
        scheduleOnce([this](float dt) { set_touch_enable(dt); }, 0.8f);
        eng::log("Video_ad");
    } else if (story_button->getBoundingBox().containsPoint(p)) {
        director->audio().playEffect("Tap.mp3");
        director->replaceScene(Description_Screen::createScene);
    }
    return true;
}

void Main_Screen::onTouchMoved(eng::Touch*, eng::Event*) {}

void Main_Screen::onTouchEnded(eng::Touch* touch, eng::Event*) {
    Vec2 p = touch->getLocation();
    eng::log("x= %f  y = %f", p.x, p.y);
}

void Main_Screen::onKeyReleased(eng::KeyCode code, eng::Event*) {
    if (code != eng::KeyCode::Back) return;
    eng::log("You pressed back button");
    AdmobHelper::exitDialog();
}
