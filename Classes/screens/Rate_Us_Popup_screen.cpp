/*
 * Shows the rating request over the level select and lifts the lock on tile 4 when the rate button
 * is tapped. rate_TouchMethod writes the key that Level_Screen::lockopen polls and sets the shared
 * get_rateus_item; cancel_TouchMethod changes neither. Both close the popup by moving its pieces
 * far off the window, not by removing the layer.
 */
#include "screens/Rate_Us_Popup_screen.h"

#include "app/AdmobHelper.h"
#include "app/GameState.h"
#include "screens/HelloWorld.h"

eng::Scene* Rate_Us_Popup_screen::createScene() { return eng::Scene::createWith<Rate_Us_Popup_screen>(); }

Rate_Us_Popup_screen* Rate_Us_Popup_screen::create() {
    return eng::makeAutoreleased<Rate_Us_Popup_screen>();
}

bool Rate_Us_Popup_screen::init() {
    if (!eng::Layer::init()) return false;
    eng::Director* director = eng::Director::get();
    director->events().setEnabled(true);
    setKeypadEnabled(true);

    eng::Size win = director->getWinSize();
    W = win.width;
    H = win.height;
    fx = W / 1024;
    fy = H / 768;

    // The backdrop is a menu item with a handler that does nothing, so a tap beside the two
    // buttons has no effect of its own.
    backdrop = eng::MenuItemImage::create("LevelScreen_BG_I-Pad-Size.png", "LevelScreen_BG_I-Pad-Size.png",
                                          [this](eng::Ref* s) { Button_TouchMethod(s); });
    backdrop->setScale(fx, fy);
    backdrop->setTag(1000);
    backdrop_menu = eng::Menu::create({backdrop});
    backdrop_menu->setPosition(place(384, 512));
    addChild(backdrop_menu, 0);

    board = eng::Sprite::create("rate_popup.png");
    board->setPosition(place(384, 512));
    board->setScale(fx, fy);
    addChild(board, 0);

    title = eng::Sprite::create("rate_title.png");
    title->setPosition(place(384.998f, 598.857f));
    title->setScale(fx, fy);
    addChild(title, 0);

    rate_button = eng::MenuItemImage::create("rateus_button.png", "rateus_button.png",
                                             [this](eng::Ref* s) { rate_TouchMethod(s); });
    rate_button->setScale(0.9f * fx, 0.9f * fy);
    rate_button->setTag(2000);
    // The button starts at 0.9, shrinks to 0.7 in the first 0.8 s and then swings between 0.7 and
    // 0.75; it does not return to 0.9.
    rate_button->runAction(eng::RepeatForever::create(
        eng::Sequence::create({eng::ScaleTo::create(0.8f, 0.7f * fx, 0.7f * fy),
                               eng::ScaleTo::create(0.8f, 0.75f * fx, 0.75f * fy)})));
    rate_menu = eng::Menu::create({rate_button});
    rate_menu->setPosition(place(293.144f, 391.198f));
    addChild(rate_menu, 0);

    cancel_button = eng::MenuItemImage::create("cancel.png", "cancel.png",
                                               [this](eng::Ref* s) { cancel_TouchMethod(s); });
    cancel_button->setScale(0.7f * fx, 0.7f * fy);
    cancel_button->setTag(3000);
    cancel_menu = eng::Menu::create({cancel_button});
    // The button carries the window scales itself; scaling its menu too would shrink it twice and,
    // since a menu scales about the window centre, push it off the board.
    cancel_menu->setPosition(place(481.836f, 391.198f));
    addChild(cancel_menu, 0);

    setTouchEnabled(true);

    setKeypadEnabled(true);
    auto* keys = eng::KeyListener::create();
    keys->onKeyReleased = [](eng::KeyCode, eng::Event*) {};
    director->events().addKeyListener(keys, this);
    return true;
}

// The unlock is recorded as soon as the button is tapped; nothing here waits for a result from
// rateUs.
void Rate_Us_Popup_screen::rate_TouchMethod(eng::Ref*) {
    eng::Director::get()->audio().playEffect("Tap.mp3");
    AdmobHelper::rateUs();
    // Must be the same 2 that lockopen compares with, or the lock would stay on the tile.
    writeKey(keys::chack_lock_level, 2);
    // Lets tile 4 pass its check in Level_Screen::onTouchBegan without waiting for the next poll.
    get_rateus_item = 2;
    // The backdrop is moved through its menu, but the two buttons are moved inside theirs. A new
    // piece of the popup has to join this list and the one in cancel_TouchMethod, or it would stay
    // on the screen after closing.
    for (eng::Node* n :
         std::initializer_list<eng::Node*>{backdrop_menu, board, title, rate_button, cancel_button})
        n->runAction(eng::Sequence::create({eng::DelayTime::create(1.0f), eng::Place::create({3000, 3000})}));
}

// Unlike the rate button, this clears the popup at once. As nothing is written, the next tap on
// tile 4 asks again.
void Rate_Us_Popup_screen::cancel_TouchMethod(eng::Ref*) {
    eng::Director::get()->audio().playEffect("Tap.mp3");
    for (eng::Node* n :
         std::initializer_list<eng::Node*>{backdrop_menu, board, title, rate_button, cancel_button})
        n->setPosition(2000, 2000);
}

void Rate_Us_Popup_screen::Button_TouchMethod(eng::Ref*) {}

bool Rate_Us_Popup_screen::onTouchBegan(eng::Touch*, eng::Event*) {
    return true;
}

void Rate_Us_Popup_screen::onTouchMoved(eng::Touch*, eng::Event*) {}

void Rate_Us_Popup_screen::onTouchEnded(eng::Touch* touch, eng::Event*) {
    eng::Vec2 p = touch->getLocation();
    eng::log("x= %f  y = %f", p.x, p.y);
}

// Back leaves for the HelloWorld scene instead of just closing the popup, and it leaves the lock
// key as it was.
void Rate_Us_Popup_screen::onKeyReleased(eng::KeyCode code, eng::Event*) {
    if (code != eng::KeyCode::Back) return;
    eng::log("You pressed back button");
    eng::Director::get()->replaceScene(HelloWorld::createScene);
}
