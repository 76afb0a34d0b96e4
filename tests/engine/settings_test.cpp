// Tests of the settings store: round trips, damaged files, bad keys, unusable folders and crashes.
#include "engine/Log.h"
#include "engine/Settings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

namespace fs = std::filesystem;

namespace {

// Keeps each log line in arrival order, so a test can count them and search their words. The
// vector has no lock, so tests read it only when no background save is running.
class RecordingSink : public eng::LogSink {
public:
    void write(const std::string& line) override { lines.push_back(line); }
    std::vector<std::string> lines;
};

// A settings file body with its checksum line, for files the store did not write itself.
std::string withChecksum(const std::string& body) {
    // The line is 15 bytes: "crc32 ", eight hex digits padded with zeros, and a newline. The
    // checksum covers the body with its last newline, but not this line itself.
    char line[32];
    std::snprintf(line, sizeof line, "crc32 %08lx\n",
                  crc32(0L, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size())));
    return body + line;
}

// Each test gets a fresh folder and a log recorder.
class SettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the six X characters in place, so it needs a writable string, and m_dir
        // can take the name only after the call.
        std::string tmpl = (fs::temp_directory_path() / "settings_test.XXXXXX").string();
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        m_dir = tmpl;
        eng::setLogSink(&m_log);
    }
    // Stores local to a test body are destroyed before this runs, so what they log while closing
    // still reaches m_log. The sink is detached here because m_log goes away with the fixture.
    void TearDown() override {
        eng::setLogSink(nullptr);
        fs::remove_all(m_dir);
    }

    std::string path(const std::string& name) const { return (fs::path(m_dir) / name).string(); }
    bool exists(const std::string& name) const { return fs::exists(path(name)); }
    // A missing file reads as an empty string, just like an empty one, so tests that care about
    // absence use exists().
    std::string read(const std::string& name) const {
        std::ifstream in(path(name), std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // The temporary stream closes at the end of the statement, so the bytes are in the file when
    // this returns. It replaces what was there, but does not create folders.
    void write(const std::string& name, const std::string& bytes) const {
        std::ofstream(path(name), std::ios::binary | std::ios::trunc) << bytes;
    }

    std::string m_dir;
    RecordingSink m_log;
};

TEST_F(SettingsTest, NewFolderIsCreatedAndReadsDefaults) {
    // Neither "a" nor "b" exists yet, so the store has to create two levels.
    const std::string folder = path("a/b");
    eng::SettingsStore s(folder);
    EXPECT_TRUE(fs::is_directory(folder));
    EXPECT_EQ(s.getInt("level_open"), 0);
    EXPECT_EQ(s.getInt("level_open", 7), 7);
    // Checked after the two reads above: asking for a missing key with a default must not add the
    // key.
    EXPECT_FALSE(s.has("level_open"));
    EXPECT_TRUE(s.values().empty());
    EXPECT_EQ(s.filePath(), (fs::path(folder) / "settings.txt").string());
    // A folder without a settings file is a normal first start, not damage, so nothing is logged.
    EXPECT_TRUE(m_log.lines.empty());
}

TEST_F(SettingsTest, ValuesSurviveReopen) {
    // Keys that look like the header or the checksum line must not confuse the reader.
    const std::map<std::string, int> expected = {
        {"level_open", 12}, {"temp", -1},           {"chack_lock_level", INT_MAX}, {"set_language", INT_MIN},
        {"zero", 0},        {"key with spaces", 5}, {"settings 1", 2},             {"crc32 00000000", 3},
        {"unicode_\xc3\xa9", 4},
    };
    {
        // The inner scope closes this store before the folder is opened again; a second store on a
        // folder still held by the first would be locked out and log a line.
        eng::SettingsStore s(m_dir);
        for (const auto& [k, v] : expected) s.setInt(k, v);
        s.setInt("level_open", 11);  // overwritten below: the last set wins
        s.setInt("level_open", 12);
        // Comparing the whole map also catches extra or split entries, which checks of single keys
        // would miss.
        EXPECT_EQ(s.values(), expected);
        ASSERT_TRUE(s.flush());
    }
    eng::SettingsStore reopened(m_dir);
    EXPECT_EQ(reopened.values(), expected);
    // The default differs from the stored value, so falling back to it would show.
    EXPECT_EQ(reopened.getInt("set_language", 9), INT_MIN);
    EXPECT_EQ(reopened.getInt("missing", 9), 9);
    EXPECT_FALSE(reopened.has("missing"));

    // Another folder is another store: nothing is shared.
    eng::SettingsStore other(path("other"));
    EXPECT_FALSE(other.has("level_open"));
    // "temp" is -1 in the first folder; setting 99 here must leave that value alone.
    other.setInt("temp", 99);
    EXPECT_EQ(reopened.getInt("temp"), -1);
    EXPECT_TRUE(m_log.lines.empty());
}

TEST_F(SettingsTest, UnknownKeysSurviveRewrite) {
    // The store did not write this file, and one of its keys is never set here. Changing only
    // level_open must carry the other key through the rewrite.
    write("settings.txt", withChecksum("settings 1\nfrom_newer_version=42\nlevel_open=3\n"));
    {
        eng::SettingsStore s(m_dir);
        EXPECT_EQ(s.getInt("from_newer_version"), 42);
        s.setInt("level_open", 4);
        ASSERT_TRUE(s.flush());
    }
    eng::SettingsStore s(m_dir);
    EXPECT_EQ(s.getInt("from_newer_version"), 42);
    EXPECT_EQ(s.getInt("level_open"), 4);
    EXPECT_TRUE(m_log.lines.empty());
}

// The state a flush leaves when it is interrupted between its two renames: no settings.txt, a good
// settings.prev and a half-written settings.tmp.
TEST_F(SettingsTest, InterruptedFlushFallsBackToPrevious) {
    {
        eng::SettingsStore s(m_dir);
        s.setInt("level_open", 1);
        ASSERT_TRUE(s.flush());
        // The second flush moves the file holding 1 to settings.prev and puts 2 in settings.txt.
        // Removing settings.txt below therefore leaves 1 as the newest complete value.
        s.setInt("level_open", 2);
        ASSERT_TRUE(s.flush());
    }
    fs::remove(path("settings.txt"));
    write("settings.tmp", "settings 1\nlevel_op");
    {
        eng::SettingsStore s(m_dir);
        EXPECT_EQ(s.getInt("level_open"), 1);
        // With no settings.txt to move, this save must leave settings.prev alone: it still holds 1
        // while the new settings.txt holds 3.
        s.setInt("level_open", 3);
        ASSERT_TRUE(s.flush());
    }
    EXPECT_EQ(eng::SettingsStore(m_dir).getInt("level_open"), 3);
    fs::remove(path("settings.txt"));
    EXPECT_EQ(eng::SettingsStore(m_dir).getInt("level_open"), 1) << "settings.prev must stay the last good";
    EXPECT_FALSE(exists("settings.tmp"));
    // A missing current file is not a damaged one: nothing is set aside and nothing is logged.
    EXPECT_FALSE(exists("settings.damaged-1"));
    EXPECT_TRUE(m_log.lines.empty());
}

TEST_F(SettingsTest, DamagedCurrentFileFallsBackToPrevious) {
    struct Case {
        const char* name;
        // Receives the bytes of the undamaged settings.txt, which holds a=2, and returns what to
        // put in its place. Cases that build a file from scratch ignore the argument.
        std::function<std::string(const std::string& good)> damage;
        const char* reason;  // a word the log line must contain
    };
    // The good file is 30 bytes: 11 for the header, 4 for "a=2" and its newline, 15 for the
    // checksum line. Half of it is 15 bytes, exactly what is left when the checksum line is lost,
    // so those two cases load the same bytes and one message must contain both "truncated" and
    // "checksum".
    const std::vector<Case> cases = {
        {"empty", [](const std::string&) { return std::string(); }, "empty"},
        {"cut in the middle", [](const std::string& g) { return g.substr(0, g.size() / 2); }, "truncated"},
        {"cut before final newline", [](const std::string& g) { return g.substr(0, g.size() - 1); },
         "truncated"},
        {"checksum line lost",
         [](const std::string& g) { return g.substr(0, g.rfind('\n', g.size() - 2) + 1); }, "checksum"},
        {"value changed",
         [](const std::string& g) { return std::string(g).replace(g.find("a=2"), 3, "a=3"); }, "checksum"},
        {"other file", [](const std::string&) { return std::string("\x89PNG\r\n\x1a\n"); }, "not a settings file"},
        {"random bytes",
         [](const std::string&) {
             // The fixed seed gives the same 3000 bytes on every run, so a failure can be
             // repeated.
             std::mt19937 rng(7);
             std::string bytes(3000, '\0');
             for (char& c : bytes) c = static_cast<char>(rng());
             return bytes;
         },
         "not a settings file"},
        {"cut inside the header", [](const std::string&) { return std::string("setti"); }, "truncated"},
        // Files with a correct checksum but content the store never writes.
        {"no header", [](const std::string&) { return withChecksum("a=2\n"); }, "header"},
        {"newer format", [](const std::string&) { return withChecksum("settings 2\na=2\n"); }, "version"},
        {"line without =", [](const std::string&) { return withChecksum("settings 1\na2\n"); }, "line 2"},
        {"empty key", [](const std::string&) { return withChecksum("settings 1\n=2\n"); }, "key"},
        {"NUL in key",
         [](const std::string&) { return withChecksum(std::string("settings 1\na\0b=2\n", 17)); }, "key"},
        {"empty value", [](const std::string&) { return withChecksum("settings 1\na=\n"); }, "integer"},
        {"not a number", [](const std::string&) { return withChecksum("settings 1\na=2x\n"); }, "integer"},
        {"plus sign", [](const std::string&) { return withChecksum("settings 1\na=+2\n"); }, "integer"},
        {"beyond 32 bits", [](const std::string&) { return withChecksum("settings 1\na=2147483648\n"); },
         "integer"},
        {"duplicate key", [](const std::string&) { return withChecksum("settings 1\na=2\na=3\n"); },
         "duplicate"},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        // A folder for each case keeps the numbering apart: every damaged file is expected as
        // settings.damaged-1.
        const std::string folder = path("case" + std::to_string(i));
        const auto file = [&](const char* name) { return (fs::path(folder) / name).string(); };
        {
            // Two saves leave a=1 in settings.prev and a=2 in settings.txt, so the value read
            // later tells which file was used.
            eng::SettingsStore s(folder);
            s.setInt("a", 1);
            ASSERT_TRUE(s.flush());
            s.setInt("a", 2);
            ASSERT_TRUE(s.flush());
        }
        std::string good;
        {
            std::ifstream in(file("settings.txt"), std::ios::binary);
            good.assign(std::istreambuf_iterator<char>(in), {});
        }
        const std::string damaged = c.damage(good);
        std::ofstream(file("settings.txt"), std::ios::binary | std::ios::trunc) << damaged;
        // From here on the log holds only what loading the damaged file causes.
        m_log.lines.clear();

        eng::SettingsStore s(folder);
        EXPECT_EQ(s.getInt("a"), 1);
        // An ASSERT, because the next checks index the first line.
        ASSERT_EQ(m_log.lines.size(), 1u);
        EXPECT_NE(m_log.lines[0].find(file("settings.txt")), std::string::npos) << m_log.lines[0];
        EXPECT_NE(m_log.lines[0].find(c.reason), std::string::npos) << m_log.lines[0];
        // The damaged file is moved, not copied: its old name is free and its bytes are unchanged
        // under the new one.
        EXPECT_FALSE(fs::exists(file("settings.txt")));
        std::ifstream in(file("settings.damaged-1"), std::ios::binary);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), damaged);

        // The next save writes a new current file and leaves the damaged one where it is.
        ASSERT_TRUE(s.flush());
        EXPECT_EQ(m_log.lines.size(), 1u);
        // The store s is still open, so this temporary one is a second store on the folder: it can
        // read the saved value but logs that the folder is in use. That is why the line count is
        // checked first.
        EXPECT_EQ(eng::SettingsStore(folder).getInt("a"), 1);
        EXPECT_EQ(fs::file_size(file("settings.damaged-1")), damaged.size());
        EXPECT_FALSE(fs::exists(file("settings.damaged-2")));
    }
}

