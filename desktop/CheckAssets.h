// --check-assets: every picture, sound, particle file and story file the game names, looked up in
// the asset folders.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace desktop {

// One asset the game names: its kind ("picture", "sound", ...) and file name.
struct NamedAsset {
    std::string kind, name;
};

// Every asset the game names.
std::vector<NamedAsset> gameAssets();

// Writes one line "missing KIND NAME" for each asset that no folder has, then a summary line;
// true when nothing is missing.
bool checkAssets(const std::vector<std::string>& folders, const std::vector<NamedAsset>& assets,
                 std::ostream& out);
inline bool checkAssets(const std::vector<std::string>& folders, std::ostream& out) {
    return checkAssets(folders, gameAssets(), out);
}

}  // namespace desktop
