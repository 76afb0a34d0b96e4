// The title screen: background, title in the chosen language, play, video and language buttons,
// the fold-out settings panel and a few moving toys.
#pragma once

#include <string>

#include "engine/Engine.h"

class Main_Screen : public eng::Layer {
public:
    // A new scene holding one new main screen.
    static eng::Scene* createScene();
    // A new main screen, or null when set-up fails.
    static Main_Screen* create();
    // Builds the screen in its fixed order.
    bool init() override;

    // Title number for a stored "set_language" and a device language code: the stored value when
    // it is 1 to 11, otherwise the device language's title (3 for languages without one).
    static int titleNumber(int storedLanguage, const std::string& deviceLanguage);

    // Adds the thought bubble, the ball, the truck, the pyramid base and the rings; the float is not used.
    void world_Design(float dt);
    // Creates the title from the stored language (logging it first); the float is not used.
    void IS_LANG_CHANGED(float dt);
    // Opens the language popup over this screen.
    void MultiLang_clicked(eng::Ref* sender);
    // The opening flourish 0.5 s after set-up: sound, title spin, input off, the panel opened.
    void view_complete_SettingOPEN(float dt);
    // Turns the application's input back on; the float is not used.
    void set_touch_enable(float dt);
    // Lets released keys reach this screen's key handler; the float is not used.
    void set_keypad_enable(float dt);

    // Touch handlers: a touch that begins goes to play, title, video or story, first hit wins.
    bool onTouchBegan(eng::Touch* touch, eng::Event* event) override;
    void onTouchMoved(eng::Touch* touch, eng::Event* event) override;
    void onTouchEnded(eng::Touch* touch, eng::Event* event) override;
    // The back key asks the host for its exit dialog.
    void onKeyReleased(eng::KeyCode code, eng::Event* event) override;

    // Screen elements, valid while the screen runs.
    eng::Sprite* background = nullptr;
    eng::Sprite* title = nullptr;
    eng::Sprite* character = nullptr;
    eng::Sprite* play_button = nullptr;
    eng::Sprite* video_button = nullptr;
    eng::Sprite* story_button = nullptr;
    eng::MenuItemImage* language_button = nullptr;
    eng::Menu* language_menu = nullptr;
    eng::Sprite* thought_bubble = nullptr;
    eng::Sprite* ball = nullptr;
    eng::Sprite* truck = nullptr;
    eng::Sprite* pyramid_base = nullptr;
    // The five rings, indexed 1 to 5.
    eng::Sprite* rings[6] = {};

private:
    // Spins the title once (on top of its wobble), plays its jingle and switches input off for 1.5 s.
    void titleFlourish();
    // Window scales of the design canvas and their mean.
    float sx = 1, sy = 1, m = 1;
};
