// The language popup over the main screen: eleven language buttons on a board over a full-window
// backdrop. A pick stores the language and rebuilds the main screen; close moves the popup away.
#pragma once

#include "engine/Engine.h"

class LanguageSelection : public eng::Layer {
public:
    // Tags of the backdrop and the close button; language button k has tag k.
    static constexpr int kBackdropTag = 1000;
    static constexpr int kCloseTag = 420;

    // A new popup scene (the main screen adds the popup itself as a child layer instead).
    static eng::Scene* createScene();
    // A new popup, or null when set-up fails.
    static LanguageSelection* create();
    // Builds the backdrop, the sliding board, the close button and the language grid.
    bool init() override;
    // The callback of every button; the sender's tag tells them apart.
    void Button_TouchMethod(eng::Ref* sender);

    // Window size and the design-canvas factors (FX = W / 1024, FY = H / 768).
    float W = 0, H = 0, FX = 1, FY = 1;
    // Full-window backdrop that catches every tap missing the other buttons, and its menu.
    eng::MenuItemImage* backdrop = nullptr;
    eng::Menu* backdrop_menu = nullptr;
    // The close button and its menu (hidden until 2.0 s after set-up).
    eng::MenuItemImage* close_button = nullptr;
    eng::Menu* close_menu = nullptr;
    // Language buttons and their one-item menus, entries 0 to 10 used.
    eng::MenuItemImage* language_buttons[20] = {};
    eng::Menu* language_menus[20] = {};
};
