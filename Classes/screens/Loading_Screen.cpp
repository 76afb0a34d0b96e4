/*
 * Plays the opening animation and hands over to the main screen by timer alone, with no touch
 * involved. init starts the animation and sets two one-shot timers, Sound and then Replace_scene,
 * whose delays are tuned to the animation's length. Changing the number of pictures or their frame
 * time means checking both delays again.
 */
#include "screens/Loading_Screen.h"

#include <string>
#include <vector>

#include "app/AdmobHelper.h"
#include "screens/Main_Screen.h"

using eng::Director;

eng::Scene* Loading_Screen::createScene() { return eng::Scene::createWith<Loading_Screen>(); }

Loading_Screen* Loading_Screen::create() { return eng::makeAutoreleased<Loading_Screen>(); }

bool Loading_Screen::init() {
    if (!eng::Layer::init()) return false;
    Director* director = Director::get();
    // This switch belongs to the director, not to the scene, so it is set on before anything here
    // relies on input.
    director->events().setEnabled(true);
    setKeypadEnabled(true);

    eng::Size win = director->getWinSize();
    W = win.width;
    H = win.height;
    // The animation is drawn portrait (768 x 1024) and stretched over the window.
    factor_x = W / 768;
    // A 1536 x 1024 window gives factor_x 2 and factor_y 1, so the pictures fill it but are drawn
    // twice as wide.
    factor_y = H / 1024;

    loading_sprite = eng::Sprite::create("zintaro_1.png");
    loading_sprite->setPosition(384 * factor_x, 512 * factor_y);
    loading_sprite->setScale(factor_x, factor_y);
    addChild(loading_sprite);

    std::vector<std::string> frames;
    // 47 pictures at 0.07 s last 3.29 s, so the chime at 3.0 s falls just before the end and the
    // scene change at 3.5 s just after it.
    for (int i = 1; i <= 47; ++i) frames.push_back("zintaro_" + std::to_string(i) + ".png");
    loading_sprite->runAction(eng::Animate::create(eng::Animation::create(frames, 0.07f)));

    scheduleOnce([this](float dt) { Replace_scene(dt); }, 3.5f);
    scheduleOnce([this](float dt) { Sound(dt); }, 3.0f);

    setTouchEnabled(true);

    setKeypadEnabled(true);
    auto* keysListener = eng::KeyListener::create();
    keysListener->onKeyReleased = [](eng::KeyCode, eng::Event*) {};
    director->events().addKeyListener(keysListener, this);
    return true;
}

void Loading_Screen::Sound(float) {
    Director::get()->audio().playEffect("335908__orvelline__correct.mp3");
}

void Loading_Screen::Replace_scene(float) {
    Director::get()->audio().playMusic("Plumora.mp3", true);
    Director::get()->replaceScene(Main_Screen::createScene);
}

bool Loading_Screen::onTouchBegan(eng::Touch*, eng::Event*) {
    return true;
}

void Loading_Screen::onTouchMoved(eng::Touch*, eng::Event*) {}

void Loading_Screen::onTouchEnded(eng::Touch* touch, eng::Event*) {
    eng::Vec2 p = touch->getLocation();
    eng::log("x= %f  y = %f", p.x, p.y);
}

void Loading_Screen::onKeyReleased(eng::KeyCode code, eng::Event*) {
    if (code != eng::KeyCode::Back) return;
    eng::log("You pressed back button");
    AdmobHelper::exitDialog();
}
