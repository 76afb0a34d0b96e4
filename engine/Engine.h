// Everything the game uses from the engine.
#pragma once

#include "engine/Action.h"
#include "engine/Base.h"
#include "engine/Director.h"
#include "engine/Events.h"
#include "engine/Files.h"
#include "engine/Log.h"
#include "engine/Menu.h"
#include "engine/Node.h"
#include "engine/Particles.h"
#include "engine/Platform.h"
#include "engine/Ref.h"
#include "engine/Scheduler.h"
#include "engine/Settings.h"
#include "engine/Sprite.h"
