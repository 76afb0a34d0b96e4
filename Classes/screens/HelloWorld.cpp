/*
 * Shows one picture scaled to the window and turns a released back key into a request for the
 * host's exit dialog. Touches are claimed, but their end is merely logged. Key handling is
 * switched on by a call scheduled in init, so a back key released during the first second has no
 * effect.
 */
#include "screens/HelloWorld.h"

#include "app/AdmobHelper.h"

eng::Scene* HelloWorld::createScene() { return eng::Scene::createWith<HelloWorld>(); }

HelloWorld* HelloWorld::create() {
    return eng::makeAutoreleased<HelloWorld>();
}

bool HelloWorld::init() {
    if (!eng::Layer::init()) return false;
    eng::Director* director = eng::Director::get();
    eng::Size win = director->getWinSize();
    // Factors against a 1024 x 768 canvas: a 2048 x 1536 window gives 2 and 2.
    float sx = win.width / 1024, sy = win.height / 768;

    background = eng::Sprite::create("BACKGROUND.png");
    background->setPosition(384 * sx, 512 * sy);
    background->setScale(sx, sy);
    addChild(background);

    setTouchEnabled(true);

    scheduleOnce([this](float dt) { set_keypad_enable(dt); }, 1.0f);
    auto* keys = eng::KeyListener::create();
    // This listener does nothing with keys; the back key is handled by the onKeyReleased override
    // below.
    keys->onKeyReleased = [](eng::KeyCode, eng::Event*) {};
    director->events().addKeyListener(keys, this);
    return true;
}

void HelloWorld::set_keypad_enable(float) {
    setKeypadEnabled(true);
}

bool HelloWorld::onTouchBegan(eng::Touch*, eng::Event*) {
    // Claiming the touch is what lets onTouchEnded receive its end.
    return true;
}

void HelloWorld::onTouchEnded(eng::Touch* touch, eng::Event*) {
    eng::Vec2 p = touch->getLocation();
    eng::log("x= %f  y = %f", p.x, p.y);
}

void HelloWorld::onKeyReleased(eng::KeyCode code, eng::Event*) {
    if (code != eng::KeyCode::Back) return;
    eng::log("You pressed back button");
    AdmobHelper::exitDialog();
}
