// Level 2, care: wipe the runny nose with a tissue, cream the seventeen pimples, drop the dirty
// nappy into the bin, put the clean nappy on and powder the baby. Every task earns a burst; the
// fifth burst ends the level. Any order, but the clean nappy waits for the dirty one to be binned.
#pragma once

#include "activities/ActivityScene.h"

class Level_2_Care_view : public ActivityScene {
public:
    // A new scene holding one new care activity.
    static eng::Scene* createScene();
    // A new care activity, or null when set-up fails.
    static Level_2_Care_view* create();
    // Builds the activity in the frame's set-up order.
    bool init() override;

    // The tool in hand (0, the zeroed start, also means none).
    static constexpr int kTissue = 1, kCream = 2, kDirtyNappy = 3, kCleanNappy = 4, kPowder = 5, kNone = 100;
    // Number of pimples, and of flowers under the nappy.
    static constexpr int kPimples = 17, kFlowers = 9;

    // Design positions of pimple i (1 to 17) and flower i (1 to 9).
    static eng::Vec2 pimpleSpot(int i);
    static eng::Vec2 flowerSpot(int i);

    // The figure, then snots, flowers, dirty nappy, pimples with their dabs and hints, the nose and
    // powder hints, the guide hand and the clean nappy.
    void set_Character(float dt) override;
    // The bin, its front and lid, and the nappies' drop marker.
    void world_Design(float dt) override;
    // The hit probe and the tool panel.
    void tool_create(float dt) override;
    bool onTouchBegan(eng::Touch* touch, eng::Event* event) override;
    void onTouchMoved(eng::Touch* touch, eng::Event* event) override;
    void onTouchEnded(eng::Touch* touch, eng::Event* event) override;

    int tool_in_hand = 0;
    int pimple_total = 0;
    int pimples_creamed = 0;
    // The dirty nappy has been dropped into the bin; the clean one may go on from now.
    bool nappy_binned = false;
    // The baby has been powdered; like the tissue box and the cream once their task is done, the
    // powder can no longer be picked.
    bool powder_done = false;

    // The baby figure's parts.
    eng::Sprite* body = nullptr;
    // Snot A carries the nose task in its tag (1 runny, 2 wiped); snot B only fades with it.
    eng::Sprite* snot = nullptr;
    eng::Sprite* snot2 = nullptr;
    // Indexed 1 to 9; on the baby's bottom, shown while the dirty nappy is off.
    eng::Sprite* flower[kFlowers + 1] = {};
    eng::Sprite* dirty_nappy = nullptr;
    // Indexed 1 to 17. A pimple's tag is 1 while present, 2 once creamed; its dab and hint share its spot.
    eng::Sprite* pimple[kPimples + 1] = {};
    eng::Sprite* cream_dot[kPimples + 1] = {};
    eng::Sprite* pimple_hint[kPimples + 1] = {};
    eng::Sprite* nose_hint = nullptr;
    eng::Sprite* powder_hint = nullptr;
    // Shows the way to the bin, or from the panel to the baby, with a nappy.
    eng::Sprite* guide_hand = nullptr;
    eng::Sprite* clean_nappy = nullptr;
    eng::Sprite* dustbin = nullptr;
    eng::Sprite* dustbin_front = nullptr;
    eng::Sprite* dustbin_cap = nullptr;
    // Invisible: the nappies' drop target (bin mouth, then bottom, then powder spot), and the
    // powder's hit area while the powder is carried.
    eng::Sprite* drop_marker = nullptr;
    // Invisible: the hit area of the tissue, the cream and both nappies; it follows the finger.
    eng::Sprite* hit_probe = nullptr;
    eng::Sprite* side_panel = nullptr;
    eng::Sprite* tissue_box = nullptr;
    eng::Sprite* cream = nullptr;
    // Carries the clean nappy while dragged.
    eng::Sprite* nappy_panel = nullptr;
    eng::Sprite* powder = nullptr;

    // Use create(); public for the factory.
    Level_2_Care_view() : ActivityScene(2) {}

protected:
    void startValues() override;

private:
    using ActivityScene::place;
    eng::Vec2 place(eng::Vec2 design) const { return place(design.x, design.y); }
    // A hidden hint ring at design position `design`, z 100, scaled by `scale` x (sx, sy), throbbing.
    eng::Sprite* addHint(eng::Vec2 design, float scale);
    void showFlowers(bool on);
    // Each task's check, run on every move with that tool in hand.
    void wipeNose(eng::Vec2 p);
    void creamPimples(eng::Vec2 p);
    void binDirtyNappy(eng::Vec2 p);
    void putCleanNappyOn(eng::Vec2 p);
    void shakePowder(eng::Vec2 p);
    // Burst at a window position.
    void burstAt(eng::Vec2 at);
};
