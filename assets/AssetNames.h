// The names of every asset in the game's asset list (assets/manifest.tsv), for checking a pack.
#pragma once

#include <vector>

namespace vx {

// One asset: its kind ("picture", "sound", "particle" or "story") and its file name; for a
// picture, the size the list gives it (the game's hit tests are laid out for that size).
struct AssetName {
    const char* kind;
    const char* name;
    int width = 0, height = 0;
};

// Every asset in the list, in the list's order.
const std::vector<AssetName>& allAssetNames();

}  // namespace vx
