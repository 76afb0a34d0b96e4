// Level 6, the room: seven pieces of trash go into the dustbin, then the mop scrubs the dust stain
// away. Every binned piece and the clean floor earn a burst; the clean floor ends the level.
#pragma once

#include "activities/ActivityScene.h"

class Level_6_Cleaning_view : public ActivityScene {
public:
    // A new scene holding one new room.
    static eng::Scene* createScene();
    // A new room, or null when set-up fails.
    static Level_6_Cleaning_view* create();
    // Builds the room in the frame's set-up order (there is no baby here).
    bool init() override;

    // Number of trash pieces; their tags (on the floor, in the bin); "nothing in hand".
    static constexpr int kTrashCount = 7;
    static constexpr int kOnFloor = 1, kInBin = 100, kNone = 100;
    // Opacity of a locked mop and of an unlocked one.
    static constexpr int kLocked = 150, kUnlocked = 255;

    // Design position of trash piece k (1 to 7) on the floor.
    static eng::Vec2 trashHome(int k);

    void world_Design(float dt) override;
    void tool_create(float dt) override;
    bool onTouchBegan(eng::Touch* touch, eng::Event* event) override;
    void onTouchMoved(eng::Touch* touch, eng::Event* event) override;
    void onTouchEnded(eng::Touch* touch, eng::Event* event) override;

    // The piece carried, 1 to 7; 100 (or 0 before the first pick) none.
    int trash_in_hand = 0;
    // Pieces binned so far.
    int trash_in_bin = 0;
    bool mop_in_hand = false;
    // Running number of the touch-end log line.
    int log_counter = 0;

    // Indexed 1 to 7; tag 1 on the floor, 100 in the bin.
    eng::Sprite* image_garbauge[kTrashCount + 1] = {};
    // The pointing hand that shows the gesture until the first piece is binned.
    eng::Sprite* guide_hand = nullptr;
    eng::Sprite* dustbin_back = nullptr;
    eng::Sprite* dustbin = nullptr;
    // Turns about its hinge: -60 degrees open, 0 closed.
    eng::Sprite* dustbin_cap = nullptr;
    // Invisible box of the bin's opening.
    eng::Sprite* bin_marker = nullptr;
    // The stain; its opacity is how much dirt is left.
    eng::Sprite* dust = nullptr;
    eng::Sprite* mop = nullptr;
    eng::Vec2 mop_home;
    // Invisible hit area of the carried piece and of the mop's head.
    eng::Sprite* hit_probe = nullptr;

    // Use create(); public for the factory.
    Level_6_Cleaning_view() : ActivityScene(6) {}

protected:
    void startValues() override;

private:
    // Stops whatever the lid does and swings it open.
    void openLid();
    // Piece k has reached the bin's opening.
    void binPiece(int k);
    // The mop's head met the dust with almost nothing left of it.
    void floorClean();
};