TEST_F(SettingsTest, DamagedFilesAreNeverOverwritten) {
    // Numbers 1 and 2 are taken, so the broken current file must become 3 and the broken previous
    // one 4.
    write("settings.damaged-1", "older 1");
    write("settings.damaged-2", "older 2");
    write("settings.txt", "broken current");
    write("settings.prev", "broken previous");
    eng::SettingsStore s(m_dir);
    EXPECT_TRUE(s.values().empty());
    // The current file is tried before the previous one, and the log lines come in that order.
    ASSERT_EQ(m_log.lines.size(), 2u);
    EXPECT_NE(m_log.lines[0].find("settings.txt"), std::string::npos);
    EXPECT_NE(m_log.lines[1].find("settings.prev"), std::string::npos);
    EXPECT_EQ(read("settings.damaged-1"), "older 1");
    EXPECT_EQ(read("settings.damaged-2"), "older 2");
    EXPECT_EQ(read("settings.damaged-3"), "broken current");
    EXPECT_EQ(read("settings.damaged-4"), "broken previous");
    EXPECT_FALSE(exists("settings.prev"));

    // A current file damaged while the game runs is kept aside at the next save, not made the
    // previous version.
    s.setInt("a", 1);
    // No current file exists at this point, so this save only creates settings.txt with 1. The
    // next one moves it to settings.prev and writes 2.
    ASSERT_TRUE(s.flush());
    s.setInt("a", 2);
    ASSERT_TRUE(s.flush());
    write("settings.txt", "broken while running");
    m_log.lines.clear();
    s.setInt("a", 3);
    ASSERT_TRUE(s.flush());
    ASSERT_EQ(m_log.lines.size(), 1u);
    EXPECT_NE(m_log.lines[0].find("settings.txt"), std::string::npos);
    EXPECT_EQ(read("settings.damaged-5"), "broken while running");
    // A current file with 3 is in place although the one before it was damaged.
    EXPECT_EQ(eng::SettingsStore(m_dir).getInt("a"), 3);
    fs::remove(path("settings.txt"));
    // The fallback is 1: the value 2 was lost with the overwritten file, and the broken bytes did
    // not replace settings.prev.
    EXPECT_EQ(eng::SettingsStore(m_dir).getInt("a"), 1);
}

