#include "GameApp.h"

#include <memory>

#include "app/GameState.h"
#include "engine/Log.h"
#include "screens/FirstScene.h"

using eng::Director;
using eng::FitPolicy;
using eng::Size;

eng::Application::SurfaceAttributes GameApp::surfaceAttributes() { return {8, 8, 8, 8, 24, 8}; }

bool GameApp::onLaunch() {
    Director* director = Director::get();
    // Without a view the engine reports the device's frame as the window size; the new view
    // takes that frame, so the adaptation below sees the real device size.
    if (!director->getView())
        director->setView(std::make_unique<eng::View>("Vexlomir", director->getWinSize()));
    eng::View* view = director->getView();

    // Exact matches only: the four small frames get their own design resolution, all others are
    // the 1024 x 768 canvas stretched over the frame.
    Size frame = view->frameSize();
    struct Row {
        Size frame;
        bool wide;
        Size design;
    };
    static const Row rows[] = {
        {{568, 320}, true, {568, 320}},
        {{1136, 640}, true, {568, 320}},
        {{480, 320}, false, {480, 320}},
        {{960, 640}, false, {480, 320}},
    };
    const Row* match = nullptr;
    for (const Row& r : rows)
        if (frame.width == r.frame.width && frame.height == r.frame.height) match = &r;
    if (match && match->wide) isiphone5 = true;

    director->setDisplayStats(false);
    director->setAnimationInterval(1.0 / 60);

    if (match) {
        view->setDesignResolution(match->design, FitPolicy::ShowAll);
    } else {
        view->setDesignResolution({1024, 768}, FitPolicy::ShowAll);
        view->setDesignResolution({1024, 768}, FitPolicy::ExactFit);
        eng::log("ferrow and");
    }

    if (readKey(keys::temp) != 1) {
        seedFirstLaunch();
    } else {
        finishCutShortSeeding();
    }

    director->audio().setMusicVolume(0.3f);
    director->audio().setEffectsVolume(1.0f);

    director->runWithScene(createFirstScene());
    return true;
}

void GameApp::onEnterBackground() {
    Director::get()->stopAnimation();
    Director::get()->audio().pauseMusic();
}

void GameApp::onEnterForeground() {
    Director::get()->startAnimation();
    if (is_music_on) Director::get()->audio().resumeMusic();
}
