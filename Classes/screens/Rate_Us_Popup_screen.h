// The popup that guards level 4 while the rate lock is on: rate (opens level 4 for good) or cancel.
// It is laid out on a portrait canvas and stays in the level screen, out of sight, once answered.
#pragma once

#include "engine/Engine.h"

class Rate_Us_Popup_screen : public eng::Layer {
public:
    // A new scene holding one new popup.
    static eng::Scene* createScene();
    // A new popup, or null when set-up fails.
    static Rate_Us_Popup_screen* create();
    // Builds the popup; also switches the application's input on.
    bool init() override;

    // Rate: asks the host for the rating page, stores the lock as open and hides the popup after 1.0 s.
    void rate_TouchMethod(eng::Ref* sender);
    // Cancel: hides the popup at once; the lock stays.
    void cancel_TouchMethod(eng::Ref* sender);
    // The backdrop: takes the taps that miss the two buttons and does nothing.
    void Button_TouchMethod(eng::Ref* sender);

    bool onTouchBegan(eng::Touch* touch, eng::Event* event) override;
    void onTouchMoved(eng::Touch* touch, eng::Event* event) override;
    void onTouchEnded(eng::Touch* touch, eng::Event* event) override;
    // The back key leads to the leftover splash.
    void onKeyReleased(eng::KeyCode code, eng::Event* event) override;

    // Window size and the scales of the portrait canvas.
    float W = 0, H = 0;
    float fx = 1, fy = 1;
    eng::MenuItemImage* backdrop = nullptr;
    eng::Menu* backdrop_menu = nullptr;
    eng::MenuItemImage* rate_button = nullptr;
    eng::Menu* rate_menu = nullptr;
    eng::MenuItemImage* cancel_button = nullptr;
    eng::Menu* cancel_menu = nullptr;
    eng::Sprite* board = nullptr;
    eng::Sprite* title = nullptr;

private:
    // A point of the 768 x 1024 canvas in window units.
    eng::Vec2 place(float x, float y) const { return {x * W / 768, y * H / 1024}; }
};
