/*
 * Turns the command line, the environment and the platform's defaults into one Options value, or
 * into an error text. parseOptions reads the flags first, and only then checks them against each
 * other and fills in what was not given, so flags that depend on each other may come in any order.
 * The language falls back from --lang to the system's locales, then to environment variables, then
 * to English. The data folder falls back from --data to a choice between the app's folder and the
 * older one.
 */
#include "desktop/Options.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace desktop {

namespace {

std::string envValue(const EnvLookup& env, const char* name) {
    const char* v = env(name);
    return v ? std::string(v) : std::string();
}

// Splits at the first x: "1024x768" gives 1024 and 768, while "10x20x30" fails because "20x30" is
// not all digits. w may already be set when h turns out bad, so both count only on true.
bool parseFrame(const std::string& s, int& w, int& h) {
    size_t x = s.find('x');
    if (x == std::string::npos || x == 0 || x + 1 >= s.size()) return false;
    auto dim = [](const std::string& part, int& out) {
        if (part.empty() || part.size() > 5) return false;
        for (char c : part)
            if (c < '0' || c > '9') return false;
        out = std::atoi(part.c_str());
        // Beyond 16384 no renderer makes a surface; below 16 nothing can be seen.
        return out >= 16 && out <= 16384;
    };
    return dim(s.substr(0, x), w) && dim(s.substr(x + 1), h);
}

bool parseSeed(const std::string& s, uint64_t& out) {
    // The largest 64-bit value, 18446744073709551615, has 20 digits; a larger number of 20 digits
    // is caught by ERANGE below.
    if (s.empty() || s.size() > 20) return false;
    // strtoull would accept leading blanks and a minus sign, so the digits are checked first.
    for (char c : s)
        if (c < '0' || c > '9') return false;
    // strtoull leaves errno alone on success, so an old ERANGE has to be cleared.
    errno = 0;
    unsigned long long v = std::strtoull(s.c_str(), nullptr, 10);
    if (errno == ERANGE) return false;
    out = v;
    return true;
}

}  // namespace

// Reduces a locale name to its language: "pt_BR.UTF-8" gives "pt", "C.UTF-8" gives "en", and
// "english" gives an empty string, which callers take as no language.
std::string languageCode(const std::string& value) {
    std::string base = value.substr(0, value.find_first_of("_.@-"));
    for (char& c : base)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    // Has to come before the length test, which would refuse both names.
    if (base == "c" || base == "posix") return "en";
    // Two- or three-letter codes, kept whole: "fil" is Filipino, not Finnish, and the game tells
    // the codes it has a title for from the others.
    if (base.size() != 2 && base.size() != 3) return {};
    for (char c : base)
        if (c < 'a' || c > 'z') return {};
    return base;
}

std::string languageFromEnv(const EnvLookup& env) {
    std::string list = envValue(env, "LANGUAGE");
    // LANGUAGE may list several codes, as in "de:fr"; only the first, here "de", is tried before
    // the other variables.
    std::string first = list.substr(0, list.find(':'));
    if (std::string code = languageCode(first); !first.empty() && !code.empty()) return code;
    // The first variable with a usable code wins, in this order. LC_ALL=C counts as usable and
    // gives "en", so LANG is then not looked at.
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        std::string v = envValue(env, name);
        if (v.empty()) continue;
        if (std::string code = languageCode(v); !code.empty()) return code;
    }
    return "en";
}

// {"C", "de_DE"} gives "de". An empty result tells parseOptions to ask the environment instead.
std::string languageFromLocales(const std::vector<std::string>& locales) {
    for (const std::string& l : locales) {
        // "C" says no language was chosen, so a later entry (or the environment) still may.
        std::string base = l.substr(0, l.find_first_of("_.@-"));
        if (base == "C" || base == "POSIX") continue;
        if (std::string code = languageCode(l); !code.empty()) return code;
    }
    return {};
}

