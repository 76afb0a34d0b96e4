#include "engine/Files.h"

#include <sys/stat.h>

#include <fstream>
#include <sstream>

#include "engine/Log.h"

#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#define STBI_NO_STDIO
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <stb_image.h>
#pragma GCC diagnostic pop

namespace eng {

namespace {
bool safeName(const std::string& name) {
    if (name.empty() || name[0] == '/' || name.find('\0') != std::string::npos) return false;
    // No component may be "..": asset names never leave the asset folders.
    size_t start = 0;
    while (start <= name.size()) {
        size_t end = name.find('/', start);
        if (end == std::string::npos) end = name.size();
        if (name.compare(start, end - start, "..") == 0 && end - start == 2) return false;
        start = end + 1;
    }
    return true;
}
// A PNG file must end with its IEND chunk; a cut-off download or copy does not.
bool pngComplete(const std::string& path, const std::string& head) {
    static const char sig[] = "\x89PNG\r\n\x1a\n";
    if (head.compare(0, 8, sig, 8) != 0) return true;  // other formats: trust the header
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    auto end = static_cast<long long>(in.tellg());
    if (end < 20) return false;
    in.seekg(end - 12);
    char tail[12];
    in.read(tail, 12);
    return in.gcount() == 12 && std::string(tail + 4, 4) == "IEND";
}
}  // namespace

std::string FileLookup::fullPath(const std::string& name) const {
    if (!safeName(name)) return {};
    for (const auto& folder : m_folders) {
        std::string path = folder.empty() ? name : folder + "/" + name;
        struct stat st {};
        if (::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) return path;
    }
    return {};
}

std::optional<std::string> FileLookup::read(const std::string& name) const {
    std::string path = fullPath(name);
    if (path.empty()) return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream ss;
    ss << in.rdbuf();
    if (in.bad()) return std::nullopt;
    return ss.str();
}

std::optional<Size> measureImage(const std::string& bytes) {
    if (bytes.empty() || bytes.size() > static_cast<size_t>(INT32_MAX)) return std::nullopt;
    int w = 0, h = 0, comp = 0;
    if (!stbi_info_from_memory(reinterpret_cast<const stbi_uc*>(bytes.data()), static_cast<int>(bytes.size()),
                               &w, &h, &comp))
        return std::nullopt;
    if (w <= 0 || h <= 0) return std::nullopt;
    return Size(static_cast<float>(w), static_cast<float>(h));
}

int PictureCache::lookup(const std::string& name) {
    auto it = m_ids.find(name);
    if (it != m_ids.end()) return it->second;
    PictureInfo info;
    info.name = name;
    info.path = m_files.fullPath(name);
    if (info.path.empty()) {
        log("picture \"%s\" not found in the asset folders", name.c_str());
    } else {
        // Only the header is needed for the size; read a small prefix.
        std::ifstream in(info.path, std::ios::binary);
        std::string head(64 * 1024, '\0');
        in.read(head.data(), static_cast<std::streamsize>(head.size()));
        head.resize(static_cast<size_t>(in.gcount()));
        auto size = measureImage(head);
        if (size && !pngComplete(info.path, head)) {
            log("picture \"%s\" is truncated (%s)", name.c_str(), info.path.c_str());
            size.reset();
        } else if (!size) {
            log("picture \"%s\" is not a readable image (%s)", name.c_str(), info.path.c_str());
        } else {
            info.width = static_cast<int>(size->width);
            info.height = static_cast<int>(size->height);
            info.ok = true;
        }
    }
    int id = static_cast<int>(m_pictures.size());
    m_pictures.push_back(std::move(info));
    m_ids.emplace(name, id);
    return id;
}

int PictureCache::addEncoded(const std::string& name, std::string bytes) {
    auto it = m_ids.find(name);
    if (it != m_ids.end()) return it->second;
    PictureInfo info;
    info.name = name;
    auto size = measureImage(bytes);
    if (!size) {
        log("picture \"%s\" is not a readable image", name.c_str());
    } else {
        info.width = static_cast<int>(size->width);
        info.height = static_cast<int>(size->height);
        info.ok = true;
        info.bytes = std::move(bytes);
    }
    int id = static_cast<int>(m_pictures.size());
    m_pictures.push_back(std::move(info));
    m_ids.emplace(name, id);
    return id;
}

}  // namespace eng
