// File lookup by asset name through an ordered list of asset sources, and the picture cache.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/AssetSource.h"
#include "engine/Base.h"
#include "engine/PngDecoder.h"

namespace eng {

// Finds asset files by name in the asset sources (folders, zip packs), first source first. Reading
// is safe from several threads; the sources are set before any reading starts.
class FileLookup {
public:
    // Folders and zip packs by path, searched in order. One that cannot be opened logs one line
    // naming it and is left out.
    void setSearchPaths(const std::vector<std::string>& paths);
    void setSources(std::vector<std::shared_ptr<AssetSource>> sources) { m_sources = std::move(sources); }
    const std::vector<std::shared_ptr<AssetSource>>& sources() const { return m_sources; }
    // The roots of the sources, in search order.
    std::vector<std::string> searchPaths() const;

    // Where a name was found: the first source holding it as a file; else, when one holds a
    // folder of that name, that one (kind Folder); else nothing. Unsafe names are never found.
    struct Found {
        const AssetSource* source = nullptr;
        AssetSource::Kind kind = AssetSource::Kind::Missing;
        bool isFile() const { return kind == AssetSource::Kind::File; }
    };
    Found find(const std::string& name) const;
    // Where the file named `name` lies (a path, or PACK:NAME), or empty when there is no such file.
    // Names that would leave the asset sources (absolute, "..") are refused.
    std::string fullPath(const std::string& name) const;
    bool exists(const std::string& name) const { return find(name).isFile(); }
    // The whole file, or nothing when it is missing or unreadable (the reason in `error`, if given).
    std::optional<std::string> read(const std::string& name, std::string* error = nullptr) const;

private:
    std::vector<std::shared_ptr<AssetSource>> m_sources;
};

// A picture as the engine knows it: name, size from the file header, where its bytes are.
struct PictureInfo {
    std::string name;
    std::string path;   // where it was found (for log lines); empty for pictures given as bytes
    std::string bytes;  // the encoded picture, for pictures not in the asset sources (embedded in particle files)
    int width = 0, height = 0;
    bool ok = false;
    // No pixel has alpha below 255: known from the header for pictures without an alpha channel,
    // and set for the others once a backend has decoded them. False while unknown.
    bool opaque = false;
    // Bytes of its 8-bit RGBA pixels once decoded.
    uint64_t decodedBytes() const { return uint64_t(width) * uint64_t(height) * 4; }
};

// Picture sizes, measured once per name from the file's header and chunk layout (nothing is
// inflated; a backend that draws decodes later, with the same checks first). Ids are stable for
// the engine's life.
class PictureCache {
public:
    explicit PictureCache(const FileLookup& files) : m_files(files) {}
    // The id of `name`, measuring it on first use. A missing, unreadable or refused picture logs one
    // line naming it and gets a 0 x 0 entry.
    int lookup(const std::string& name);
    // Registers an encoded picture held in memory under a name of its own; returns its id.
    int addEncoded(const std::string& name, std::string bytes);
    const PictureInfo& info(int id) const { return m_pictures[static_cast<size_t>(id)]; }
    size_t count() const { return m_pictures.size(); }
    const FileLookup& files() const { return m_files; }
    // The size limits every picture is held to.
    const PictureLimits& limits() const { return m_limits; }
    void setLimits(const PictureLimits& limits) { m_limits = limits; }
    // A backend's decoder found out whether the picture has a see-through pixel.
    void setOpaque(int id, bool opaque) { m_pictures[static_cast<size_t>(id)].opaque = opaque; }

    // Pictures about to be shown (the next frames of an animation), for a backend that decodes
    // ahead. Only the latest few are kept, until the backend clears them.
    void expectSoon(int id);
    const std::vector<int>& upcoming() const { return m_upcoming; }
    void clearUpcoming() { m_upcoming.clear(); }

private:
    int add(PictureInfo info);
    const FileLookup& m_files;
    PictureLimits m_limits;
    std::vector<PictureInfo> m_pictures;
    std::unordered_map<std::string, int> m_ids;
    std::vector<int> m_upcoming;
};

// Width and height of an encoded PNG from its header and chunks; nothing when it is not a PNG
// within the limits.
std::optional<Size> measureImage(const std::string& bytes, const PictureLimits& limits = {});

}  // namespace eng