std::string dataFolderFromEnv(const EnvLookup& env, const std::string& home) {
    std::string xdg = envValue(env, "XDG_DATA_HOME");
    // A relative XDG_DATA_HOME is passed over, as the XDG rules ask, and the home folder is used.
    if (!xdg.empty() && xdg[0] == '/') return xdg + "/vexlomir";
    std::string h = envValue(env, "HOME");
    if (h.empty()) h = home;
    if (h.empty()) return {};
    return h + "/.local/share/vexlomir";
}

// Returns the first problem found, as text ready to show, or an empty string when there is none.
std::string assetFolderProblem(const std::vector<std::string>& folders) {
    for (const std::string& f : folders) {
        const std::string name = "the asset folder " + f;
        struct stat st;
        if (::stat(f.c_str(), &st) != 0)
            return errno == ENOENT ? name + " does not exist" : name + " cannot be read: " + std::strerror(errno);
        // The ending is matched in lower case only, with something before it: a file "PACK.ZIP"
        // falls through to the message below.
        if (S_ISREG(st.st_mode) && f.size() > 4 && f.compare(f.size() - 4, 4, ".zip") == 0) {
            if (::access(f.c_str(), R_OK) != 0) return name + " cannot be read: " + std::strerror(errno);
            continue;
        }
        if (S_ISREG(st.st_mode)) return name + " is a file, not a folder or a .zip pack";
        if (!S_ISDIR(st.st_mode)) return name + " is not a folder";
        // Listing it and opening what is in it both need a permission of their own.
        DIR* d = ::opendir(f.c_str());
        if (!d || ::access(f.c_str(), X_OK) != 0) {
            // The reason is taken before closedir, which may change errno.
            std::string why = std::strerror(errno);
            if (d) ::closedir(d);
            return name + " cannot be read: " + why;
        }
        ::closedir(d);
    }
    return {};
}

namespace {
// "/a/b/" and "/a/b" are one folder.
std::string withoutTrailingSlash(std::string s) {
    while (s.size() > 1 && s.back() == '/') s.pop_back();
    return s;
}
}  // namespace

// The app's folder is the normal choice. The older one wins when the app's folder is empty or
// relative, or when only the older one holds a store, so settings saved there stay in use. When
// both hold one, the app's folder is taken.
std::string chooseDataFolder(const std::string& appFolder, const std::string& olderFolder,
                             const std::function<bool(const std::string&)>& holdsStore) {
    std::string app = withoutTrailingSlash(appFolder), older = withoutTrailingSlash(olderFolder);
    // A relative folder would move with the working directory, and the store with it.
    if (app.empty() || app[0] != '/') return older;
    if (older.empty() || older == app || !holdsStore) return app;
    if (holdsStore(older) && !holdsStore(app)) return older;
    return app;
}

std::string usage() {
    return "usage: vexlomir [flags]\n"
           "  --assets PATH     asset folder or zip pack, repeatable, searched in order before the\n"
           "                    built-in pack (the placeholder pack)\n"
           "  --assets-only     leave the built-in pack out: only the --assets folders and packs\n"
           "  --frame WxH       device frame size in pixels (default 1024x768)\n"
           "  --data DIR        folder of the settings store (default: the folder SDL gives the app,\n"
           "                    on Linux $XDG_DATA_HOME/vexlomir)\n"
           "  --lang CODE       device language, a 2- or 3-letter code (default: from the locale)\n"
           "  --seed N          seed of the random source\n"
           "  --headless        no window and no sound; simulated time at 60 frames a second (needs "
           "--script)\n"
           "  --script FILE     replay a script\n"
           "  --shots DIR       where screenshots go (default: the current folder)\n"
           "  --check-assets    list the assets the game names that are missing, and the pictures that\n"
           "                    are broken, too large or of another size than listed\n"
           "  --fullscreen      start in full screen (F11 toggles, F12 saves a screenshot)\n"
           "  --quiet           game log lines go to vexlomir.log in the data folder, not the terminal\n"
           "  --stats           print frame figures once a second and at the end (F3 shows them in the window)\n"
           "  --uncapped        no 60 Hz cap and no vsync, for measuring\n"
           "  --help            this text\n";
}

