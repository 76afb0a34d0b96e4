/*
 * Supplies the figure, the tool table and the buttons for a dress-up that the base class runs. One
 * index ties everything together: it selects the table row, the item on the baby and the button,
 * and each click handler passes its own index to toolTapped. A new item therefore needs a
 * constant, a row, an addItem call, a button and a handler that agree.
 */
#include "activities/Level_3_Dressup_View.h"

using Dressup = Level_3_Dressup_View;

// The rows must keep the order of kCap to kShoes, because the index is the row number. The pattern
// takes a picture number: 8 in the hair row gives Dressup_Hair 8_Use.png.
const DressupTool Dressup::kToolTable[Dressup::kTools] = {
    {"Dressup_Tool_1_Penal.png", {934.306458f, 683.507629f}, "Dressup_Cap %d_Use.png"},
    {"Dressup_Tool_2_Penal.png", {936.303284f, 567.69812f}, "Dressup_Hair %d_Use.png"},
    {"Dressup_Tool_3_Penal.png", {936.303284f, 460.87384f}, "Dressup_Glass %d_Use.png"},
    {"Dressup_Tool_4_Penal.png", {934.306458f, 323.100494f}, "Dressup_Dress %d_Use.png"},
    {"Dressup_Tool_5_Penal.png", {932.309814f, 196.309052f}, "Dressup_Shoe %d_Use.png"},
};

eng::Scene* Dressup::createScene() {
    return eng::Scene::createWith<Dressup>();
}

Dressup* Dressup::create() {
    return eng::makeAutoreleased<Dressup>();
}

bool Dressup::init() {
    return initActivity();
}

void Dressup::set_Character(float) {
    createFigureContainer();
    addFigurePart("Dressup_Body.png", {515.98645f, 285.162903f}, 0);
    addFigurePart("Dressup_Eye-White-Part.png", {512.001221f, 497.81308f}, 0);
    addFigurePart("Dressup_Left-Eye-Ball.png", {456.093201f, 497.81308f}, 0);
    addFigurePart("Dressup_Right-EYe-Ball.png", {562.91748f, 497.81308f}, 0);
    // Face, lashes and lips at 10 and 11 cover the edges of the eyes at 0 and stay below the
    // glasses, hair and cap at 20.
    addFigurePart("Dressup_Face.png", {510.004517f, 522.772034f}, 10);
    addFigurePart("Dressup_Eye-Lash.png", {510.004517f, 521.773682f}, 10);
    addFigurePart("Dressup_Lips.png", {506.011108f, 419.941162f}, 11);
    addItem(kGlasses, {512.999634f, 499.809814f}, 20, character);
    addItem(kHair, {509.006195f, 549.727661f}, 20, character);
    addItem(kCap, {518.989746f, 630.545349f}, 20, character);
    // The dress goes under the face so the collar never covers the chin.
    addItem(kDress, {516.984802f, 298.14151f}, 9, character);
    addItem(kShoes, {514.988159f, 163.363251f}, 20, character);
}

void Dressup::world_Design(float) {
    addToolButton(kCap, [this](eng::Ref* s) { cap_tool_clicked(s); });
    addToolButton(kHair, [this](eng::Ref* s) { hair_tool_clicked(s); });
    addToolButton(kGlasses, [this](eng::Ref* s) { goggles_tool_clicked(s); });
    addToolButton(kDress, [this](eng::Ref* s) { dress_tool_clicked(s); });
    addToolButton(kShoes, [this](eng::Ref* s) { shoes_tool_clicked(s); });
}

void Dressup::cap_tool_clicked(eng::Ref*) {
    toolTapped(kCap);
}

void Dressup::hair_tool_clicked(eng::Ref*) {
    toolTapped(kHair);
}

void Dressup::goggles_tool_clicked(eng::Ref*) {
    toolTapped(kGlasses);
}

void Dressup::dress_tool_clicked(eng::Ref*) {
    toolTapped(kDress);
}

void Dressup::shoes_tool_clicked(eng::Ref*) {
    toolTapped(kShoes);
}

// Reads log_counter for the line's number without advancing it.
void Dressup::logTouchEnd(eng::Vec2 p) {
    eng::log("image_flower[%d]->setPosition(Vec2(%2f,%2f));", log_counter, p.x, p.y);
}
