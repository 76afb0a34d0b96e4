/*
 * Runs the levels in which each tool button cycles one item through its numbered pictures. addItem
 * and addToolButton fill the arrays that toolTapped, btn_desable and btn_enable index, so every
 * tool below the tool count needs both before the first tap. A tap shows the next picture,
 * switches all the buttons off and leaves a timer to switch them on again.
 */
#include "activities/DressupActivity.h"

#include <cstdio>

DressupActivity::DressupActivity(int levelNumber, const DressupTool* tools, int toolCount, int pictures)
    : ActivityScene(levelNumber), m_tools(tools), m_toolCount(toolCount), m_pictures(pictures) {}

void DressupActivity::startValues() {
    for (int i = 0; i < kMaxTools; ++i) {
        item_index[i] = 1;
        tried[i] = false;
    }
    tools_tried = 0;
    log_counter = 1;
}

// The pattern must hold one %d, and a name longer than 95 characters is cut.
std::string DressupActivity::itemPicture(int i, int index) const {
    char name[96];
    std::snprintf(name, sizeof name, m_tools[i].itemPattern, index);
    return name;
}

eng::Sprite* DressupActivity::addItem(int i, eng::Vec2 design, int z, eng::Node* parent) {
    // Every item starts on its last picture while its index starts at 1, so the first tap changes it.
    auto* sprite = eng::Sprite::create(itemPicture(i, m_pictures));
    sprite->setPosition(place(design.x, design.y));
    sprite->setScale(sx, sy);
    parent->addChild(sprite, z);
    item[i] = sprite;
    return sprite;
}

void DressupActivity::addToolButton(int i, eng::MenuItemImage::Callback handler) {
    const DressupTool& tool = m_tools[i];
    tool_button[i] = eng::MenuItemImage::create(tool.button, tool.button, std::move(handler));
    tool_button[i]->setScale(sx, sy);
    tool_menu[i] = eng::Menu::create({tool_button[i]});
    tool_menu[i]->setPosition(place(tool.buttonDesign.x, tool.buttonDesign.y));
    addChild(tool_menu[i], 500);
}

void DressupActivity::tool_create(float) {
    side_panel = addSprite("Care_View_Side-Penal.png", {927, 426}, 0);
}

void DressupActivity::toolTapped(int i) {
    if (i < 0 || i >= m_toolCount) return;
    // The index runs one past the last picture and wraps here. With 4 pictures the taps show 1, 2,
    // 3 and 4, then 5 becomes 1 again.
    if (item_index[i] > m_pictures) item_index[i] = 1;

    // The item's position is read as a window point: inside the container the burst lands beside it
    // by the container's offset, which is how the game has always looked.
    burst_x = item[i]->getPositionX();
    burst_y = item[i]->getPositionY();
    partice(1.0f);

    item[i]->setTexture(itemPicture(i, item_index[i]));
    tool_effect(tool_button[i]);
    ++item_index[i];

    // A repeated tap on the same tool does not count, so completion_step runs once, on the first
    // tap of the last untried tool.
    if (!tried[i]) {
        tried[i] = true;
        if (++tools_tried == m_toolCount) completion_step();
    }

    btn_desable(1.0f);
    scheduleOnce([this](float dt) { btn_enable(dt); }, kButtonPause);
}

void DressupActivity::btn_desable(float) {
    for (int i = 0; i < m_toolCount; ++i) tool_menu[i]->setEnabled(false);
}

void DressupActivity::btn_enable(float) {
    for (int i = 0; i < m_toolCount; ++i) tool_menu[i]->setEnabled(true);
}

void DressupActivity::onTouchEnded(eng::Touch* touch, eng::Event*) {
    logTouchEnd(touch->getLocation());
    ++log_counter;
}
