// Which activities the level screen can open.
#pragma once

#include "engine/Engine.h"

// The scene factory of activity `level`, or null when there is none (yet) for that number.
using ActivityFactory = eng::Scene* (*)();
ActivityFactory activityFactory(int level);
