#include "screens/LanguageSelection.h"

#include <cstdio>

#include "app/GameState.h"
#include "screens/Main_Screen.h"

using eng::Director;

namespace {

// Menu positions of the eleven language buttons on the design canvas, by button number.
constexpr float kGridX[11] = {310, 510, 710, 310, 510, 710, 310, 510, 710, 310, 510};
constexpr float kGridY[11] = {650, 650, 650, 510, 510, 510, 340, 340, 340, 180, 180};

}  // namespace

eng::Scene* LanguageSelection::createScene() { return eng::Scene::createWith<LanguageSelection>(); }

LanguageSelection* LanguageSelection::create() { return eng::makeAutoreleased<LanguageSelection>(); }

bool LanguageSelection::init() {
    if (!eng::Layer::init()) return false;
    Director* director = Director::get();
    director->events().setEnabled(true);

    eng::Size win = director->getWinSize();
    W = win.width;
    H = win.height;
    FX = W / 1024;
    FY = H / 768;
    const float mean = (FX + FY) / 2;
    auto callback = [this](eng::Ref* sender) { Button_TouchMethod(sender); };

    backdrop = eng::MenuItemImage::create("black_bg.png", "black_bg.png", callback);
    backdrop->setScale(FX, FY);
    backdrop->setTag(kBackdropTag);
    backdrop_menu = eng::Menu::create({backdrop});
    backdrop_menu->setPosition(W / 2, H / 2);
    addChild(backdrop_menu);

    // The board rides on the backdrop and slides in from the left to its centre.
    eng::Size c = backdrop->getContentSize();
    auto* board = eng::Sprite::create("popup.png");
    board->setPosition(c.width / 2 - 500, c.height / 2);
    backdrop->addChild(board);
    board->runAction(eng::MoveTo::create(1.0f, {c.width / 2, c.height / 2}));

    close_button = eng::MenuItemImage::create("PopUp_Close.png", "PopUp_Close.png", callback);
    close_button->setScale(mean);
    close_button->setTag(kCloseTag);
    close_menu = eng::Menu::create({close_button});
    close_menu->setPosition(-815 * FX, 725 * FY);
    close_menu->setVisible(false);
    addChild(close_menu);
    close_menu->runAction(eng::Sequence::create({eng::MoveTo::create(1.0f, {815 * FX, 725 * FY}),
                                                 eng::DelayTime::create(1.0f), eng::Show::create()}));

    for (int k = 0; k <= 10; ++k) {
        char name[32];
        std::snprintf(name, sizeof name, "Language_%d.png", k + 1);
        auto* button = eng::MenuItemImage::create(name, name, callback);
        button->setScale(0.6f * mean);
        button->setTag(k);
        button->setVisible(false);
        button->runAction(eng::Sequence::create({eng::DelayTime::create(1.0f), eng::Show::create()}));
        // The pulse follows the window like the grid does, so the buttons never grow into each other.
        button->runAction(eng::RepeatForever::create(eng::Sequence::create(
            {eng::ScaleTo::create(1.0f, 0.6f * mean), eng::ScaleTo::create(1.0f, 0.5f * mean)})));
        language_buttons[k] = button;
        language_menus[k] = eng::Menu::create({button});
        addChild(language_menus[k]);
    }
    for (int k = 0; k <= 10; ++k) language_menus[k]->setPosition(kGridX[k] * FX, kGridY[k] * FY);
    return true;
}

void LanguageSelection::Button_TouchMethod(eng::Ref* sender) {
    auto* node = dynamic_cast<eng::Node*>(sender);
    if (!node) return;
    const int t = node->getTag();
    Director* director = Director::get();
    director->audio().playEffect("Tap.mp3");
    if (t == kCloseTag) {
        // Out of reach rather than removed: the popup stays in the main screen until that screen ends.
        setPosition(564654592.0f, 56456456.0f);
    } else if (t >= 0 && t <= 11) {
        LanguageID = t;
        eng::log("lang_id%d", t);
        // Stored and flushed before the new main screen reads it.
        writeKey(keys::set_language, t + 1);
        (void)director->deviceLanguage();
        director->replaceScene(Main_Screen::createScene);
    }
}
