/*
 * Reads whole asset files by relative name from a folder on disk or a zip pack, behind one
 * interface. openAssetSource looks at what the path is and builds the matching source; callers
 * then ask kind and read. A folder source goes to the disk on each call, while a zip source
 * answers kind from an index built once at opening and takes a lock only to read data. Failures
 * come back as an empty result with the reason in an error string.
 */
#include "engine/AssetSource.h"

#include <sys/stat.h>
#include <zip.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace eng {

bool isSafeAssetName(const std::string& name) {
    if (name.empty() || name[0] == '/' || name.find('\0') != std::string::npos) return false;
    // No component may be "..": asset names never leave the asset sources.
    size_t start = 0;
    // Uses <= so a name ending in "/" still gets its last, empty component looked at. For "a/.."
    // the components are [0,1) and [2,4); the second is two long and matches, so the name is
    // refused, while "a..b" passes.
    while (start <= name.size()) {
        size_t end = name.find('/', start);
        if (end == std::string::npos) end = name.size();
        if (end - start == 2 && name.compare(start, 2, "..") == 0) return false;
        start = end + 1;
    }
    return true;
}

// ---- folders --------------------------------------------------------------------------------

std::string FolderSource::where(const std::string& name) const {
    // An empty folder leaves the name as it is, so it resolves against the working directory.
    return m_folder.empty() ? name : m_folder + "/" + name;
}

AssetSource::Kind FolderSource::kind(const std::string& name) const {
    struct stat st {};
    // Any stat failure counts as missing, not just an absent file. Links are followed, so a link
    // to a file is a file.
    if (::stat(where(name).c_str(), &st) != 0) return Kind::Missing;
    if (S_ISREG(st.st_mode)) return Kind::File;
    if (S_ISDIR(st.st_mode)) return Kind::Folder;
    return Kind::Missing;
}

std::optional<std::string> FolderSource::read(const std::string& name, std::string& error) const {
    std::string path = where(name);
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) {
        error = std::strerror(errno);
        return std::nullopt;
    }
    std::optional<std::string> out;
    struct stat st {};
    // Asks the open handle, not the path, so the size belongs to the very file being read even if
    // the path is replaced meanwhile.
    if (::fstat(fileno(f), &st) != 0 || !S_ISREG(st.st_mode)) {
        error = "not a regular file";
    } else if (uint64_t(st.st_size) > kMaxAssetFileBytes) {
        error = "larger than " + std::to_string(kMaxAssetFileBytes >> 20) + " MiB";
    } else {
        std::string bytes(size_t(st.st_size), '\0');
        // An empty file skips the read and succeeds with an empty string, which differs from no
        // result.
        size_t got = bytes.empty() ? 0 : std::fread(bytes.data(), 1, bytes.size(), f);
        // A file that grew since the size was taken is read as far as that size.
        if (got != bytes.size() || std::ferror(f))
            error = std::ferror(f) ? std::strerror(errno) : "shorter than its size";
        else
            out = std::move(bytes);
    }
    std::fclose(f);
    return out;
}

// ---- zip packs ------------------------------------------------------------------------------

std::unique_ptr<ZipSource> ZipSource::open(const std::string& path, std::string& error) {
    int code = 0;
    zip_t* z = zip_open(path.c_str(), ZIP_RDONLY, &code);
    if (!z) {
        // A failed open leaves no archive to ask for a message, so a temporary error object turns
        // the code into text. The text is copied before that object is released.
        zip_error_t e;
        zip_error_init_with_code(&e, code);
        error = zip_error_strerror(&e);
        zip_error_fini(&e);
        return nullptr;
    }
    std::unique_ptr<ZipSource> s(new ZipSource());
    s->m_path = path;
    // From here the destructor closes the archive.
    s->m_zip = z;
    zip_int64_t n = zip_get_num_entries(z, 0);
    for (zip_int64_t i = 0; i < n; ++i) {
        const char* raw = zip_get_name(z, zip_uint64_t(i), ZIP_FL_ENC_RAW);
        if (!raw) continue;
        std::string name(raw);
        // Packs made by hand often list "./a.png".
        while (name.rfind("./", 0) == 0) name.erase(0, 2);
        bool folder = !name.empty() && name.back() == '/';
        if (folder) name.pop_back();
        if (name.empty()) continue;
        // With duplicate names the first entry wins, since emplace keeps an existing key.
        if (!folder) s->m_files.emplace(name, zip_uint64_t(i));
        // Every folder above an entry is a folder of the pack, listed or not.
        size_t cut = folder ? name.size() : name.rfind('/');
        // For "fx/a/b.png" cut is 4, then 2, adding "fx/a" and "fx". Stopping at 0 also keeps cut
        // - 1 from wrapping.
        while (cut != std::string::npos && cut > 0) {
            s->m_folders.insert(name.substr(0, cut));
            cut = name.rfind('/', cut - 1);
        }
    }
    return s;
}

ZipSource::~ZipSource() {
    if (m_zip) zip_discard(m_zip);
}

AssetSource::Kind ZipSource::kind(const std::string& name) const {
    if (m_files.count(name)) return Kind::File;
    if (m_folders.count(name)) return Kind::Folder;
    return Kind::Missing;
}

std::optional<std::string> ZipSource::read(const std::string& name, std::string& error) const {
    auto it = m_files.find(name);
    if (it == m_files.end()) {
        error = "not in the pack";
        return std::nullopt;
    }
    // The lookup above needs no lock because the index doesn't change after opening; the shared
    // archive handle does.
    std::lock_guard<std::mutex> hold(m_lock);
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(m_zip, it->second, 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE)) {
        error = zip_strerror(m_zip);
        return std::nullopt;
    }
    // The size is what the pack claims; a larger claim is refused before anything is allocated.
    if (st.size > kMaxAssetFileBytes) {
        error = "larger than " + std::to_string(kMaxAssetFileBytes >> 20) + " MiB";
        return std::nullopt;
    }
    zip_file_t* f = zip_fopen_index(m_zip, it->second, 0);
    if (!f) {
        error = zip_strerror(m_zip);
        return std::nullopt;
    }
    std::string bytes(size_t(st.size), '\0');
    zip_int64_t got = bytes.empty() ? 0 : zip_fread(f, bytes.data(), bytes.size());
    // One more byte must not come: the entry is exactly as long as it says.
    char extra;
    // An empty entry is probed too. After a short read the probe is skipped, and the length
    // comparison below reports it.
    zip_int64_t more = got == zip_int64_t(bytes.size()) ? zip_fread(f, &extra, 1) : 0;
    std::optional<std::string> out;
    if (got < 0 || more < 0)
        error = zip_file_strerror(f);
    else if (got != zip_int64_t(bytes.size()) || more != 0)
        error = "its stored size is wrong";
    else
        out = std::move(bytes);
    zip_fclose(f);
    return out;
}

std::shared_ptr<AssetSource> openAssetSource(const std::string& path, std::string& error) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        error = std::strerror(errno);
        return nullptr;
    }
    if (S_ISDIR(st.st_mode)) return std::make_shared<FolderSource>(path);
    if (!S_ISREG(st.st_mode)) {
        error = "neither a folder nor a zip pack";
        return nullptr;
    }
    std::string why;
    std::unique_ptr<ZipSource> zip = ZipSource::open(path, why);
    if (!zip) {
        error = "not a zip pack (" + why + ")";
        return nullptr;
    }
    return zip;
}

}  // namespace eng
