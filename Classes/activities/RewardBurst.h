// The praise burst that ends every task and marks a chosen level tile: a random one of five
// particle files, with or without its praise sound.
#pragma once

#include "engine/Engine.h"

// One of the five bursts: the particle file and the praise sound that goes with it.
struct BurstChoice {
    const char* particle;
    const char* praise;
};

// Row k (1 to 5) of the burst table.
const BurstChoice& burstChoice(int k);

// Stops all effects, plays the glitter sound, draws k from the engine's random source, plays row k's
// praise sound when `praise` is set, and adds row k's particle system to `parent` at `at`, z 100,
// scaled by the window scales. Returns the new system.
eng::ParticleSystem* playRewardBurst(eng::Node* parent, eng::Vec2 at, bool praise);
