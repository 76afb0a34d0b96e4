// The settings store: loading with fallback to the previous version, and the atomic flush.
//
// File format (text, UTF-8 agnostic):
//     settings 1\n                 header with the format version
//     key=value\n                  one line per key, in key order; value is a decimal 32-bit int
//     crc32 xxxxxxxx\n             CRC-32 (zlib) of every byte above, 8 lowercase hex digits
// The checksum line is always the last line, so a file cut anywhere fails the check.
#include "engine/Settings.h"

#include "engine/Log.h"

#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <string_view>
#include <system_error>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

namespace eng {

namespace {

namespace fs = std::filesystem;

constexpr std::string_view kHeader = "settings 1";
constexpr std::string_view kChecksumPrefix = "crc32 ";
constexpr const char* kCurrentName = "settings.txt";
constexpr const char* kPreviousName = "settings.prev";
// Temporary files are "settings.tmp-PID-N": no two writes share one, whoever makes them.
constexpr std::string_view kTempPrefix = "settings.tmp";
constexpr const char* kLockName = "settings.lock";
constexpr const char* kDamagedPrefix = "settings.damaged-";
// A settings file is a few hundred bytes; anything far larger is not ours.
constexpr size_t kMaxFileSize = 1 << 20;

std::string errnoText(int err) { return std::error_code(err, std::generic_category()).message(); }

// An empty folder name means the working directory; the file names then stay relative.
std::string dirOf(const std::string& folder) { return folder.empty() ? std::string(".") : folder; }

std::string pathIn(const std::string& folder, const char* name) { return (fs::path(folder) / name).string(); }

// Keys must never be able to break a line of the file.
bool validKey(std::string_view key) {
    return !key.empty() && key.find_first_of(std::string_view("=\n\0", 3)) == std::string_view::npos;
}

// A key as it can be shown inside one log line.
std::string printable(std::string_view key) {
    std::string out;
    for (char c : key) {
        if (c == '\n') out += "\\n";
        else if (c == '\0') out += "\\0";
        else out += c;
    }
    return out;
}

uint32_t checksum(std::string_view bytes) {
    return static_cast<uint32_t>(
        crc32(0L, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size())));
}

std::string hex8(uint32_t v) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%08x", v);
    return buf;
}

std::string serialize(const std::map<std::string, int>& values) {
    std::string text(kHeader);
    text += '\n';
    for (const auto& [key, value] : values) {
        char num[16];
        auto res = std::to_chars(num, num + sizeof num, value);
        text += key;
        text += '=';
        text.append(num, res.ptr);
        text += '\n';
    }
    const uint32_t crc = checksum(text);
    text += kChecksumPrefix;
    text += hex8(crc);
    text += '\n';
    return text;
}

// Parses a whole file; on failure `why` says what was wrong and `out` is left untouched.
bool parse(std::string_view text, std::map<std::string, int>& out, std::string& why) {
    if (text.empty()) {
        why = "empty file";
        return false;
    }
    // Bytes of something else are not a damaged settings file; only a cut header is.
    if (!text.starts_with("settings ")) {
        const std::string header = std::string(kHeader) + '\n';
        why = header.starts_with(text) ? "truncated (cut inside the header)" : "not a settings file (no header line)";
        return false;
    }
    if (text.back() != '\n') {
        why = "truncated (no newline at the end)";
        return false;
    }
    const std::string_view withoutLast = text.substr(0, text.size() - 1);
    // npos + 1 == 0: a single line is all checksum line and no body.
    const size_t bodySize = withoutLast.rfind('\n') + 1;
    const std::string_view body = text.substr(0, bodySize);
    const std::string_view last = withoutLast.substr(bodySize);

    if (last.size() != kChecksumPrefix.size() + 8 || !last.starts_with(kChecksumPrefix)) {
        why = "no checksum line at the end (truncated?)";
        return false;
    }
    uint32_t stored = 0;
    const char* hexBegin = last.data() + kChecksumPrefix.size();
    auto hexRes = std::from_chars(hexBegin, last.data() + last.size(), stored, 16);
    if (hexRes.ec != std::errc() || hexRes.ptr != last.data() + last.size()) {
        why = "malformed checksum line";
        return false;
    }
    const uint32_t actual = checksum(body);
    if (stored != actual) {
        why = "checksum mismatch (file says " + hex8(stored) + ", contents give " + hex8(actual) + ")";
        return false;
    }

    std::map<std::string, int> values;
    size_t pos = 0;
    int lineNo = 0;
    while (pos < body.size()) {
        const size_t end = body.find('\n', pos);  // the body always ends with '\n'
        const std::string_view line = body.substr(pos, end - pos);
        pos = end + 1;
        ++lineNo;
        const std::string where = "line " + std::to_string(lineNo) + ": ";
        if (lineNo == 1) {
            if (line == kHeader) continue;
            why = line.substr(0, 9) == "settings " ? where + "unsupported format version"
                                                  : where + "no header line";
            return false;
        }
        const size_t eq = line.find('=');
        if (eq == std::string_view::npos) {
            why = where + "no '=' in the line";
            return false;
        }
        const std::string_view key = line.substr(0, eq);
        const std::string_view num = line.substr(eq + 1);
        if (!validKey(key)) {
            why = where + "invalid key";
            return false;
        }
        int value = 0;
        auto res = std::from_chars(num.data(), num.data() + num.size(), value);
        if (num.empty() || res.ec != std::errc() || res.ptr != num.data() + num.size()) {
            why = where + "value is not a 32-bit integer";
            return false;
        }
        if (!values.emplace(std::string(key), value).second) {
            why = where + "duplicate key";
            return false;
        }
    }
    if (lineNo == 0) {
        why = "no header line";
        return false;
    }
    out = std::move(values);
    return true;
}

