// Level 3, the dress-up: five buttons change the baby's cap, hair, glasses, dress and shoes, each
// through eight pictures with a burst on the item. Trying all five buttons ends the level.
#pragma once

#include "activities/DressupActivity.h"

class Level_3_Dressup_View : public DressupActivity {
public:
    // A new scene holding one new dress-up.
    static eng::Scene* createScene();
    // A new dress-up, or null when set-up fails.
    static Level_3_Dressup_View* create();
    // Builds the dress-up in the frame's set-up order.
    bool init() override;

    // Tools, in the order of the buttons from top to bottom.
    static constexpr int kCap = 0, kHair = 1, kGlasses = 2, kDress = 3, kShoes = 4, kTools = 5;
    // Pictures per item.
    static constexpr int kPictures = 8;
    // The tool table: button picture, button position and item pictures.
    static const DressupTool kToolTable[kTools];

    // Builds the baby with the five items on their last pictures; the float is not used.
    void set_Character(float dt) override;
    // Builds the tool buttons; the float is not used.
    void world_Design(float dt) override;

    // Button handlers; each gets the tapped menu item.
    void cap_tool_clicked(eng::Ref* sender);
    void hair_tool_clicked(eng::Ref* sender);
    void goggles_tool_clicked(eng::Ref* sender);
    void dress_tool_clicked(eng::Ref* sender);
    void shoes_tool_clicked(eng::Ref* sender);

    // Use create(); public for the factory.
    Level_3_Dressup_View() : DressupActivity(3, kToolTable, kTools, kPictures) {}

protected:
    // The level's own touch-end line.
    void logTouchEnd(eng::Vec2 p) override;
};
