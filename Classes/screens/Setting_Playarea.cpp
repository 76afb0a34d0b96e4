/*
 * Supplies the settings column's own parts to the shared panel base: its second picture, its
 * opening direction and what its buttons do. Set-up is left to the base. A tap arrives in
 * buttonPressed as a button number, which starts that button's pulse and then its action.
 */
#include "screens/Setting_Playarea.h"

#include "app/AdmobHelper.h"
#include "app/GameState.h"
#include "screens/Level_Screen.h"

Setting_Playarea* Setting_Playarea::create() {
    return eng::makeAutoreleased<Setting_Playarea>();
}

bool Setting_Playarea::init() {
    return initPanel();
}

std::string Setting_Playarea::secondPicture() const {
    return "Setting_Menu.png";
}

// Read afresh on each call, so a later change of the global counts.
int Setting_Playarea::openMode() const {
    return setting_panel_open_mode;
}

void Setting_Playarea::buttonPressed(int n) {
    switch (n) {
        case kSecond:
            pulse(kSecond, {{0.2f, 0.9f}, {0.2f, 1.0f}});
            // The scene change waits 0.5 s, leaving time for the pulse.
            scheduleOnce([this](float dt) { goto_levelScreen(dt); }, 0.5f);
            break;
        case kSound:
            pulse(kSound, {{0.2f, 0.9f}, {0.2f, 1.0f}});
            switchSound();
            break;
        case kMore:
            pulse(kMore, {{0.3f, 0.5f}, {0.3f, 1.0f}, {0.2f, 1.0f}});
            eng::log("More_games");
            AdmobHelper::moreGames();
            break;
        case kShare:
            pulse(kShare, {{0.2f, 0.5f}, {0.2f, 1.0f}});
            AdmobHelper::shareApp();
            break;
        default:
            break;
    }
}

void Setting_Playarea::goto_levelScreen(float) {
    eng::Director::get()->replaceScene(eng::Transition::radialWipe(0.3f, Level_Screen::createScene));
}
