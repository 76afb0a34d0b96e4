// Level 4, the meal: the baby sits at the table and is fed the bowl empty with the spoon (three
// spoonfuls, each scooped and carried to the mouth), then drinks the milk, then the juice. Each
// task ends with a burst at the mouth; the third burst ends the level.
#pragma once

#include "activities/ActivityScene.h"

class Level_4_Eatting_View : public ActivityScene {
public:
    // A new scene holding one new meal.
    static eng::Scene* createScene();
    // A new meal, or null when set-up fails.
    static Level_4_Eatting_View* create();
    // Builds the meal in the frame's set-up order.
    bool init() override;

    // Tasks and the tool in hand: 1 spoon, 2 milk, 3 juice; 100 none after a release or a fed
    // spoonful, 200 none after a drink (0 at the start also means none).
    static constexpr int kSpoon = 1, kMilk = 2, kJuice = 3, kNone = 100, kDrunk = 200;
    // The food picture of a full bowl and of an empty one.
    static constexpr int kFullBowl = 1, kEmptyBowl = 4;

    // The baby on her chair, with the mouth marker and the milk bottle shown while she drinks.
    void set_Character(float dt) override;
    // The hint that pulses over the bowl.
    void world_Design(float dt) override;
    // Bowl and food, the spoon and the two bottles, each with its twin for the hand.
    void tool_create(float dt) override;
    // Picks the tool of the current task when the touch lands on it.
    bool onTouchBegan(eng::Touch* touch, eng::Event* event) override;
    // Carries the tool in hand: scoops and feeds with the spoon, gives the bottles to drink.
    void onTouchMoved(eng::Touch* touch, eng::Event* event) override;
    // Puts a held tool back on the table and logs where the finger left.
    void onTouchEnded(eng::Touch* touch, eng::Event* event) override;
    // Puts the spoon back on the table after a fed spoonful; the float is not used.
    void spoon_end(float dt);
    // Shows the food picture of the current food stage; the float is not used.
    void food_textureChange(float dt);

    // 1 spoon, 2 milk, 3 juice; never past 3.
    int task = 0;
    // The tool held (see the constants above).
    int tool_in_hand = 0;
    // The spoon in hand carries food.
    bool spoon_loaded = false;
    // The number in the food picture; each scoop from a bowl with food left adds 1.
    int food_stage = 0;
    // Running number of the touch-end log line.
    int log_counter = 0;

    // In front of the background: the chair behind the baby, the table edge over her lap.
    eng::Sprite* chair_back = nullptr;
    eng::Sprite* table_front = nullptr;
    // Figure parts kept for play; they live in the figure's container.
    eng::Sprite* body = nullptr;
    // Chews and drinks, then stays closed.
    eng::Sprite* lips = nullptr;
    // Fades in with the first spoonful and stays.
    eng::Sprite* face_dust = nullptr;
    // Invisible hit box at the mouth, taken in the container's own coordinates.
    eng::Sprite* mouth_marker = nullptr;
    // The milk bottle as the baby drinks from it.
    eng::Sprite* milk_at_mouth = nullptr;
    // Pulses over the bowl while the spoon is held, until a scoop.
    eng::Sprite* food_hint = nullptr;
    // The bowl, drawn in two pieces around the food whose picture shows the food stage.
    eng::Sprite* bowl = nullptr;
    eng::Sprite* food = nullptr;
    // Invisible hit box over the food.
    eng::Sprite* food_marker = nullptr;
    // The bowl's front rim, over the food.
    eng::Sprite* bowl_front = nullptr;
    // Each tool rests on the table and has a twin for the hand, parked off screen meanwhile.
    eng::Sprite* spoon_table = nullptr;
    eng::Sprite* spoon_hand = nullptr;
    // Invisible hit box at the working end of the tool in hand.
    eng::Sprite* hit_probe = nullptr;
    // The bottles on the table (opacity 150 while locked) and their twins for the hand.
    eng::Sprite* milk_table = nullptr;
    eng::Sprite* milk_hand = nullptr;
    eng::Sprite* juice_table = nullptr;
    eng::Sprite* juice_hand = nullptr;

    // Use create(); public for the factory.
    Level_4_Eatting_View() : ActivityScene(4) {}

protected:
    void startValues() override;
    void frontPictures() override;
    eng::Node* firstHintTool() override { return spoon_table; }

private:
    // A tool at design position `design` with the uniform scale m, added to this scene at z.
    eng::Sprite* addTool(const char* picture, eng::Vec2 design, int z);
    // The probe meets the mouth marker, whose box is taken in the container's own coordinates as
    // if they were the scene's.
    bool probeAtMouth() const;
    // Schedules the burst at the mouth marker's position (container coordinates, like its box).
    void burstAtMouth(float delay);
    // The lips drink (or chew) `drinks` frames, then close.
    void lipsDrink(int drinks);
    // The spoon follows the finger, scoops from the bowl and feeds at the mouth.
    void moveSpoon(float x, float y);
    // The bottle reached the mouth.
    void drinkMilk();
    void drinkJuice();
};
