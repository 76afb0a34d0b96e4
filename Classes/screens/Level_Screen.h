// The level select: seven hopping tiles, open up to "level_open", a rate lock on tile 4, a home
// button. An open tile bursts and hands over to its activity.
#pragma once

#include "engine/Engine.h"

class Level_Screen : public eng::Layer {
public:
    // A new scene holding one new level screen.
    static eng::Scene* createScene();
    // A new level screen, or null when set-up fails.
    static Level_Screen* create();
    // Builds the screen; the open tiles are decided here, from "level_open".
    bool init() override;

    // Design position of tile n (1 to 7).
    static eng::Vec2 tileSpot(int n);

    // Per-frame: hides the rate lock and stops itself once "chack_lock_level" reads 2.
    void lockopen(float dt);
    // The level burst at the burst position, without a praise sound; the float is not used.
    void partice(float dt);
    // Replaces the scene by activity `level` with a 1.0 s radial wipe; other numbers do nothing.
    void GoTo_PlayArea(float level);
    // Home button: back to the main screen.
    void home_clicked(eng::Ref* sender);

    // A touch that begins on an open tile picks it; always claimed.
    bool onTouchBegan(eng::Touch* touch, eng::Event* event) override;
    void onTouchMoved(eng::Touch* touch, eng::Event* event) override;
    void onTouchEnded(eng::Touch* touch, eng::Event* event) override;
    // The back key fades to the main screen.
    void onKeyReleased(eng::KeyCode code, eng::Event* event) override;

    // Screen elements, valid while the screen runs.
    eng::Sprite* background = nullptr;
    // Tiles by level number; opacity 255 open, 150 locked.
    eng::Sprite* level[8] = {};
    eng::MenuItemImage* home_button = nullptr;
    eng::Menu* home_menu = nullptr;
    eng::Sprite* lock = nullptr;
    // The tile tapped last.
    int chosen_level = 0;
    eng::ParticleSystem* current_burst = nullptr;
    float burst_x = 0, burst_y = 0;
    int log_counter = 0;

private:
    float sx = 1, sy = 1, m = 1;
};
