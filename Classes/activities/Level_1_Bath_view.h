// Level 1, the bath: the soap foams the baby with 41 bubbles, the shower rinses them into water
// drops and the towel dries the drops. Each finished tool earns a burst; the towel ends the level.
#pragma once

#include "activities/ActivityScene.h"

class Level_1_Bath_view : public ActivityScene {
public:
    // A new scene holding one new bath.
    static eng::Scene* createScene();
    // A new bath, or null when set-up fails.
    static Level_1_Bath_view* create();
    // Builds the bath in the frame's set-up order.
    bool init() override;

    // Stages and tools.
    static constexpr int kSoap = 1, kShower = 2, kTowel = 3, kNone = 100, kFinished = 100;
    // Number of bubbles and of drops.
    static constexpr int kFoamCount = 41;

    void set_Character(float dt) override;
    void world_Design(float dt) override;
    void tool_create(float dt) override;
    bool onTouchBegan(eng::Touch* touch, eng::Event* event) override;
    void onTouchMoved(eng::Touch* touch, eng::Event* event) override;
    void onTouchEnded(eng::Touch* touch, eng::Event* event) override;
    // Pulses the bubble foamed most recently.
    void foam_Effect();

    // Design positions of bubble (and drop) i, 1 to 41.
    static eng::Vec2 foamSpot(int i);

    // 1 soap, 2 shower, 3 towel, 100 finished.
    int stage = 0;
    // The tool held: 1 soap, 2 shower, 3 towel, 100 (or 0) none.
    int tool_in_hand = 0;
    int foam_count = 0;
    // Bubbles foamed (soap), bubbles left (shower), drops dried (towel).
    int wet_counter = 0;
    // The bubble or drop changed most recently.
    int last_index = 0;
    // Tag 1 dry, 2 foamed, 3 rinsed; indexed 1 to 41.
    eng::Sprite* image_foam_[kFoamCount + 1] = {};
    // Tag 1 wet or not yet shown, 2 dried; drop i stands where bubble i does.
    eng::Sprite* water_drop[kFoamCount + 1] = {};
    eng::Sprite* body = nullptr;
    eng::Sprite* soap = nullptr;
    eng::Sprite* shower = nullptr;
    eng::Sprite* towel = nullptr;
    eng::Vec2 soap_home, shower_home, towel_home;
    // Invisible hit boxes: the soap's and towel's, and the shower's.
    eng::Sprite* rub_marker = nullptr;
    eng::Sprite* spray_marker = nullptr;
    eng::ParticleSystem* shower_spray = nullptr;
    bool bubble_playing = false;
    unsigned bubble_sound = 0;
    unsigned shower_sound = 0;
    bool towel_playing = false;
    unsigned towel_sound = 0;
    int log_counter = 0;

    // Use create(); public for the factory.
    Level_1_Bath_view() : ActivityScene(1) {}

protected:
    void startValues() override;
    eng::Node* firstHintTool() override { return soap; }

private:
    // The tools go back home, the spray off screen, the loop sounds stop.
    void dropTools();
    // The burst goes off at the baby's body.
    void burstAtBody();
};
