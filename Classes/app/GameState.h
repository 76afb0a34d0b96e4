// The process-wide variables through which the screens talk, and the names of the persisted keys.
#pragma once

class Setting_Playarea;
class Baby_setting_panel;

// Sound switched on for this run; not persisted.
extern bool is_music_on;
// Wide-phone layout: the frame at launch was 568 x 320 or 1136 x 640.
extern bool isiphone5;
// Direction in which the next activity's settings panel opens: 1 down, 2 up, 3 right, 4 left.
extern int setting_panel_open_mode;
// Number of the language button last picked (0 to 10); only logged.
extern int LanguageID;
// Rate lock of level 4: 2 means open.
extern int get_rateus_item;
// Slash-separated class path of the host activity; the target of every host call.
extern const char* const AppActivityClassName;

// The settings panel of each activity, valid while that activity's scene runs.
extern Setting_Playarea* setting_Bath_view;
extern Setting_Playarea* setting_careView;
extern Setting_Playarea* Setting_dressupView;
extern Setting_Playarea* setting_eatting;
extern Setting_Playarea* setting_playground;
extern Setting_Playarea* setting_cleaning;
extern Setting_Playarea* setting_sleepingView;
// The main screen's settings panel, valid while the main screen runs.
extern Baby_setting_panel* Mainscreen_setting;

// Persisted integer keys in the settings store.
namespace keys {
inline constexpr const char* temp = "temp";
inline constexpr const char* level_open = "level_open";
inline constexpr const char* chack_lock_level = "chack_lock_level";
inline constexpr const char* set_language = "set_language";
}  // namespace keys

// Puts every variable back to its start value (a new process; tests call it between runs).
void resetGameState();

// Reads a persisted key (0 when absent).
int readKey(const char* key);
// Writes a persisted key and flushes the store at once.
void writeKey(const char* key, int value);

// First-launch seeding: "level_open" 1, "chack_lock_level" 2 and the marker "temp" 1, in one flush.
// The flush replaces the file whole, so a kill leaves either no marker (and the next launch seeds
// again) or all three; a failed flush leaves the file as it was and this run plays from memory.
void seedFirstLaunch();
// Older builds wrote the marker first and flushed after each key, so a first launch of theirs cut
// short left "temp" 1 without "chack_lock_level", and level 4 behind the rate lock for good. The
// rate key they missed is written now; a stored value, whatever it is, is kept.
void finishCutShortSeeding();
// The highest open level as the game plays it: at least 1, so a store cut short, hand-edited or
// written by an older build with "level_open" missing or below 1 still opens level 1.
int levelOpen();
