// Where asset files come from: a folder, a zip pack, or (in the SDL backend) the app's own package.
// The file lookup searches a list of sources in order; every source may be read from several
// threads at once (pictures are decoded on a worker thread).
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

struct zip;

namespace eng {

// The largest asset file read into memory; anything bigger is refused rather than loaded.
inline constexpr uint64_t kMaxAssetFileBytes = uint64_t(256) << 20;

// One place asset files are found in, by relative name ("a.png", "fx/star.plist").
class AssetSource {
public:
    enum class Kind { Missing, File, Folder };
    virtual ~AssetSource() = default;
    // Whether `name` is a file here, a folder here, or neither. Names are already checked safe.
    virtual Kind kind(const std::string& name) const = 0;
    // The whole file; nothing, with the reason in `error`, when it cannot be read.
    virtual std::optional<std::string> read(const std::string& name, std::string& error) const = 0;
    // Where `name` lies, for log lines: a path, or PACK:NAME.
    virtual std::string where(const std::string& name) const = 0;
    // The folder or pack itself, as it was given.
    virtual const std::string& root() const = 0;
};

// Files below a folder on disk.
class FolderSource : public AssetSource {
public:
    explicit FolderSource(std::string folder) : m_folder(std::move(folder)) {}
    Kind kind(const std::string& name) const override;
    std::optional<std::string> read(const std::string& name, std::string& error) const override;
    std::string where(const std::string& name) const override;
    const std::string& root() const override { return m_folder; }

private:
    std::string m_folder;
};

// Files inside a zip pack. Entries are listed once when the pack opens; reads take a lock, since
// the zip library's archive handle is not safe to share between threads.
class ZipSource : public AssetSource {
public:
    // Null, with the reason in `error`, when `path` is not a readable zip file.
    static std::unique_ptr<ZipSource> open(const std::string& path, std::string& error);
    ~ZipSource() override;
    ZipSource(const ZipSource&) = delete;
    ZipSource& operator=(const ZipSource&) = delete;
    Kind kind(const std::string& name) const override;
    std::optional<std::string> read(const std::string& name, std::string& error) const override;
    std::string where(const std::string& name) const override { return m_path + ":" + name; }
    const std::string& root() const override { return m_path; }
    size_t fileCount() const { return m_files.size(); }

private:
    ZipSource() = default;
    std::string m_path;
    ::zip* m_zip = nullptr;
    std::unordered_map<std::string, uint64_t> m_files;  // entry name to index
    std::unordered_set<std::string> m_folders;          // every folder an entry lies in
    mutable std::mutex m_lock;
};

// A folder or a zip pack by path: a folder reads as a folder, a regular file as a zip pack. Null,
// with the reason in `error`, when it is neither or cannot be read.
std::shared_ptr<AssetSource> openAssetSource(const std::string& path, std::string& error);

// True for names that stay inside the asset sources: relative, no "..", no empty or NUL.
bool isSafeAssetName(const std::string& name);

}  // namespace eng
