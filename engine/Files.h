// File lookup by asset name through an ordered list of folders, and the picture cache.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/Base.h"

namespace eng {

// Finds asset files by name in the asset folders, first folder first.
class FileLookup {
public:
    void setSearchPaths(std::vector<std::string> folders) { m_folders = std::move(folders); }
    const std::vector<std::string>& searchPaths() const { return m_folders; }
    // The full path of an existing regular file named `name`, or empty. Names are relative paths;
    // names that would leave the asset folders (absolute, "..") are refused.
    std::string fullPath(const std::string& name) const;
    bool exists(const std::string& name) const { return !fullPath(name).empty(); }
    // The whole file, or nothing when it is missing or unreadable.
    std::optional<std::string> read(const std::string& name) const;

private:
    std::vector<std::string> m_folders;
};

// A picture as the engine knows it: name, size from the file header, where its bytes are.
struct PictureInfo {
    std::string name;
    std::string path;   // file path; empty for pictures given as bytes
    std::string bytes;  // encoded image (PNG, ...) for pictures not on disk (embedded in particle files)
    int width = 0, height = 0;
    bool ok = false;
};

// Picture sizes, measured once per name from the file header. Ids are stable for the engine's life.
class PictureCache {
public:
    explicit PictureCache(const FileLookup& files) : m_files(files) {}
    // The id of `name`, measuring it on first use. A missing or unreadable picture logs one line
    // naming it and gets a 0 x 0 entry.
    int lookup(const std::string& name);
    // Registers an encoded picture held in memory under a name of its own; returns its id.
    int addEncoded(const std::string& name, std::string bytes);
    const PictureInfo& info(int id) const { return m_pictures[static_cast<size_t>(id)]; }
    size_t count() const { return m_pictures.size(); }

private:
    const FileLookup& m_files;
    std::vector<PictureInfo> m_pictures;
    std::unordered_map<std::string, int> m_ids;
};

// Width and height of an encoded image from its header; nothing when the data is not an image.
std::optional<Size> measureImage(const std::string& bytes);

}  // namespace eng
