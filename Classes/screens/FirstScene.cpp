#include "screens/FirstScene.h"

// Until the loading screen is in, a run starts on an empty scene.
eng::Scene* createFirstScene() { return eng::Scene::create(); }
