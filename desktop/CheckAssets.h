// --check-assets: every picture, sound, particle file and story file the game names, looked up in
// the asset folders and packs; every picture decoded whole and held to the size limits and to the
// size the asset list gives it.
#pragma once

#include <cstddef>
#include <ostream>
#include <string>
#include <vector>

#include "engine/PngDecoder.h"

namespace desktop {

// One asset the game names: its kind ("picture", "sound", ...) and file name; for a picture, the
// size the asset list gives it (0 x 0 when it gives none).
struct NamedAsset {
    std::string kind, name;
    int width = 0, height = 0;
};

// Every asset the game names.
std::vector<NamedAsset> gameAssets();

// What a check measures a pack against.
struct CheckLimits {
    eng::PictureLimits picture;
    size_t textureBudget = eng::kDefaultTextureBudget;
};

// Writes a line for each asset that no folder or pack has ("missing KIND NAME"), each picture that
// does not decode ("broken picture NAME: why") or is over the limits ("too large picture NAME: ..."),
// and a warning for each picture of another size than listed; then a summary and the decoded size
// of every picture against the texture budget. True when nothing is missing, broken or too large
// (a size that differs is a warning only).
bool checkAssets(const std::vector<std::string>& folders, const std::vector<NamedAsset>& assets,
                 std::ostream& out, const CheckLimits& limits = {});
inline bool checkAssets(const std::vector<std::string>& folders, std::ostream& out) {
    return checkAssets(folders, gameAssets(), out);
}

}  // namespace desktop
