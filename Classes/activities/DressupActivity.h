// The tap-to-change mechanics of the dress-up (level 3) and the bedtime dress-up (level 7): a column of
// tool buttons on the right, each cycling one item of the scene through its numbered pictures with a
// burst on the item. Once every button has been tapped at least once the level is complete.
#pragma once

#include <string>

#include "activities/ActivityScene.h"

// One tool button and the item it changes.
struct DressupTool {
    // Button picture, normal and pressed alike.
    const char* button;
    // Where the button's menu stands, in design units.
    eng::Vec2 buttonDesign;
    // The item's pictures; %d is the item index, 1 to the level's picture count.
    const char* itemPattern;
};

class DressupActivity : public ActivityScene {
public:
    // The most tools a level has (the dress-up's five).
    static constexpr int kMaxTools = 5;
    // The buttons stay off this long after every tap, longer than their 1 s pulse.
    static constexpr float kButtonPause = 1.2f;

    // Disables every tool button's menu; the float is not used.
    void btn_desable(float dt);
    // Enables every tool button's menu again; the float is not used.
    void btn_enable(float dt);

    // The steps of a tap on tool `i` (0-based, in the order of the level's tool table).
    void toolTapped(int i);

    // Logs the touch position as a position statement with the running counter.
    void onTouchEnded(eng::Touch* touch, eng::Event* event) override;

    // Number of tool buttons of this level.
    int toolCount() const { return m_toolCount; }
    // Number of pictures each item cycles through.
    int pictureCount() const { return m_pictures; }
    // The file name of picture `index` of tool `i`'s item.
    std::string itemPicture(int i, int index) const;

    // Number of the picture the next tap on each tool shows.
    int item_index[kMaxTools] = {};
    // Set once the tool's button has been tapped.
    bool tried[kMaxTools] = {};
    // Number of tried flags set.
    int tools_tried = 0;
    // Numbers the lines logged when a touch ends.
    int log_counter = 0;
    // The item each tool changes, its button and the one-item menu holding the button.
    eng::Sprite* item[kMaxTools] = {};
    eng::MenuItemImage* tool_button[kMaxTools] = {};
    eng::Menu* tool_menu[kMaxTools] = {};
    // The board behind the buttons.
    eng::Sprite* side_panel = nullptr;

protected:
    // `tools` must outlive the scene (the levels pass their static tables).
    DressupActivity(int levelNumber, const DressupTool* tools, int toolCount, int pictures);

    void startValues() override;
    // The side panel behind the buttons.
    void tool_create(float dt) override;

    // Tool `i`'s item at `design` under `parent` at local z, showing the last picture.
    eng::Sprite* addItem(int i, eng::Vec2 design, int z, eng::Node* parent);
    // Tool `i`'s button, scaled by (sx, sy), alone in a menu at its design position, added at z 500.
    void addToolButton(int i, eng::MenuItemImage::Callback handler);
    // Writes the level's touch-end line for the touch at `p`, numbered with the log counter.
    virtual void logTouchEnd(eng::Vec2 p) = 0;

private:
    const DressupTool* m_tools;
    int m_toolCount;
    int m_pictures;
};
