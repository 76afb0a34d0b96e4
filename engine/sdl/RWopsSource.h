// Asset files through SDL's file streams: on Android they read the app package's assets (which are
// not files), on the desktop plain files. And the one call a host makes to set up the lookup.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/AssetSource.h"
#include "engine/Files.h"

namespace eng::sdl {

// Files below `root` read through SDL_RWFromFile. On Android an empty root is the package's
// assets folder; elsewhere a folder on disk.
class RWopsSource : public AssetSource {
public:
    explicit RWopsSource(std::string root) : m_root(std::move(root)) {}
    Kind kind(const std::string& name) const override;
    std::optional<std::string> read(const std::string& name, std::string& error) const override;
    std::string where(const std::string& name) const override;
    const std::string& root() const override { return m_root; }

private:
    std::string m_root;
};

// The sources a host searches: each of `extra` in order (a folder, or a zip pack), then the
// built-in pack `builtIn` (a folder or a zip pack; on Android, "" for the package's assets).
// False, naming the path, when one of `extra` cannot be used; a built-in pack that is missing
// logs one line and is left out (the game goes on with what it finds).
bool openAssetSources(const std::vector<std::string>& extra, const std::string& builtIn,
                      std::vector<std::shared_ptr<AssetSource>>& out, std::string& error);

// openAssetSources() into `lookup`.
bool setUpAssetLookup(FileLookup& lookup, const std::vector<std::string>& extra, const std::string& builtIn,
                      std::string& error);

}  // namespace eng::sdl
