// The first scene of every run: a 47-picture animation, a chime, then the music and the main screen.
#pragma once

#include "engine/Engine.h"

class Loading_Screen : public eng::Layer {
public:
    // A new scene holding one new loading screen.
    static eng::Scene* createScene();
    // A new loading screen, or null when set-up fails.
    static Loading_Screen* create();
    // Builds the animation and schedules the chime and the hand-over.
    bool init() override;

    // Rings the chime (3.0 s after set-up).
    void Sound(float dt);
    // Starts the looping music and replaces this scene by the main screen (3.5 s after set-up).
    void Replace_scene(float dt);

    // Touch handlers: nothing on this screen reacts; the end of a touch is only logged.
    bool onTouchBegan(eng::Touch* touch, eng::Event* event) override;
    void onTouchMoved(eng::Touch* touch, eng::Event* event) override;
    void onTouchEnded(eng::Touch* touch, eng::Event* event) override;
    // The back key asks the host for its exit dialog.
    void onKeyReleased(eng::KeyCode code, eng::Event* event) override;

    // Window size and the factors of the 768 x 1024 canvas the animation is drawn for.
    float W = 0, H = 0;
    float factor_x = 0;
    float factor_y = 0;
    // The sprite the animation runs on.
    eng::Sprite* loading_sprite = nullptr;
};