enum class ReadResult { Missing, Ok, Failed };

ReadResult readSmallFile(const std::string& path, std::string& out, std::string& error) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT) return ReadResult::Missing;
        error = "cannot be read: " + errnoText(errno);
        return ReadResult::Failed;
    }
    out.clear();
    char buf[4096];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            error = "cannot be read: " + errnoText(errno);
            ::close(fd);
            return ReadResult::Failed;
        }
        if (n == 0) break;
        out.append(buf, static_cast<size_t>(n));
        if (out.size() > kMaxFileSize) {
            error = "larger than " + std::to_string(kMaxFileSize) + " bytes";
            ::close(fd);
            return ReadResult::Failed;
        }
    }
    ::close(fd);
    return ReadResult::Ok;
}

// Loads one file into `out`: Missing, Ok, or Failed with `why` (unreadable or damaged).
// The file's bytes go to `text` when it is given.
ReadResult loadFile(const std::string& path, std::map<std::string, int>& out, std::string& why,
                    std::string* text = nullptr) {
    std::string bytes;
    const ReadResult r = readSmallFile(path, bytes, why);
    if (r != ReadResult::Ok) return r;
    const bool ok = parse(bytes, out, why);
    if (text) *text = std::move(bytes);
    return ok ? ReadResult::Ok : ReadResult::Failed;
}

// Moves a damaged file to the first free settings.damaged-N, or with `keepOriginal` links it there
// and leaves it in place, for a rename to replace. Returns the new path, or empty with `error`.
std::string keepAside(const std::string& folder, const std::string& path, std::string& error,
                      bool keepOriginal = false) {
    for (unsigned n = 1;; ++n) {
        const std::string target = pathIn(folder, (kDamagedPrefix + std::to_string(n)).c_str());
        // link() fails on an existing target, so an earlier damaged file can never be replaced.
        if (::link(path.c_str(), target.c_str()) == 0) {
            if (!keepOriginal) ::unlink(path.c_str());
            return target;
        }
        if (errno == EEXIST) continue;
        // No hard links on this filesystem (or the file is a directory): check, then rename.
        struct stat st;
        if (::lstat(target.c_str(), &st) == 0) continue;
        if (::rename(path.c_str(), target.c_str()) == 0) return target;
        error = errnoText(errno);
        return {};
    }
}

bool writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        bytes.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

// A temporary file name in `folder` that no other write uses: this process's id and a count.
std::string tempName(const std::string& folder) {
    static std::atomic<unsigned> counter{0};
    return pathIn(folder,
                  (std::string(kTempPrefix) + "-" + std::to_string(::getpid()) + "-" + std::to_string(counter++))
                      .c_str());
}

// Creates a new temporary file in `folder` for this write alone. Returns its descriptor and path, or
// -1 with `error`.
int createTemp(const std::string& folder, std::string& path, std::string& error) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        path = tempName(folder);
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd >= 0) return fd;
        if (errno != EEXIST) break;
    }
    error = "cannot create " + path + ": " + errnoText(errno);
    return -1;
}

// Writes `bytes` to a new temporary file in `folder` and makes them durable; returns its path, or
// empty with `error` (and nothing left behind).
std::string writeTemp(const std::string& folder, std::string_view bytes, std::string& error) {
    std::string path;
    const int fd = createTemp(folder, path, error);
    if (fd < 0) return {};
    if (!writeAll(fd, bytes) || ::fsync(fd) != 0) {
        error = "cannot write " + path + ": " + errnoText(errno);
        ::close(fd);
        ::unlink(path.c_str());
        return {};
    }
    if (::close(fd) != 0) {
        error = "cannot write " + path + ": " + errnoText(errno);
        ::unlink(path.c_str());
        return {};
    }
    return path;
}

