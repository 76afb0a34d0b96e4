// The story screen the main screen's story button leads to. For now a stand-in scene with only
// its layer; the story itself (the typewriter fed from "text.json") is still to be written.
#pragma once

#include "engine/Engine.h"

class Description_Screen : public eng::Layer {
public:
    // A new scene holding one new story screen.
    static eng::Scene* createScene();
    // A new story screen, or null when set-up fails.
    static Description_Screen* create();
    // Sets up the layer.
    bool init() override;
};
