// The desktop program's flags and the defaults it takes from the environment.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace desktop {

// Reads an environment variable; null when unset.
using EnvLookup = std::function<const char*(const char*)>;

// Everything the command line decides.
struct Options {
    // Folders and zip packs from --assets, searched in order before the built-in pack.
    std::vector<std::string> assetFolders;
    std::string builtInAssets;  // the pack the game comes with; searched last
    // Every asset folder and pack in search order.
    std::vector<std::string> assetSearchOrder() const {
        std::vector<std::string> all = assetFolders;
        if (!builtInAssets.empty()) all.push_back(builtInAssets);
        return all;
    }
    int frameWidth = 1024, frameHeight = 768;
    std::string dataFolder;
    std::string language;
    uint64_t seed = 1;
    bool seedGiven = false;
    bool headless = false;
    std::string script;
    std::string shotsFolder = ".";
    bool checkAssets = false;
    bool fullscreen = false;
    // Game log lines go to a file in the data folder instead of the terminal.
    bool quiet = false;
    // The frame figures printed once a second and at the end.
    bool stats = false;
    // No 60 Hz cap and no vsync: frames as fast as they go, for measuring.
    bool uncapped = false;
    bool help = false;
};

// What the defaults are made of besides the environment.
struct Defaults {
    Defaults(std::string assets = {}, std::string accountHome = {})
        : assetFolder(std::move(assets)), home(std::move(accountHome)) {}
    std::string assetFolder;  // the placeholder pack the build generates
    std::string home;         // the user's home folder from the account, for when HOME is unset
    // The folder the platform gives the app for its files (SDL's pref path), asked for only when
    // --data is not given; null or empty when there is none.
    std::function<std::string()> appFolder;
    // The device's preferred languages, most wanted first ("de", "pt_BR", ...).
    std::vector<std::string> locales;
    // Whether a folder already holds a settings store; null means none ever does.
    std::function<bool(const std::string& folder)> holdsStore;
};

// Parses the arguments after the program name. Defaults for --assets, --data and --lang come from
// `defaults` and the environment. False with a message in `error` for a bad command line.
bool parseOptions(const std::vector<std::string>& args, const EnvLookup& env, const Defaults& defaults,
                  Options& out, std::string& error);

// The two- or three-letter language code of a locale value ("de_DE.UTF-8" is "de"; "C" and "POSIX" are "en");
// empty when the value names no language.
std::string languageCode(const std::string& value);

// The device language from LANGUAGE (its first entry), LC_ALL, LC_MESSAGES, LANG, in that order,
// skipping empty or meaningless values; "en" when none names one.
std::string languageFromEnv(const EnvLookup& env);

// The first language of `locales` that is a language code, passing over "C" and "POSIX"; empty
// when none is.
std::string languageFromLocales(const std::vector<std::string>& locales);

// The settings folder the first versions used: $XDG_DATA_HOME/vexlomir when that is an absolute
// path, else HOME/.local/share/vexlomir. `home` is used when HOME is unset or empty.
std::string dataFolderFromEnv(const EnvLookup& env, const std::string& home);

// Why the asset folders cannot be used, in one line naming the first bad one; empty when each is a
// folder that can be read or a readable regular file ending in ".zip" (a pack).
std::string assetFolderProblem(const std::vector<std::string>& folders);

// Where the store lives without --data: the app folder, except that a store already kept in the
// older folder stays there (when the app folder has none) so no player's progress is left behind.
// A relative app folder counts as none. Empty when there is neither.
std::string chooseDataFolder(const std::string& appFolder, const std::string& olderFolder,
                             const std::function<bool(const std::string&)>& holdsStore);

// The text --help prints.
std::string usage();

}  // namespace desktop
