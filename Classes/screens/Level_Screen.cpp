/*
 * Lays out the level tiles for the window size and turns a touch on an open tile into a scene
 * change. init reads the open count and stores the outcome in each tile's opacity, which
 * onTouchBegan later reads back as the lock state. From there control runs through partice, which
 * needs the burst position set first, to GoTo_PlayArea. Tile 4 also waits for get_rateus_item to
 * be 2, a value shared with the rate popup and set here by the polling lockopen.
 */
#include "screens/Level_Screen.h"

#include <cstdio>

#include "activities/Activities.h"
#include "activities/RewardBurst.h"
#include "app/AdmobHelper.h"
#include "app/GameState.h"
#include "screens/Main_Screen.h"
#include "screens/Rate_Us_Popup_screen.h"

namespace {

const eng::Vec2 kTileSpots[7] = {
    {130.628632f, 526.765442f}, {383.213135f, 529.760498f}, {641.78772f, 532.755615f},
    {893.37384f, 532.755615f},  {249.433212f, 280.171082f}, {512.999634f, 279.172729f},
    {782.556091f, 277.176025f},
};

// The opacity doubles as the lock flag: onTouchBegan skips a tile whose opacity is not exactly
// kOpen, so fading an open tile would stop it reacting.
constexpr uint8_t kOpen = 255, kLocked = 150;
constexpr int kRateLockedLevel = 4;

}  // namespace

// Tile numbers start at 1 and the table at 0, so tile 4 reads kTileSpots[3].
eng::Vec2 Level_Screen::tileSpot(int n) {
    return kTileSpots[n - 1];
}

eng::Scene* Level_Screen::createScene() { return eng::Scene::createWith<Level_Screen>(); }

Level_Screen* Level_Screen::create() {
    return eng::makeAutoreleased<Level_Screen>();
}

bool Level_Screen::init() {
    if (!eng::Layer::init()) return false;
    eng::Size win = eng::Director::get()->getWinSize();
    sx = win.width / 1024.0f;
    sy = win.height / 768.0f;
    // A 1280 x 768 window gives sx 1.25, sy 1 and m 1.125; m scales the round home button evenly
    // in both directions.
    m = (sx + sy) / 2;
    log_counter = 1;

    AdmobHelper::showAdFullScreen();

    background = eng::Sprite::create("LevelScreen_BG_I-Pad-Size.png");
    background->setPosition(512 * sx, 384 * sy);
    background->setScale(sx, sy);
    addChild(background, 0);

    for (int n = 1; n <= 7; ++n) {
        char picture[64];
        std::snprintf(picture, sizeof picture, "LevelScreen_Level-%d.png", n);
        level[n] = eng::Sprite::create(picture);
        level[n]->setScale(sx, sy);
        level[n]->setOpacity(kLocked);
        addChild(level[n], 100);
        level[n]->runAction(eng::RepeatForever::create(
            eng::Sequence::create({eng::DelayTime::create(0.5f), eng::JumpBy::create(1.0f, {0, 0}, 10, 3)})));
        // With levelOpen() at 3, tiles 1 to 3 get opacity 255 and tiles 4 to 7 stay at 150.
        if (n <= levelOpen()) {
            level[n]->setOpacity(kOpen);
            eng::log("Corvane no of lelvel open %d", n);
        }
    }
    for (int n = 1; n <= 7; ++n) level[n]->setPosition(tileSpot(n).x * sx, tileSpot(n).y * sy);

    home_button = eng::MenuItemImage::create("Setting_Home.png", "Setting_Home.png",
                                             [this](eng::Ref* s) { home_clicked(s); });
    home_button->setScale(m);
    home_menu = eng::Menu::create({home_button});
    home_menu->setPosition(100.303284f * sx, 687.69812f * sy);
    addChild(home_menu, 500);

    lock = eng::Sprite::create("Level_lock.png");
    lock->setScale(sx, sy);
    // Copies the position tile 4 was given just above, so the positioning loop has to run first.
    lock->setPosition(level[kRateLockedLevel]->getPosition());
    addChild(lock, 100);

    schedule([this](float dt) { lockopen(dt); }, "lockopen");

    setTouchEnabled(true);
    setKeypadEnabled(true);
    return true;
}

void Level_Screen::lockopen(float) {
    eng::log("4.1");
    // The rate popup writes this 2. The lock is then moved away rather than removed, so the
    // pointer stays usable.
    if (readKey(keys::chack_lock_level) == 2) {
        eng::log("5");
        get_rateus_item = 2;
        lock->setPosition(2000, 2000);
        // The name must match the one passed to schedule in init, or the poll would keep running.
        unschedule("lockopen");
    }
}

bool Level_Screen::onTouchBegan(eng::Touch* touch, eng::Event*) {
    eng::Vec2 p = touch->getLocation();
    for (int n = 1; n <= 7; ++n) {
        if (level[n]->getOpacity() != kOpen || !level[n]->getBoundingBox().containsPoint(p)) continue;
        chosen_level = n;
        // Tile 4 gets here only when the level count has opened it too. The gate comes before the
        // factory check, so the popup shows whether or not level 4 has an activity.
        if (n == kRateLockedLevel && get_rateus_item != 2) {
            eng::Director::get()->audio().playEffect("Tap.mp3");
            addChild(Rate_Us_Popup_screen::create(), 10000);
            break;
        }
        // A level whose activity is not in the game yet does not react.
        if (!activityFactory(n)) break;
        // partice takes no position of its own and reads these two fields, so they are set before
        // the call.
        burst_x = level[n]->getPositionX();
        burst_y = level[n]->getPositionY();
        partice(1.0f);
        GoTo_PlayArea(static_cast<float>(n));
        break;
    }
    return true;
}

void Level_Screen::partice(float) {
    current_burst = playRewardBurst(this, {burst_x, burst_y}, false);
}

void Level_Screen::GoTo_PlayArea(float levelNumber) {
    ActivityFactory factory = activityFactory(static_cast<int>(levelNumber));
    if (!factory) return;
    eng::Director::get()->replaceScene(eng::Transition::radialWipe(1.0f, factory));
}

void Level_Screen::home_clicked(eng::Ref*) {
    eng::Director::get()->audio().playEffect("Tap.mp3");
    eng::Director::get()->replaceScene(eng::Transition::radialWipe(1.0f, Main_Screen::createScene));
}

void Level_Screen::onTouchMoved(eng::Touch*, eng::Event*) {}

void Level_Screen::onTouchEnded(eng::Touch* touch, eng::Event*) {
    eng::Vec2 p = touch->getLocation();
    eng::log("image_garbauge[%d]->setPosition(Vec2(POSX*%2f,%2f));", log_counter, p.x, p.y);
    ++log_counter;
}

void Level_Screen::onKeyReleased(eng::KeyCode code, eng::Event*) {
    if (code != eng::KeyCode::Back) return;
    eng::log("You pressed back button");
    eng::Director::get()->replaceScene(eng::Transition::fade(0.3f, Main_Screen::createScene));
}