TEST_F(SettingsTest, InvalidKeysAreIgnored) {
    // Each of these would break the line format: no key at all, an early "=", a line split in two,
    // and a NUL. The explicit length 3 keeps the characters after the NUL, which would otherwise
    // end the string.
    const std::vector<std::string> bad = {"", "a=b", "a\nb", std::string("a\0b", 3)};
    {
        eng::SettingsStore s(m_dir);
        s.setInt("good", 1);
        for (const std::string& key : bad) {
            SCOPED_TRACE(testing::PrintToString(key));
            m_log.lines.clear();
            s.setInt(key, 5);
            EXPECT_FALSE(s.has(key));
            ASSERT_EQ(m_log.lines.size(), 1u);
            // One of the keys contains a newline, so the message cannot quote it raw.
            EXPECT_EQ(m_log.lines[0].find('\n'), std::string::npos) << "a log entry must stay one line";
        }
        EXPECT_EQ(s.values(), (std::map<std::string, int>{{"good", 1}}));
        ASSERT_TRUE(s.flush());
    }
    m_log.lines.clear();
    EXPECT_EQ(eng::SettingsStore(m_dir).values(), (std::map<std::string, int>{{"good", 1}}));
    EXPECT_TRUE(m_log.lines.empty());
}

TEST_F(SettingsTest, UnusableFolderKeepsValuesInMemory) {
    // A regular file where a folder should be: fails for root too, unlike permission bits.
    write("blocker", "x");
    eng::SettingsStore s(path("blocker/settings"));
    // The constructor reports the problem and does not throw; the store stays usable in memory.
    ASSERT_EQ(m_log.lines.size(), 1u);
    EXPECT_NE(m_log.lines[0].find(path("blocker/settings")), std::string::npos) << m_log.lines[0];
    s.setInt("level_open", 5);
    EXPECT_EQ(s.getInt("level_open"), 5);
    EXPECT_FALSE(s.flush());
    // The failed flush adds one line to the one from opening.
    EXPECT_EQ(m_log.lines.size(), 2u);
    EXPECT_EQ(s.getInt("level_open"), 5);
}

