/*
 * Supplies the bedtime activity's own parts on top of DressupActivity: the tool table, the
 * placement of the figure's pictures and the routing of taps. A tap runs from the button's lambda
 * through its handler to toolTapped with that tool's number. The same numbers go to addItem and
 * addToolButton, so constants, table rows and calls have to stay in step.
 */
#include "activities/Level_7_Dressup_Sleeping_view.h"

using Bedtime = Level_7_Dressup_Sleeping_view;

// Rows follow kToy, kGhooghro, kBadSheet, with button heights of about 684, 471 and 240. Each item
// name keeps one %d for the picture number.
const DressupTool Bedtime::kToolTable[Bedtime::kTools] = {
    {"Sleeping_view_Toy_Penal_Button.png", {934.306458f, 683.507629f}, "Sleeping_view_Toy-%d_Use.png"},
    {"Sleeping_view_Mobile-Toy-Button_Penal.png",
     {926.303284f, 470.69812f},
     "Sleeping_view_Mobile-Toy-%d_Use.png"},
    {"Sleeping_view_Bad_Button_Penal.png", {934.306458f, 240.100494f}, "Sleeping_view_Bad-%d_Use.png"},
};

eng::Scene* Bedtime::createScene() {
    return eng::Scene::createWith<Bedtime>();
}

Bedtime* Bedtime::create() {
    return eng::makeAutoreleased<Bedtime>();
}

bool Bedtime::init() {
    return initActivity();
}

void Bedtime::set_Character(float) {
    createFigureContainer();
    addFigurePart("Dressup_Body.png", {515.98645f, 285.162903f}, 0);
    addFigurePart("Dressup_Eye-White-Part.png", {512.001221f, 497.81308f}, 0);
    addFigurePart("Dressup_Left-Eye-Ball.png", {456.093201f, 497.81308f}, 0);
    addFigurePart("Dressup_Right-EYe-Ball.png", {562.91748f, 497.81308f}, 0);
    // The last number is the drawing order: the face at 10 covers the eyeballs at 0, the lips at
    // 11 lie on the face, and both toys at 20 come in front.
    addFigurePart("Dressup_Face.png", {510.004517f, 522.772034f}, 10);
    addFigurePart("Dressup_Hair 1_Use.png", {507.00946f, 546.732605f}, 10);
    addFigurePart("Dressup_Eye-Lash.png", {511.002899f, 509.793365f}, 10);
    addFigurePart("Dressup_Lips.png", {506.011108f, 419.941162f}, 11);
    addItem(kToy, {273.393799f, 220.337006f}, 20, character);
    addItem(kGhooghro, {247.436478f, 637.583191f}, 20, character);
    // The sheet lies in the scene itself, under the whole figure.
    addItem(kBadSheet, {485.045593f, 347.061096f}, 0, this);
}

void Bedtime::world_Design(float) {
    addToolButton(kToy, [this](eng::Ref* s) { Toy_tool_clicked(s); });
    addToolButton(kGhooghro, [this](eng::Ref* s) { Ghooghro_tool_clicked(s); });
    addToolButton(kBadSheet, [this](eng::Ref* s) { BadSheet_tool_clicked(s); });
}

void Bedtime::Toy_tool_clicked(eng::Ref*) {
    toolTapped(kToy);
}

void Bedtime::Ghooghro_tool_clicked(eng::Ref*) {
    toolTapped(kGhooghro);
}

void Bedtime::BadSheet_tool_clicked(eng::Ref*) {
    toolTapped(kBadSheet);
}

void Bedtime::logTouchEnd(eng::Vec2 p) {
    // POSX is plain text in the output, which takes the form of a placement call.
    eng::log("image_flower[%d]->setPosition(Vec2(POSX*%2f,%2f));", log_counter, p.x, p.y);
}
