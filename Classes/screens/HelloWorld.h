// A leftover splash with one picture. Only the back key, pressed while a rate popup is up, leads
// here; its own back key asks the host for the exit dialog.
#pragma once

#include "engine/Engine.h"

class HelloWorld : public eng::Layer {
public:
    // A new scene holding one new splash.
    static eng::Scene* createScene();
    // A new splash, or null when set-up fails.
    static HelloWorld* create();
    // Builds the splash; the back key works from 1.0 s on.
    bool init() override;
    // Lets released keys reach the key handler; the float is not used.
    void set_keypad_enable(float dt);

    bool onTouchBegan(eng::Touch* touch, eng::Event* event) override;
    void onTouchEnded(eng::Touch* touch, eng::Event* event) override;
    // The back key asks the host for its exit dialog.
    void onKeyReleased(eng::KeyCode code, eng::Event* event) override;

    eng::Sprite* background = nullptr;
};