TEST_F(SettingsTest, FailedWriteKeepsTheSavedFile) {
    {
        eng::SettingsStore s(m_dir);
        s.setInt("level_open", 1);
        ASSERT_TRUE(s.flush());
    }
    // A directory where the previous version goes makes the save fail, for root too.
    fs::create_directories(path("settings.prev/x"));
    // Opening reads the good settings.txt, so the folder standing at settings.prev causes no log
    // line yet; the one line counted below covers both opening and saving.
    eng::SettingsStore s(m_dir);
    s.setInt("level_open", 2);
    EXPECT_FALSE(s.flush());
    EXPECT_EQ(m_log.lines.size(), 1u);
    EXPECT_EQ(s.getInt("level_open"), 2);
    EXPECT_EQ(read("settings.txt"), withChecksum("settings 1\nlevel_open=1\n"));
    fs::remove_all(path("settings.prev"));
    // No value was set since the failure, so a failed flush must still count the values as
    // unsaved.
    EXPECT_TRUE(s.flush());
    EXPECT_EQ(read("settings.txt"), withChecksum("settings 1\nlevel_open=2\n"));
    // Nothing of the failed write is left behind.
    for (const auto& e : fs::directory_iterator(m_dir))
        EXPECT_EQ(e.path().filename().string().find("settings.tmp"), std::string::npos) << e.path();
}

