#include "screens/Description_Screen.h"

eng::Scene* Description_Screen::createScene() {
    eng::Scene* scene = eng::Scene::create();
    if (Description_Screen* layer = Description_Screen::create()) scene->addChild(layer);
    return scene;
}

Description_Screen* Description_Screen::create() {
    return eng::makeAutoreleased<Description_Screen>();
}

// The story content arrives with the story screen's own work; until then the scene is empty.
bool Description_Screen::init() {
    return eng::Layer::init();
}