// Puts a copy of the file `from` (whose bytes are `bytes`) at `to`, replacing what is there, while
// `from` stays where it is: a hard link where the filesystem has them, else a written copy.
bool copyOver(const std::string& folder, const std::string& from, std::string_view bytes, const std::string& to,
              std::string& error) {
    std::string temp;
    for (int attempt = 0; attempt < 100 && temp.empty(); ++attempt) {
        std::string name = tempName(folder);
        if (::link(from.c_str(), name.c_str()) == 0) temp = name;
        else if (errno != EEXIST) break;
    }
    if (temp.empty()) {
        temp = writeTemp(folder, bytes, error);
        if (temp.empty()) return false;
    }
    if (::rename(temp.c_str(), to.c_str()) != 0) {
        error = errnoText(errno);
        ::unlink(temp.c_str());
        return false;
    }
    return true;
}

// Leftovers of writes that were killed: only the store holding the lock may clear them.
void removeStaleTemps(const std::string& folder) {
    DIR* d = ::opendir(dirOf(folder).c_str());
    if (!d) return;
    while (const dirent* e = ::readdir(d)) {
        const std::string_view name = e->d_name;
        if (name == kTempPrefix || name.starts_with(std::string(kTempPrefix) + "-"))
            ::unlink(pathIn(folder, e->d_name).c_str());  // fails harmlessly on a folder
    }
    ::closedir(d);
}

// Makes the renames in `folder` durable. Filesystems that cannot sync a directory count as done.
bool syncFolder(const std::string& folder, std::string& error) {
    const int fd = ::open(dirOf(folder).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        error = "cannot open the folder to sync it: " + errnoText(errno);
        return false;
    }
    const bool ok = ::fsync(fd) == 0 || errno == EINVAL || errno == ENOTSUP;
    if (!ok) error = "cannot sync the folder: " + errnoText(errno);
    ::close(fd);
    return ok;
}

bool makeFolder(const std::string& folder, std::string& error) {
    std::error_code ec;
    fs::create_directories(dirOf(folder), ec);
    if (ec) error = ec.message();
    return !ec;
}

}  // namespace

SettingsStore::SettingsStore(std::string folder) : m_folder(std::move(folder)) { load(); }

SettingsStore::~SettingsStore() {
    // What was asked for is written before the lock goes.
    if (m_writer.joinable()) {
        {
            std::lock_guard<std::mutex> lock(m_writeLock);
            m_stop = true;
        }
        m_wake.notify_all();
        m_writer.join();
    }
    if (m_lockFd >= 0) ::close(m_lockFd);  // closing lets the lock go
}

void SettingsStore::lock() {
    const std::string path = pathIn(m_folder, kLockName);
    m_lockFd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    // Without a lock file (a read-only folder) or locks (some network filesystems) there is nothing
    // to share: saving fails or works on its own.
    if (m_lockFd < 0) return;
    int r;
    do r = ::flock(m_lockFd, LOCK_EX | LOCK_NB);
    while (r != 0 && errno == EINTR);
    if (r == 0 || errno != EWOULDBLOCK) return;
    ::close(m_lockFd);
    m_lockFd = -1;
    m_lockedOut = true;
    log("settings: %s is in use by another instance of the game; this one plays without saving",
        dirOf(m_folder).c_str());
}

std::string SettingsStore::filePath() const { return pathIn(m_folder, kCurrentName); }

int SettingsStore::getInt(const std::string& key, int fallback) const {
    auto it = m_values.find(key);
    return it == m_values.end() ? fallback : it->second;
}

void SettingsStore::setInt(const std::string& key, int value) {
    if (!validKey(key)) {
        log("settings: ignored invalid key \"%s\" (empty, or contains '=', a newline or NUL)",
            printable(key).c_str());
        return;
    }
    m_values[key] = value;
}

bool SettingsStore::has(const std::string& key) const { return m_values.count(key) != 0; }

void SettingsStore::load() {
    std::string error;
    if (!makeFolder(m_folder, error)) {
        log("settings: cannot create folder %s (%s); settings are kept in memory only", m_folder.c_str(),
            error.c_str());
        return;
    }
    lock();
    if (!m_lockedOut) removeStaleTemps(m_folder);
    const std::string current = filePath();
    const std::string previous = pathIn(m_folder, kPreviousName);
    std::string whyCurrent, whyPrevious;
    const ReadResult cur = loadFile(current, m_values, whyCurrent);
    if (cur == ReadResult::Ok) return;
    // settings.txt is missing after a flush of an older version interrupted between its two renames;
    // that is not damage.
    const ReadResult prev = loadFile(previous, m_values, whyPrevious);
    // Damaged files are kept for inspection rather than left for a later flush to replace; the
    // folder is left alone when another store holds it.
    auto keep = [&](const std::string& path) -> std::string {
        if (m_lockedOut) return "left in place";
        std::string moveError;
        const std::string aside = keepAside(m_folder, path, moveError);
        return aside.empty() ? "could not keep it aside (" + moveError + ")" : "kept as " + aside;
    };
    if (cur == ReadResult::Failed) {
        const char* outcome = prev == ReadResult::Ok        ? "using the previous version"
                              : prev == ReadResult::Missing ? "no previous version, using defaults"
                                                            : "the previous version is damaged too";
        log("settings: %s is damaged: %s; %s; %s", current.c_str(), whyCurrent.c_str(), keep(current).c_str(),
            outcome);
    }
    if (prev == ReadResult::Failed) {
        log("settings: %s is damaged: %s; %s; using defaults", previous.c_str(), whyPrevious.c_str(),
            keep(previous).c_str());
    }
}