TEST_F(SettingsTest, BackgroundSavesLandTheNewestValuesAndTheirFailuresAreLogged) {
    {
        eng::SettingsStore s(m_dir);
        // How many of these fifty requests reach the disk is left open; only the final content is
        // checked.
        for (int v = 1; v <= 50; ++v) {
            s.setInt("level_open", v);
            s.flushSoon();
        }
        // Without this wait the file could still hold an older value when it is read.
        s.waitForWrites();
        EXPECT_EQ(read("settings.txt"), withChecksum("settings 1\nlevel_open=50\n")) << "the last asked for";
        // A flush while one is on its way waits for it and writes the newest values.
        s.setInt("level_open", 51);
        s.flushSoon();
        s.setInt("level_open", 52);
        EXPECT_TRUE(s.flush());
        // Waiting again after the flush shows that no late write of 51 lands on top of 52.
        s.waitForWrites();
        EXPECT_EQ(read("settings.txt"), withChecksum("settings 1\nlevel_open=52\n"));
        // Asked for as the store goes: written all the same.
        s.setInt("level_open", 53);
        s.flushSoon();
    }
    EXPECT_EQ(read("settings.txt"), withChecksum("settings 1\nlevel_open=53\n"));
    // The streamed lines[0] is evaluated only if the check fails, so an empty vector is not
    // indexed.
    EXPECT_TRUE(m_log.lines.empty()) << m_log.lines[0];

    // One that fails says so and leaves the saved file; the next save tries again.
    fs::remove(path("settings.prev"));
    // settings.prev is a regular file after the saves above, so it had to be removed before a
    // folder could take its name.
    fs::create_directories(path("settings.prev/x"));
    {
        eng::SettingsStore s(m_dir);
        s.setInt("level_open", 54);
        s.flushSoon();
        s.waitForWrites();
        // The test gets no result from flushSoon, so the log line is its only sign of the failure.
        ASSERT_EQ(m_log.lines.size(), 1u);
        EXPECT_NE(m_log.lines[0].find("cannot save"), std::string::npos) << m_log.lines[0];
        EXPECT_EQ(read("settings.txt"), withChecksum("settings 1\nlevel_open=53\n"));
        fs::remove_all(path("settings.prev"));
        EXPECT_TRUE(s.flush());
    }
    EXPECT_EQ(read("settings.txt"), withChecksum("settings 1\nlevel_open=54\n"));
}

