// The application object: the host creates it and drives it through four calls.
#pragma once

#include "engine/Director.h"

class GameApp : public eng::Application {
public:
    // Surface bits asked for before the view exists: RGBA 8888, depth 24, stencil 8.
    SurfaceAttributes surfaceAttributes() override;
    // Picks the design resolution, seeds the keys on the first launch, sets volumes, runs the first scene.
    bool onLaunch() override;
    // Stops the frame loop, then pauses the music.
    void onEnterBackground() override;
    // Restarts the frame loop; resumes the music only while sound is on.
    void onEnterForeground() override;
};