bool parseOptions(const std::vector<std::string>& args, const EnvLookup& env, const Defaults& defaults,
                  Options& out, std::string& error) {
    // Starts from the defaults, so nothing from an earlier parse stays in `out`. After a false
    // return it may be half filled, and `error` says why.
    out = Options{};
    bool langGiven = false, dataGiven = false, assetsOnly = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Takes the argument after the flag and moves i onto it, so the loop does not read the
        // value as a flag. `a` still refers to the flag, for the messages.
        auto value = [&](std::string& v) {
            if (i + 1 >= args.size()) {
                error = a + " needs a value";
                return false;
            }
            v = args[++i];
            if (v.empty()) {
                error = a + " needs a non-empty value";
                return false;
            }
            return true;
        };
        std::string v;
        if (a == "--assets") {
            if (!value(v)) return false;
            // Repeats add up in the order given; for the other flags with a value the last one
            // wins.
            out.assetFolders.push_back(v);
        } else if (a == "--frame") {
            if (!value(v)) return false;
            if (!parseFrame(v, out.frameWidth, out.frameHeight)) {
                error = "--frame wants WxH with sides from 16 to 16384, not \"" + v + "\"";
                return false;
            }
        } else if (a == "--data") {
            if (!value(out.dataFolder)) return false;
            dataGiven = true;
        } else if (a == "--lang") {
            if (!value(v)) return false;
            out.language = languageCode(v);
            if (out.language.empty()) {
                error = "--lang wants a two- or three-letter language code, not \"" + v + "\"";
                return false;
            }
            langGiven = true;
        } else if (a == "--seed") {
            if (!value(v)) return false;
            if (!parseSeed(v, out.seed)) {
                error = "--seed wants an unsigned 64-bit integer, not \"" + v + "\"";
                return false;
            }
            out.seedGiven = true;
        } else if (a == "--headless") {
            out.headless = true;
        } else if (a == "--stats") {
            out.stats = true;
        } else if (a == "--uncapped") {
            out.uncapped = true;
        } else if (a == "--script") {
            if (!value(out.script)) return false;
        } else if (a == "--shots") {
            if (!value(out.shotsFolder)) return false;
        } else if (a == "--assets-only") {
            assetsOnly = true;
        } else if (a == "--check-assets") {
            out.checkAssets = true;
        } else if (a == "--fullscreen") {
            out.fullscreen = true;
        } else if (a == "--quiet") {
            out.quiet = true;
        } else if (a == "--help" || a == "-h") {
            out.help = true;
        } else {
            error = "unknown flag \"" + a + "\"";
            return false;
        }
    }
    // Help skips the checks between flags and the defaults, but an unknown flag or a bad value has
    // already failed above.
    if (out.help) return true;
    // Headless play needs a script; an asset check runs without one.
    if (out.headless && out.script.empty() && !out.checkAssets) {
        error = "--headless needs --script";
        return false;
    }
    // --assets adds to the built-in pack instead of replacing it: one flag replaces one picture.
    if (!assetsOnly) out.builtInAssets = defaults.assetFolder;
    if (assetsOnly && out.assetFolders.empty()) {
        error = "--assets-only needs --assets";
        return false;
    }
    if (!langGiven) {
        out.language = languageFromLocales(defaults.locales);
        if (out.language.empty()) out.language = languageFromEnv(env);
    }
    if (!dataGiven) {
        // The app's folder is asked for only when --data is absent; a folder given with --data is
        // taken as it stands, relative or not.
        std::string app = defaults.appFolder ? defaults.appFolder() : std::string();
        out.dataFolder = chooseDataFolder(app, dataFolderFromEnv(env, defaults.home), defaults.holdsStore);
        // An asset check may go on without a data folder.
        if (out.dataFolder.empty() && !out.checkAssets) {
            error = "no home folder to keep the settings in; name one with --data";
            return false;
        }
    }
    return true;
}

}  // namespace desktop
