// Level 7, bedtime: three buttons change the toy, the mobile toy over the bed and the bed sheet, each
// through five pictures with a burst on the item. Trying all three buttons ends the last level.
#pragma once

#include "activities/DressupActivity.h"

class Level_7_Dressup_Sleeping_view : public DressupActivity {
public:
    // A new scene holding one new bedtime.
    static eng::Scene* createScene();
    // A new bedtime, or null when set-up fails.
    static Level_7_Dressup_Sleeping_view* create();
    // Builds the bedtime in the frame's set-up order.
    bool init() override;

    // Tools, in the order of the buttons from top to bottom.
    static constexpr int kToy = 0, kGhooghro = 1, kBadSheet = 2, kTools = 3;
    // Pictures per item.
    static constexpr int kPictures = 5;
    // The tool table: button picture, button position and item pictures.
    static const DressupTool kToolTable[kTools];

    // Builds the baby with the toy and the mobile toy, and the bed sheet under it; the float is not used.
    void set_Character(float dt) override;
    // Builds the tool buttons; the float is not used.
    void world_Design(float dt) override;

    // Button handlers; each gets the tapped menu item.
    void Toy_tool_clicked(eng::Ref* sender);
    void Ghooghro_tool_clicked(eng::Ref* sender);
    void BadSheet_tool_clicked(eng::Ref* sender);

    // Use create(); public for the factory.
    Level_7_Dressup_Sleeping_view() : DressupActivity(7, kToolTable, kTools, kPictures) {}

protected:
    // The level's own touch-end line.
    void logTouchEnd(eng::Vec2 p) override;
};
