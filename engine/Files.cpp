/*
 * Resolves asset names through an ordered list of sources and keeps one record per picture name.
 * find() decides which source answers for a name, and fullPath() and read() build on it.
 * PictureCache goes through a FileLookup that it only refers to, so the lookup must outlive it; it
 * probes the bytes and stores the result, whose index is the picture's id. Failures are stored
 * too, so a bad name is read and logged only once.
 */
#include "engine/Files.h"

#include <sys/stat.h>

#include "engine/Log.h"

namespace eng {

namespace {
// Enough for the next frames of the animations on screen; older hints are stale by then.
constexpr size_t kMaxUpcoming = 32;
}  // namespace

// ---- FileLookup -----------------------------------------------------------------------------

void FileLookup::setSearchPaths(const std::vector<std::string>& paths) {
    // A Found holds a bare source pointer, so a result kept from before this call may dangle.
    m_sources.clear();
    for (const std::string& path : paths) {
        struct stat st {};
        // A folder that is not there (yet) is searched like any other and simply has nothing.
        if (::stat(path.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) {
            m_sources.push_back(std::make_shared<FolderSource>(path));
            continue;
        }
        std::string error;
        // Only a path that exists and is not a folder gets this far.
        if (auto source = openAssetSource(path, error))
            m_sources.push_back(std::move(source));
        else
            log("assets: \"%s\" is %s; it is left out", path.c_str(), error.c_str());
    }
}

std::vector<std::string> FileLookup::searchPaths() const {
    std::vector<std::string> out;
    for (const auto& s : m_sources) out.push_back(s->root());
    return out;
}

FileLookup::Found FileLookup::find(const std::string& name) const {
    Found folder;
    if (!isSafeAssetName(name)) return folder;
    for (const auto& s : m_sources) {
        AssetSource::Kind k = s->kind(name);
        // If the first source has a folder "x" and the second a file "x", the file wins; with no
        // such file, the first folder found is returned.
        if (k == AssetSource::Kind::File) return {s.get(), k};
        // A folder of that name hides nothing: a later source may still have the file.
        if (k == AssetSource::Kind::Folder && !folder.source) folder = {s.get(), k};
    }
    return folder;
}

std::string FileLookup::fullPath(const std::string& name) const {
    Found f = find(name);
    return f.isFile() ? f.source->where(name) : std::string();
}

std::optional<std::string> FileLookup::read(const std::string& name, std::string* error) const {
    Found f = find(name);
    // Serves twice: the source writes its own reason here, which is then wrapped with the file's
    // location.
    std::string why;
    std::optional<std::string> bytes;
    if (!f.source)
        why = "not found in the asset folders";
    else if (!f.isFile())
        why = "a folder, not a file (" + f.source->where(name) + ")";
    else if (!(bytes = f.source->read(name, why)))
        why = "could not be read (" + f.source->where(name) + ": " + why + ")";
    // The caller's string is written only on failure. Success is judged by the optional, not by
    // length, so an empty file that was read counts as read.
    if (!bytes && error) *error = why;
    return bytes;
}

// ---- PictureCache ---------------------------------------------------------------------------

std::optional<Size> measureImage(const std::string& bytes, const PictureLimits& limits) {
    PictureProbe p = probePng(bytes, limits);
    if (!p.ok()) return std::nullopt;
    return Size(static_cast<float>(p.width), static_cast<float>(p.height));
}

int PictureCache::add(PictureInfo info) {
    // The id is the index the record is about to get, which is why records must not be removed or
    // reordered.
    int id = static_cast<int>(m_pictures.size());
    // Must come before the move below, which may leave info.name empty.
    m_ids.emplace(info.name, id);
    m_pictures.push_back(std::move(info));
    return id;
}

int PictureCache::lookup(const std::string& name) {
    auto it = m_ids.find(name);
    // Failed entries are hits as well: a file that turns up after its name was first looked up is
    // not noticed.
    if (it != m_ids.end()) return it->second;
    PictureInfo info;
    info.name = name;
    FileLookup::Found found = m_files.find(name);
    if (!found.source) {
        log("picture \"%s\" not found in the asset folders", name.c_str());
        return add(std::move(info));
    }
    std::string where = found.source->where(name);
    if (!found.isFile()) {
        log("picture \"%s\" is a folder, not a picture file (%s)", name.c_str(), where.c_str());
        return add(std::move(info));
    }
    std::string error;
    std::optional<std::string> bytes = found.source->read(name, error);
    if (!bytes) {
        log("picture \"%s\" could not be read (%s: %s)", name.c_str(), where.c_str(), error.c_str());
        return add(std::move(info));
    }
    // The whole file is checked, not only its first bytes: the chunk walk is what keeps the
    // headless size and the drawn picture in agreement.
    PictureProbe p = probePng(*bytes, m_limits);
    // Set before the verdict, so a refused picture still tells where it was found, while a missing
    // or unreadable one has an empty path.
    info.path = where;
    if (!p.ok()) {
        log("picture \"%s\" %s (%s)", name.c_str(), p.problem.c_str(), where.c_str());
    } else {
        info.width = p.width;
        info.height = p.height;
        info.opaque = p.opaque;
        info.ok = true;
    }
    return add(std::move(info));
}

int PictureCache::addEncoded(const std::string& name, std::string bytes) {
    auto it = m_ids.find(name);
    // The first registration of a name wins, and bytes passed with a repeated name are dropped.
    // Names are shared with lookup().
    if (it != m_ids.end()) return it->second;
    PictureInfo info;
    info.name = name;
    PictureProbe p = probePng(bytes, m_limits);
    if (!p.ok()) {
        log("picture \"%s\" %s", name.c_str(), p.problem.c_str());
    } else {
        info.width = p.width;
        info.height = p.height;
        info.opaque = p.opaque;
        info.ok = true;
        // The encoded bytes are kept only for a picture that passed, and are moved only after the
        // probe has read them.
        info.bytes = std::move(bytes);
    }
    return add(std::move(info));
}

void PictureCache::expectSoon(int id) {
    // Refused pictures are not queued, since there is nothing to decode.
    if (id < 0 || static_cast<size_t>(id) >= m_pictures.size() || !m_pictures[static_cast<size_t>(id)].ok) return;
    for (int u : m_upcoming)
        if (u == id) return;
    // The oldest hint is at the front: with 32 waiting, a new id pushes out the first. An id
    // already waiting keeps its place.
    if (m_upcoming.size() >= kMaxUpcoming) m_upcoming.erase(m_upcoming.begin());
    m_upcoming.push_back(id);
}

}  // namespace eng
