#include "screens/Description_Screen.h"

eng::Scene* Description_Screen::createScene() { return eng::Scene::createWith<Description_Screen>(); }

Description_Screen* Description_Screen::create() {
    return eng::makeAutoreleased<Description_Screen>();
}

// The story content arrives with the story screen's own work; until then the scene is empty.
bool Description_Screen::init() {
    return eng::Layer::init();
}
