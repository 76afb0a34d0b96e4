/*
 * Keeps the screens' shared variables in plain memory and reaches the persisted keys through the
 * director's settings store, so the variables start afresh with each process while flushed keys
 * carry over.
 */
#include "app/GameState.h"

#include <algorithm>

#include "engine/Director.h"

bool is_music_on = true;
bool isiphone5 = false;
int setting_panel_open_mode = 0;
int LanguageID = 0;
int get_rateus_item = 0;
const char* const AppActivityClassName = "org/vexlomir/babycare/AppActivity";

Setting_Playarea* setting_Bath_view = nullptr;
Setting_Playarea* setting_careView = nullptr;
Setting_Playarea* Setting_dressupView = nullptr;
Setting_Playarea* setting_eatting = nullptr;
Setting_Playarea* setting_playground = nullptr;
Setting_Playarea* setting_cleaning = nullptr;
Setting_Playarea* setting_sleepingView = nullptr;
Baby_setting_panel* Mainscreen_setting = nullptr;

void resetGameState() {
    is_music_on = true;
    isiphone5 = false;
    setting_panel_open_mode = 0;
    LanguageID = 0;
    get_rateus_item = 0;
    // Clears the pointers only; no panel is deleted here.
    setting_Bath_view = setting_careView = Setting_dressupView = setting_eatting = nullptr;
    setting_playground = setting_cleaning = setting_sleepingView = nullptr;
    Mainscreen_setting = nullptr;
}

// A stored 0 and an absent key look the same to callers.
int readKey(const char* key) { return eng::Director::get()->settings().getInt(key, 0); }

void writeKey(const char* key, int value) {
    auto& store = eng::Director::get()->settings();
    store.setInt(key, value);
    store.flushSoon();
}

// Overwrites unconditionally: a stored level_open of 5 would drop to 1, so check the marker before
// calling.
void seedFirstLaunch() {
    auto& store = eng::Director::get()->settings();
    // One flush, the marker set last: no file ever holds the marker without the other two.
    store.setInt(keys::level_open, 1);
    store.setInt(keys::chack_lock_level, 2);
    store.setInt(keys::temp, 1);
    store.flushSoon();
}

void finishCutShortSeeding() {
    auto& store = eng::Director::get()->settings();
    // Asks has() rather than readKey(), so a stored 0 counts as present and is kept.
    if (store.has(keys::chack_lock_level)) return;
    store.setInt(keys::chack_lock_level, 2);
    store.flushSoon();
}

// Clamps the result without correcting the store: absent or -3 gives 1, 4 stays 4.
int levelOpen() { return std::max(1, readKey(keys::level_open)); }
