/*
 * Gives the main screen's settings column its own second button, slide direction and button
 * actions, while PanelBase does the building. A press arrives in buttonPressed as a button number,
 * starts that button's pulse and then calls the host or switches the sound.
 */
#include "screens/Baby_setting_panel.h"

#include "app/AdmobHelper.h"
#include "app/GameState.h"

Baby_setting_panel* Baby_setting_panel::create() {
    return eng::makeAutoreleased<Baby_setting_panel>();
}

bool Baby_setting_panel::init() {
    // Set before initPanel, because openMode() hands out this field and its start value 0 is no
    // direction.
    open_mode = 1;
    return initPanel();
}

Baby_setting_panel::~Baby_setting_panel() {
    // The comparison matters when a newer panel has already registered itself: the old one's end
    // must not clear the newer pointer.
    if (Mainscreen_setting == this) Mainscreen_setting = nullptr;
}

std::string Baby_setting_panel::secondPicture() const {
    return "Setting_Rate-Us.png";
}

int Baby_setting_panel::openMode() const {
    return open_mode;
}

void Baby_setting_panel::buttonPressed(int n) {
    switch (n) {
        case kSecond:
            // Every list of steps ends at 1.0, so the button finishes at its normal size.
            pulse(kSecond, {{0.3f, 0.5f}, {0.3f, 1.2f}, {0.2f, 1.0f}});
            eng::log("RATE US");
            AdmobHelper::rateUs();
            break;
        case kSound:
            pulse(kSound, {{0.3f, 0.5f}, {0.3f, 1.2f}, {0.2f, 1.0f}});
            switchSound();
            break;
        case kMore:
            pulse(kMore, {{0.3f, 0.5f}, {0.3f, 1.2f}, {0.2f, 1.0f}});
            eng::log("More_games");
            AdmobHelper::moreGames();
            break;
        case kShare:
            // This panel's share button clicks twice: once for the press, once more of its own.
            eng::Director::get()->audio().playEffect("Tap.mp3");
            pulse(kShare, {{0.2f, 0.5f}, {0.2f, 1.0f}});
            AdmobHelper::shareApp();
            break;
        default:
            break;
    }
}
