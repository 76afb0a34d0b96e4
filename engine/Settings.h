// The persistent settings store: integer values by key, kept in one file that is replaced atomically.
#pragma once

#include <condition_variable>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace eng {

// Integer key-value store. get() reads 0 for a missing key; set() changes memory only; flush() writes.
//
// On disk: FOLDER/settings.txt, and FOLDER/settings.prev, the previous good version. A flush writes a
// temporary file of its own, fsyncs it, links the current file as the previous version, renames the
// temporary file over the current one and fsyncs the folder, so a crash at any moment leaves a
// complete old or new current file. At load, a damaged current file is logged, kept aside as
// settings.damaged-N and the previous version is used; unknown keys survive a rewrite.
//
// flushSoon() makes the same write on the store's own thread, so that a frame never waits for the
// disk: a save took 3 to 35 ms here, most of it in the two fsyncs. flush(), waitForWrites() and the
// destructor wait for it.
//
// One store writes a folder at a time: it holds an advisory lock on FOLDER/settings.lock while it
// lives. A store that finds the folder locked (a second instance of the game) loads what is there,
// says so in one log line and never writes.
class SettingsStore {
public:
    // Opens (and loads) the store kept in `folder`; the folder is created when missing.
    explicit SettingsStore(std::string folder);
    ~SettingsStore();
    SettingsStore(const SettingsStore&) = delete;
    SettingsStore& operator=(const SettingsStore&) = delete;

    // The value of `key`, or `fallback` when the key is absent.
    int getInt(const std::string& key, int fallback = 0) const;
    // Sets `key` in memory; flush() makes it last.
    void setInt(const std::string& key, int value);
    // True when the key is present.
    bool has(const std::string& key) const;
    // Writes every key to disk atomically. False (and one log line) when the write failed or the file
    // would be larger than a load accepts; false without a line when another store holds the folder.
    // Waits for a write flushSoon() started; one it asked for that has not started is this one.
    bool flush();
    // Writes every key as it is now, as flush() does, on the store's own thread: after the write
    // before it, and replaced by a later call while it waits. A write that fails is logged as
    // flush() logs it (the next flush tries again). Nothing when another store holds the folder.
    void flushSoon();
    // Waits until what flushSoon() asked for is written (or has failed).
    void waitForWrites();
    // True when another store holds the folder, so this one keeps its values in memory only.
    bool lockedOut() const { return m_lockedOut; }
    // All keys and values, in key order.
    const std::map<std::string, int>& values() const { return m_values; }
    // The folder and the current file's path.
    const std::string& folder() const { return m_folder; }
    std::string filePath() const;

private:
    void load();
    void lock();
    // Writes `text` as the current file (the whole of a flush); any thread, one at a time.
    bool write(const std::string& text) const;
    // The writing thread: writes what flushSoon() leaves until the store goes.
    void writeQueued();

    std::string m_folder;
    std::map<std::string, int> m_values;
    int m_lockFd = -1;
    bool m_lockedOut = false;
    // Shared with the writing thread, under m_writeLock.
    std::mutex m_writeLock;
    std::condition_variable m_wake, m_idle;
    std::optional<std::string> m_next;  // the text the next background write writes
    bool m_writing = false, m_stop = false;
    std::thread m_writer;
};

}  // namespace eng
