// Which activities the level screen can open.
#pragma once

#include "engine/Engine.h"

// The scene factory of activity `level` (1 to 7), or null for any other number.
using ActivityFactory = eng::Scene* (*)();
ActivityFactory activityFactory(int level);
