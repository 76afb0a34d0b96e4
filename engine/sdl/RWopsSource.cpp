/*
 * Reads assets through SDL's file streams and builds the ordered list of sources that a FileLookup
 * is given. setUpAssetLookup() has openAssetSources() fill a local list, with the extra paths
 * first and the built-in source last, and hands it over only on success. A folder, or the Android
 * package itself, becomes an RWopsSource; other paths go to openAssetSource().
 */
#include "engine/sdl/RWopsSource.h"

#include <SDL.h>
#include <sys/stat.h>

#include "engine/Log.h"

namespace eng::sdl {

namespace {
#ifdef __ANDROID__
constexpr bool kPackageAssets = true;
#else
constexpr bool kPackageAssets = false;
#endif
}  // namespace

// An empty root must add no slash: "a/b" stays relative, which SDL resolves inside the Android
// package, while "/a/b" would be an absolute path.
std::string RWopsSource::where(const std::string& name) const {
    return m_root.empty() ? name : m_root + "/" + name;
}

AssetSource::Kind RWopsSource::kind(const std::string& name) const {
    std::string path = where(name);
    // stat() cannot see into the package, so it serves only real paths: every path off Android,
    // and rooted ones on it.
    if (!kPackageAssets || !m_root.empty()) {
        struct stat st {};
        if (::stat(path.c_str(), &st) != 0) return Kind::Missing;
        if (S_ISDIR(st.st_mode)) return Kind::Folder;
        return S_ISREG(st.st_mode) ? Kind::File : Kind::Missing;
    }
    // Packaged assets can only be tried: a folder does not open.
    SDL_RWops* rw = SDL_RWFromFile(path.c_str(), "rb");
    if (!rw) return Kind::Missing;
    SDL_RWclose(rw);
    return Kind::File;
}

std::optional<std::string> RWopsSource::read(const std::string& name, std::string& error) const {
    SDL_RWops* rw = SDL_RWFromFile(where(name).c_str(), "rb");
    if (!rw) {
        error = SDL_GetError();
        return std::nullopt;
    }
    std::optional<std::string> out;
    Sint64 size = SDL_RWsize(rw);
    // The sign is tested before the cast below, since -1 as uint64_t would pass for a huge file
    // and hide SDL's error.
    if (size < 0) {
        error = SDL_GetError();
    } else if (uint64_t(size) > kMaxAssetFileBytes) {
        error = "larger than " + std::to_string(kMaxAssetFileBytes >> 20) + " MiB";
    } else {
        std::string bytes(size_t(size), '\0');
        // An empty file skips the read and succeeds with an empty string, as 0 equals 0.
        size_t got = bytes.empty() ? 0 : SDL_RWread(rw, bytes.data(), 1, bytes.size());
        if (got != bytes.size())
            error = "shorter than its size";
        else
            out = std::move(bytes);
    }
    SDL_RWclose(rw);
    return out;
}

// A bad extra path fails the call, leaving the sources opened before it in `out`; a bad built-in
// one is only logged.
bool openAssetSources(const std::vector<std::string>& extra, const std::string& builtIn,
                      std::vector<std::shared_ptr<AssetSource>>& out, std::string& error) {
    out.clear();
    // A folder reads through SDL's streams, as the package's assets do on Android; a file is a zip pack.
    auto open = [](const std::string& path, std::string& why) -> std::shared_ptr<AssetSource> {
        struct stat st {};
        if (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return std::make_shared<RWopsSource>(path);
        return openAssetSource(path, why);
    };
    for (const std::string& path : extra) {
        std::string why;
        auto source = open(path, why);
        if (!source) {
            error = "--assets " + path + ": " + why;
            return false;
        }
        out.push_back(std::move(source));
    }
    if (kPackageAssets && builtIn.empty()) {
        out.push_back(std::make_shared<RWopsSource>(""));
    } else if (!builtIn.empty()) {
        std::string why;
        if (auto source = open(builtIn, why))
            out.push_back(std::move(source));
        else
            log("assets: the built-in pack %s cannot be used (%s)", builtIn.c_str(), why.c_str());
    }
    return true;
}

bool setUpAssetLookup(FileLookup& lookup, const std::vector<std::string>& extra, const std::string& builtIn,
                      std::string& error) {
    std::vector<std::shared_ptr<AssetSource>> sources;
    if (!openAssetSources(extra, builtIn, sources, error)) return false;
    lookup.setSources(std::move(sources));
    return true;
}

}  // namespace eng::sdl
