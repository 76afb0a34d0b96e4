// The scene a launch starts with.
#pragma once

#include "engine/Sprite.h"

// The first scene of every run.
eng::Scene* createFirstScene();
