/*
 * Looks up each asset of a list in the search folders, decodes the pictures among them, and writes
 * a report that ends by weighing the decoded total against the texture budget. An asset leaves the
 * loop at its first failure, so it is counted once, as missing, broken or too large. A picture
 * that gets through adds its decoded size to the totals and may still earn a size warning. The
 * result comes from the three failure counts alone.
 */
#include "desktop/CheckAssets.h"

#include <cstdio>

#include "engine/Files.h"

// Defined by desktop/CMakeLists.txt when the asset list is part of the build.
#ifdef VX_HAVE_ASSET_NAMES
#include "assets/AssetNames.h"
#endif

namespace desktop {

std::vector<NamedAsset> gameAssets() {
    std::vector<NamedAsset> out;
#ifdef VX_HAVE_ASSET_NAMES
    for (const vx::AssetName& a : vx::allAssetNames()) out.push_back({a.kind, a.name, a.width, a.height});
#endif
    return out;
}

namespace {
// Divides by 1 << 20, which is 1048576, and keeps one decimal: 1572864 bytes give "1.5 MiB".
std::string mib(double bytes) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.1f MiB", bytes / (1 << 20));
    return buf;
}
}  // namespace

bool checkAssets(const std::vector<std::string>& folders, const std::vector<NamedAsset>& assets,
                 std::ostream& out, const CheckLimits& limits) {
    eng::FileLookup files;
    files.setSearchPaths(folders);
    size_t missing = 0, broken = 0, tooLarge = 0, resized = 0, pictures = 0;
    double decoded = 0, largest = 0;
    std::string largestName;
    for (const NamedAsset& a : assets) {
        eng::FileLookup::Found found = files.find(a.name);
        if (!found.isFile()) {
            out << "missing " << a.kind << " " << a.name;
            // A source without a file means the name was found but is a folder there; the extra
            // words tell this from a name found nowhere.
            if (found.source) out << " (" << found.source->where(a.name) << " is a folder)";
            out << "\n";
            ++missing;
            continue;
        }
        // Other kinds only have to exist; their contents are not read here.
        if (a.kind != "picture") continue;
        std::string why;
        std::optional<std::string> bytes = files.read(a.name, &why);
        if (!bytes) {
            out << "broken picture " << a.name << ": " << why << "\n";
            ++broken;
            continue;
        }
        // Decoded whole, as the game's window would: a header that reads well says little.
        eng::DecodedPicture p = eng::decodePng(*bytes, limits.picture);
        std::string where = found.source->where(a.name);
        if (p.status == eng::PictureStatus::TooLarge) {
            out << "too large picture " << a.name << ": " << p.problem.substr(p.problem.find(": ") + 2) << " ("
                << where << ")\n";
            ++tooLarge;
            continue;
        }
        if (!p.ok()) {
            out << "broken picture " << a.name << ": " << p.problem << " (" << where << ")\n";
            ++broken;
            continue;
        }
        ++pictures;
        decoded += double(p.bytes());
        if (double(p.bytes()) > largest) {
            largest = double(p.bytes());
            largestName = a.name;
        }
        // A listed width of 0 means there is no size to compare. A picture listed as 64 x 64 that
        // decodes to 64 x 32 is warned about, yet it already counts among the good pictures.
        if (a.width > 0 && (p.width != a.width || p.height != a.height)) {
            out << "warning: picture " << a.name << " is " << p.width << " x " << p.height << ", the asset list says "
                << a.width << " x " << a.height << " (hit boxes follow picture sizes)\n";
            ++resized;
        }
    }
    out << missing << " of " << assets.size() << " assets missing";
    if (broken || tooLarge || resized)
        out << "; " << broken << " pictures broken, " << tooLarge << " too large, " << resized
            << " of another size than listed";
    out << "\n";
    out << pictures << " pictures decode to " << mib(decoded) << " in all";
    if (pictures) out << " (the largest, " << largestName << ", " << mib(largest) << ")";
    // A total equal to the budget still counts as enough.
    out << "; the texture budget is " << mib(double(limits.textureBudget))
        << (decoded > double(limits.textureBudget) ? ", so only the pictures of the screens on show are resident\n"
                                                    : ", enough for every picture at once\n");
    return missing == 0 && broken == 0 && tooLarge == 0;
}

}  // namespace desktop
