/*
 * Keeps the choice of the opening screen in one place.
 */
#include "screens/FirstScene.h"

#include "screens/Loading_Screen.h"

eng::Scene* createFirstScene() {
    return Loading_Screen::createScene();
}