// A child saves increasing values in a loop and is killed at random moments; every load afterwards
// must see a complete value that never goes back.
TEST_F(SettingsTest, KilledWhileSavingLeavesCompleteValue) {
    // The seed differs on each run to vary the kill times, and the trace prints it when a check
    // fails.
    const unsigned seed = std::random_device{}();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> delayUs(200, 4000);
    int last = 0;
    for (int kill = 0; kill < 40; ++kill) {
        // The child writes one byte into this pipe to say it is ready.
        int ready[2];
        ASSERT_EQ(pipe(ready), 0);
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        // The child leaves only through _exit or the kill. Returning from the test body would run
        // TearDown in the child and delete the folder the parent still uses.
        if (pid == 0) {
            close(ready[0]);
            eng::SettingsStore s(m_dir);
            // Continues from the last saved value, so the numbers keep rising from one round to
            // the next.
            int v = s.getInt("a");
            // Every other round says it is ready only once a save is complete: on a slow machine (an
            // emulated one) the kill could otherwise always land inside the first save.
            const bool afterASave = kill % 2 == 1;
            if (!afterASave && ::write(ready[1], "r", 1) != 1) _exit(2);
            // Runs until the kill. In even rounds told starts true, as the byte was sent above; in
            // odd rounds the byte goes out once, after the first complete flush. Exit code 2 means
            // the pipe failed, 3 that a save did.
            for (bool told = !afterASave;;) {
                ++v;
                s.setInt("a", v);
                s.setInt("b", v);
                if (!s.flush()) _exit(3);
                if (!told && ::write(ready[1], "r", 1) != 1) _exit(2);
                told = true;
            }
        }
        // With the parent's write end closed, the read below returns 0 if the child dies early,
        // instead of blocking for good.
        close(ready[1]);
        char byte = 0;
        // Wait until the child is in its save loop so the kill lands inside flushes.
        const bool started = ::read(ready[0], &byte, 1) == 1;
        close(ready[0]);
        if (started) std::this_thread::sleep_for(std::chrono::microseconds(delayUs(rng)));
        ::kill(pid, SIGKILL);
        int status = 0;
        // Reaping the child ensures it is gone, and with it its hold on the folder, before the
        // parent opens a store.
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(started);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "child exited early, status "
                                                                        << status;

        eng::SettingsStore s(m_dir);
        const int a = s.getInt("a"), b = s.getInt("b");
        // Both keys get the same number before each flush, so a difference would mean a half-saved
        // state. If no save has completed yet, both are missing and read 0.
        ASSERT_EQ(s.has("a"), s.has("b")) << "after kill " << kill;
        ASSERT_EQ(a, b) << "after kill " << kill;
        // Equal is allowed: the kill may land before this round's first save is complete.
        ASSERT_GE(a, last) << "after kill " << kill;
        last = a;
    }
    EXPECT_GT(last, 0) << "the child never completed a save";
    EXPECT_FALSE(exists("settings.damaged-1"));
    // The children log into their own copies of m_log, so this covers the parent's loads.
    EXPECT_TRUE(m_log.lines.empty());
}

