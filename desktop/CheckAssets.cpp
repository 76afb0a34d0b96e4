#include "desktop/CheckAssets.h"

#include "engine/Files.h"

// Defined by desktop/CMakeLists.txt when the asset list is part of the build.
#ifdef VX_HAVE_ASSET_NAMES
#include "assets/AssetNames.h"
#endif

namespace desktop {

std::vector<NamedAsset> gameAssets() {
    std::vector<NamedAsset> out;
#ifdef VX_HAVE_ASSET_NAMES
    for (const vx::AssetName& a : vx::allAssetNames()) out.push_back({a.kind, a.name});
#endif
    return out;
}

bool checkAssets(const std::vector<std::string>& folders, const std::vector<NamedAsset>& assets,
                 std::ostream& out) {
    eng::FileLookup files;
    files.setSearchPaths(folders);
    size_t missing = 0;
    for (const NamedAsset& a : assets) {
        if (files.exists(a.name)) continue;
        out << "missing " << a.kind << " " << a.name << "\n";
        ++missing;
    }
    out << missing << " of " << assets.size() << " assets missing\n";
    return missing == 0;
}

}  // namespace desktop
