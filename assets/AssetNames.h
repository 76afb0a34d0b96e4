// The names of every asset in the game's asset list (assets/manifest.tsv), for checking a pack.
#pragma once

#include <vector>

namespace vx {

// One asset: its kind ("picture", "sound", "particle" or "story") and its file name.
struct AssetName {
    const char* kind;
    const char* name;
};

// Every asset in the list, in the list's order.
const std::vector<AssetName>& allAssetNames();

}  // namespace vx