bool SettingsStore::flush() {
    // Said so once at load; the other instance's saves stand.
    if (m_lockedOut) return false;
    std::unique_lock<std::mutex> lock(m_writeLock);
    m_next.reset();
    m_idle.wait(lock, [this] { return !m_writing; });
    m_writing = true;
    lock.unlock();
    const bool ok = write(serialize(m_values));
    lock.lock();
    m_writing = false;
    lock.unlock();
    m_idle.notify_all();
    m_wake.notify_all();
    return ok;
}

void SettingsStore::flushSoon() {
    if (m_lockedOut) return;
    std::string text = serialize(m_values);
    {
        std::lock_guard<std::mutex> lock(m_writeLock);
        m_next = std::move(text);
        if (!m_writer.joinable()) m_writer = std::thread([this] { writeQueued(); });
    }
    m_wake.notify_one();
}

void SettingsStore::waitForWrites() {
    std::unique_lock<std::mutex> lock(m_writeLock);
    m_idle.wait(lock, [this] { return !m_next && !m_writing; });
}

void SettingsStore::writeQueued() {
    std::unique_lock<std::mutex> lock(m_writeLock);
    for (;;) {
        m_wake.wait(lock, [this] { return (m_stop || m_next) && !m_writing; });
        if (!m_next) return;  // stopped, with nothing left to write
        std::string text = std::move(*m_next);
        m_next.reset();
        m_writing = true;
        lock.unlock();
        write(text);
        lock.lock();
        m_writing = false;
        m_idle.notify_all();
    }
}

bool SettingsStore::write(const std::string& text) const {
    const std::string current = filePath();
    const std::string previous = pathIn(m_folder, kPreviousName);
    std::string error;
    if (!makeFolder(m_folder, error)) {
        log("settings: cannot save %s: cannot create the folder (%s)", current.c_str(), error.c_str());
        return false;
    }
    // A file the next load would refuse is not written at all.
    if (text.size() > kMaxFileSize) {
        log("settings: cannot save %s: %zu bytes is more than the %zu a settings file may hold", current.c_str(),
            text.size(), kMaxFileSize);
        return false;
    }
    const std::string temp = writeTemp(m_folder, text, error);
    if (temp.empty()) {
        log("settings: cannot save %s: %s", current.c_str(), error.c_str());
        return false;
    }

    // The current file becomes the previous version only when it is good, so settings.prev always
    // loads and a file damaged since load() is kept aside instead of being replaced. Both keep the
    // current file in place: the rename below replaces it, so the folder always has one.
    std::map<std::string, int> scratch;
    std::string why, currentText;
    const ReadResult r = loadFile(current, scratch, why, &currentText);
    if (r == ReadResult::Ok) {
        if (!copyOver(m_folder, current, currentText, previous, error)) {
            ::unlink(temp.c_str());
            log("settings: cannot save %s: cannot keep it as %s (%s)", current.c_str(), previous.c_str(),
                error.c_str());
            return false;
        }
    } else if (r == ReadResult::Failed) {
        const std::string aside = keepAside(m_folder, current, error, /*keepOriginal=*/true);
        if (aside.empty()) {
            ::unlink(temp.c_str());
            log("settings: cannot save %s: it is damaged (%s) and could not be kept aside (%s)",
                current.c_str(), why.c_str(), error.c_str());
            return false;
        }
        log("settings: %s was damaged: %s; kept as %s", current.c_str(), why.c_str(), aside.c_str());
    }
    if (::rename(temp.c_str(), current.c_str()) != 0) {
        error = errnoText(errno);
        ::unlink(temp.c_str());
        log("settings: cannot save %s: rename of %s failed (%s)", current.c_str(), temp.c_str(),
            error.c_str());
        return false;
    }
    if (!syncFolder(m_folder, error)) {
        log("settings: saved %s, but it may not survive a power loss: %s", current.c_str(), error.c_str());
        return false;
    }
    return true;
}

}  // namespace eng