TEST_F(SettingsTest, FilesTheLoaderWouldRefuseAreNotWritten) {
    // Header (11 bytes), KEY=0 and level_open=3 lines (3 + 13 bytes), checksum line (15 bytes): a key
    // of 1 MiB - 42 bytes fills the limit exactly.
    const size_t fits = (1u << 20) - 42;
    // The first size makes a file of exactly 1048576 bytes, the second one of 1048577, a single
    // byte too many.
    for (size_t keySize : {fits, fits + 1}) {
        SCOPED_TRACE(keySize);
        const std::string folder = path("k" + std::to_string(keySize));
        {
            eng::SettingsStore s(folder);
            s.setInt("level_open", 3);
            ASSERT_TRUE(s.flush());
            m_log.lines.clear();
            s.setInt(std::string(keySize, 'k'), 0);
            const bool saved = s.flush();
            EXPECT_EQ(saved, keySize == fits);
            ASSERT_EQ(m_log.lines.size(), saved ? 0u : 1u);
            if (!saved) {
                EXPECT_NE(m_log.lines[0].find("cannot save"), std::string::npos) << m_log.lines[0];
            }
        }
        m_log.lines.clear();
        eng::SettingsStore again(folder);
        EXPECT_EQ(again.getInt("level_open"), 3);
        // The refused save leaves the earlier file with level_open alone; the one that fits has
        // the long key as well.
        EXPECT_EQ(again.values().size(), keySize == fits ? 2u : 1u);
        EXPECT_TRUE(m_log.lines.empty()) << m_log.lines[0];
    }
}

TEST_F(SettingsTest, SecondStoreOnAFolderSaysSoAndNeverWrites) {
    // Held by pointer so that the test can close this store midway.
    auto first = std::make_unique<eng::SettingsStore>(m_dir);
    first->setInt("level_open", 2);
    ASSERT_TRUE(first->flush());
    // Written after the first store opened, so it stands for a temporary file that a store without
    // the folder must leave alone.
    write("settings.tmp-1-1", "left by a killed save");
    {
        eng::SettingsStore second(m_dir);
        EXPECT_TRUE(second.lockedOut());
        EXPECT_EQ(second.getInt("level_open"), 2);  // it still plays from the saved progress
        ASSERT_EQ(m_log.lines.size(), 1u);
        EXPECT_NE(m_log.lines[0].find(m_dir + " is in use by another instance"), std::string::npos)
            << m_log.lines[0];
        second.setInt("level_open", 5);
        EXPECT_FALSE(second.flush());
        EXPECT_FALSE(second.flush());
        // Still one line: the two refused flushes do not repeat the message from opening.
        EXPECT_EQ(m_log.lines.size(), 1u);
        EXPECT_TRUE(exists("settings.tmp-1-1")) << "another store's write may still be under way";
    }
    EXPECT_FALSE(first->lockedOut());
    // Opening and closing the second store must not cost the first its hold on the folder.
    first->setInt("level_open", 3);
    ASSERT_TRUE(first->flush());
    EXPECT_EQ(read("settings.txt"), withChecksum("settings 1\nlevel_open=3\n"));
    EXPECT_EQ(m_log.lines.size(), 1u);

    // Once the first store is gone the next one has the folder, and clears what killed saves left.
    first.reset();
    eng::SettingsStore third(m_dir);
    EXPECT_FALSE(third.lockedOut());
    EXPECT_FALSE(exists("settings.tmp-1-1"));
    third.setInt("level_open", 4);
    EXPECT_TRUE(third.flush());
    EXPECT_EQ(m_log.lines.size(), 1u);
}

