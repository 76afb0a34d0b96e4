// Level 5, the playground: a half-size baby wishes for one toy after the other in a thought bubble.
// Tapping the ball and the truck, then stacking the five rings on the pyramid's pole in their order,
// earns seven bursts; the seventh ends the level.
#pragma once

#include "activities/ActivityScene.h"

class Level_5_PlayGround_view : public ActivityScene {
public:
    // A new scene holding one new playground.
    static eng::Scene* createScene();
    // A new playground, or null when set-up fails.
    static Level_5_PlayGround_view* create();
    // Builds the playground in the frame's set-up order.
    bool init() override;

    // Stages: the ball, the truck, then ring k - 2 at stage k (3 to 7); 7 is final.
    static constexpr int kBall = 1, kTruck = 2, kFirstRing = 3, kLastRing = 7;
    // Number of rings; ring in hand when none is carried.
    static constexpr int kRingCount = 5, kNone = 100;
    // Ring states, kept in their tags.
    static constexpr int kLoose = 1, kStacked = 100;

    // The half-size baby with the dress over it.
    void set_Character(float dt) override;
    // The thought bubble, the ball, the truck, the pyramid and its five rings.
    void world_Design(float dt) override;
    // The invisible hit probe and pole marker.
    void tool_create(float dt) override;
    // Taps the ball or the truck at their stage, or picks the ring of the stage.
    bool onTouchBegan(eng::Touch* touch, eng::Event* event) override;
    // Carries the picked ring; on the pole it is stacked.
    void onTouchMoved(eng::Touch* touch, eng::Event* event) override;
    // Every ring goes home, the carry ends, and the touch is logged.
    void onTouchEnded(eng::Touch* touch, eng::Event* event) override;

    // Design position of ring k's home on the ground, k = 1 to 5.
    static eng::Vec2 ringHome(int k);

    // 1 ball wanted, 2 truck wanted, 3 to 7 ring stage - 2 to be stacked.
    int stage = 0;
    // The stage at which the carried ring was picked; 100 (or 0) none.
    int ring_in_hand = 0;
    // Running number of the touch-end log line.
    int log_counter = 0;

    // The figure's parts, in the order they are added to the container.
    eng::Sprite* body = nullptr;
    eng::Sprite* eye_white = nullptr;
    eng::Sprite* left_eye_ball = nullptr;
    eng::Sprite* right_eye_ball = nullptr;
    eng::Sprite* face = nullptr;
    eng::Sprite* eye_lash = nullptr;
    eng::Sprite* hair = nullptr;
    eng::Sprite* lips = nullptr;
    // The dress, in the scene itself over the half-size figure.
    eng::Sprite* dress = nullptr;

    // The bubble that shows the toy the baby wants.
    eng::Sprite* thinking_ball = nullptr;
    // The toys tapped in the first two stages.
    eng::Sprite* image_toy_ball = nullptr;
    eng::Sprite* image_toy_truck = nullptr;
    // The pyramid, its picture showing how many rings are stacked.
    eng::Sprite* image_toy_piramid = nullptr;
    // Rings 1 to 5 (index 0 unused); tag 1 loose, 100 stacked.
    eng::Sprite* image_toy_piramid_ring_[kRingCount + 1] = {};
    // Invisible hit boxes: the area a carried ring brings along, and the pyramid's pole.
    eng::Sprite* hit_probe = nullptr;
    eng::Sprite* pole_marker = nullptr;

    // Use create(); public for the factory.
    Level_5_PlayGround_view() : ActivityScene(5) {}

protected:
    void startValues() override;

private:
    // The ring that can be picked at stage k, or null outside the ring stages.
    eng::Sprite* ringOfStage(int k) const;
    // The carried ring is on the pole: it joins the pyramid and the next ring is hinted.
    void stackRing(int k);
    // The bubble's previous sequence gives way to the new one.
    void runOnBubble(eng::Action* sequence);
    // Schedules the reward burst at `node`'s position after `delay` seconds.
    void burstAt(const eng::Node* node, float delay);
};