// Two processes on one folder, each saving as fast as it can: one of them holds the folder, and at
// no moment is the current file missing or incomplete.
TEST_F(SettingsTest, TwoProcessesNeverLeaveTheFolderWithoutACurrentFile) {
    {
        // This save puts a complete settings.txt in place before the parent starts looking for it.
        eng::SettingsStore s(m_dir);
        s.setInt("a", 0);
        ASSERT_TRUE(s.flush());
    }
    // Each child reports on ready once its store is open, then waits on go for its start.
    int ready[2], go[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(go), 0);
    std::vector<pid_t> children;
    for (int k = 0; k < 2; ++k) {
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            close(ready[0]);
            close(go[1]);
            eng::SettingsStore s(m_dir);
            char byte = 0;
            // Both stores are open before either saves.
            if (::write(ready[1], "r", 1) != 1 || ::read(go[0], &byte, 1) != 1) _exit(2);
            int saved = 0;
            for (int v = 1; v <= 400; ++v) {
                s.setInt("a", v);
                s.setInt("b", v);
                // Adds 1 for each successful flush.
                saved += s.flush();
            }
            // 10 is a locked-out store that saved nothing and 11 a holder that saved all 400
            // times. 4 and 5 are the failures: a locked-out store that did save, and a holder that
            // missed a save.
            _exit(s.lockedOut() ? (saved == 0 ? 10 : 4) : (saved == 400 ? 11 : 5));
        }
        children.push_back(pid);
    }
    close(ready[1]);
    close(go[0]);
    char byte = 0;
    // One read for each child, since a single read of two bytes could return after the first.
    ASSERT_EQ(::read(ready[0], &byte, 1), 1);
    ASSERT_EQ(::read(ready[0], &byte, 1), 1);
    // Two bytes, because each child takes one.
    ASSERT_EQ(::write(go[1], "gg", 2), 2);
    close(ready[0]);
    close(go[1]);
    // While they save, the current file is always there and always complete.
    int checks = 0, missing = 0, bad = 0;
    std::vector<int> codes;
    while (codes.size() < children.size() || checks == 0) {
        for (pid_t& pid : children) {
            int status = 0;
            // WNOHANG returns at once while the child runs, so the file checks go on. A reaped pid
            // is set to 0 and skipped, since waitpid would take 0 to mean any child in the process
            // group.
            if (pid != 0 && waitpid(pid, &status, WNOHANG) == pid) {
                codes.push_back(WIFEXITED(status) ? WEXITSTATUS(status) : -1);
                pid = 0;
            }
        }
        ++checks;
        std::ifstream in(path("settings.txt"), std::ios::binary);
        if (!in) {
            ++missing;
            continue;
        }
        std::string text((std::istreambuf_iterator<char>(in)), {});
        // A complete file starts with the header and has a checksum line; this looks only for the
        // line and does not recompute the checksum.
        bad += text.rfind("settings 1\n", 0) != 0 || text.find("\ncrc32 ") == std::string::npos;
    }
    EXPECT_EQ(missing, 0) << "of " << checks << " looks";
    EXPECT_EQ(bad, 0);
    // Which child gets the folder depends on timing, so the codes are compared in sorted order.
    std::sort(codes.begin(), codes.end());
    EXPECT_EQ(codes, (std::vector<int>{10, 11})) << "one saves every time, the other never";
    // Both children are reaped by now, so this store can take the folder without logging that it
    // is in use.
    eng::SettingsStore s(m_dir);
    EXPECT_EQ(s.getInt("a"), 400);
    EXPECT_EQ(s.getInt("b"), 400);
    EXPECT_TRUE(m_log.lines.empty());
}

}  // namespace
