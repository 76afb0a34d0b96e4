// The desktop program's script parser, script timing, flags and environment defaults.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "desktop/Options.h"
#include "desktop/Script.h"

using desktop::ScriptCommand;
using desktop::ScriptEvent;

namespace {

using Op = ScriptCommand::Op;

// Uses EXPECT because gtest's ASSERT macros need a function that returns void. When nothing was
// parsed it returns a default command, so the caller's checks fail instead of reading past the end
// of the vector.
ScriptCommand parseOne(const std::string& line) {
    std::vector<ScriptCommand> out;
    desktop::ScriptError err;
    EXPECT_TRUE(desktop::parseScript(line, out, err)) << line << ": " << err.message();
    EXPECT_EQ(out.size(), 1u) << line;
    return out.empty() ? ScriptCommand{} : out[0];
}

TEST(ScriptParser, GoodLines) {
    struct Row {
        std::string line;
        Op op;
        // Points are split into parallel lists: "drag 1 2 3 4" runs from (1, 2) to (3, 4) and
        // gives xs {1, 3} and ys {2, 4}. In a path the seconds come first, so "path 2 0 0 10 0 10
        // 10" is 2 seconds over three points.
        std::vector<double> xs, ys;
        double seconds;
        int moves;
        std::string word;
        int value;
    };
    // The smallest int is written as -2147483647 - 1 because 2147483648 does not fit an int
    // literal, and the minus sign is applied only after the literal has its type.
    const Row rows[] = {
        {"wait 1.5", Op::Wait, {}, {}, 1.5, 20, "", 0},
        {"wait 0", Op::Wait, {}, {}, 0, 20, "", 0},
        {"  tap   -12.5 .25  ", Op::Tap, {-12.5}, {0.25}, 0, 20, "", 0},
        // Coordinates are never clipped to the window.
        {"down 5000 -300", Op::Down, {5000}, {-300}, 0, 20, "", 0},
        {"move +1. 2", Op::Move, {1}, {2}, 0, 20, "", 0},
        {"up 3 4 # lift", Op::Up, {3}, {4}, 0, 20, "", 0},
        {"drag 1 2 3 4", Op::Drag, {1, 3}, {2, 4}, 0.5, 20, "", 0},
        {"drag 1 2 3 4 7", Op::Drag, {1, 3}, {2, 4}, 0.5, 7, "", 0},
        {"drag 1 2 3 4 7 2", Op::Drag, {1, 3}, {2, 4}, 2, 7, "", 0},
        {"path 2 0 0 10 0 10 10", Op::Path, {0, 10, 10}, {0, 0, 10}, 2, 20, "", 0},
        {"back", Op::Back, {}, {}, 0, 20, "", 0},
        {"background", Op::Background, {}, {}, 0, 20, "", 0},
        {"foreground", Op::Foreground, {}, {}, 0, 20, "", 0},
        {"set-key level_open -2147483648", Op::SetKey, {}, {}, 0, 20, "level_open", -2147483647 - 1},
        {"expect-key chack_lock_level 2", Op::ExpectKey, {}, {}, 0, 20, "chack_lock_level", 2},
        {"shot level-1_done", Op::Shot, {}, {}, 0, 20, "level-1_done", 0},
        {"expect-scene Level_1_Bath_view", Op::ExpectScene, {}, {}, 0, 20, "Level_1_Bath_view", 0},
    };
    for (const Row& r : rows) {
        // Names the row in a failure message, including failures raised inside parseOne().
        SCOPED_TRACE(r.line);
        ScriptCommand c = parseOne(r.line);
        EXPECT_EQ(c.op, r.op);
        // Compared exactly, which works because the fractions used, such as -12.5 and 0.25, have
        // exact binary forms.
        EXPECT_EQ(c.xs, r.xs);
        EXPECT_EQ(c.ys, r.ys);
        EXPECT_DOUBLE_EQ(c.seconds, r.seconds);
        EXPECT_EQ(c.moves, r.moves);
        EXPECT_EQ(c.word, r.word);
        EXPECT_EQ(c.value, r.value);
        // Each row is a script of its own, and lines count from 1.
        EXPECT_EQ(c.line, 1);
    }
}

// Each row breaks one rule, often by the smallest step: 2147483648 is one more than an int holds,
// and "path 1 0 0 1" lacks one coordinate.
TEST(ScriptParser, MalformedLinesAreRefused) {
    const char* rows[] = {
        "jump 1 2",  // unknown command
        "wait",      // missing argument
        "wait -1",   // negative duration
        "wait 1e3",  // exponents are not decimals
        "wait inf",
        "wait nan",
        "wait 0x10",
        "wait .",
        "wait 1.2.3",
        "wait 1,5",
        "tap 1",      // one coordinate
        "tap 1 2 3",  // one too many
        "tap 1 nan",
        "drag 1 2 3",        // too few
        "drag 1 2 3 4 0",    // no moves
        "drag 1 2 3 4 2.5",  // a move count is whole
        "drag 1 2 3 4 5 -1",
        "drag 1 2 3 4 5 1 9",
        "path 1 0 0",    // one point is not a path
        "path 1 0 0 1",  // odd coordinates
        "path -1 0 0 1 1",
        "back now",
        "set-key level_open",  // no value
        "set-key level_open 1.5",
        "set-key level_open 2147483648",
        "set-key a=b 1",  // would break the store's lines
        "expect-key k x",
        "shot",
        "shot ../escape",  // a shot name becomes a file name
        "shot a/b",
        "shot a.png",
        "expect-scene Main Screen",
        "expect-scene a-b",
    };
    // A refusal must also say where and why: the line number, the line as written and a reason.
    // These lines are short enough to be quoted whole.
    for (const char* line : rows) {
        std::vector<ScriptCommand> out;
        desktop::ScriptError err;
        EXPECT_FALSE(desktop::parseScript(line, out, err)) << line;
        EXPECT_EQ(err.line, 1) << line;
        EXPECT_EQ(err.text, line);
        EXPECT_FALSE(err.reason.empty()) << line;
    }
}

TEST(ScriptParser, WholeScriptIsCheckedAndTheBadLineNamed) {
    const std::string script =
        "# a demo\r\n"
        "\n"
        "wait 1\r\n"
        "   # indented comment\n"
        "tap 10 20\n"
        "tap ten 20\n"
        "wait 2\n";
    std::vector<ScriptCommand> out;
    desktop::ScriptError err;
    ASSERT_FALSE(desktop::parseScript(script, out, err));
    EXPECT_EQ(err.line, 6);
    EXPECT_EQ(err.text, "tap ten 20");
    // rfind(prefix, 0) == 0 means "starts with". The wording of the reason after the prefix is
    // left open.
    EXPECT_EQ(err.message().rfind("line 6: tap ten 20: ", 0), 0u) << err.message();

    ASSERT_TRUE(desktop::parseScript("wait 1\r\n\n# only\ntap 10 20 # here\n", out, err));
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[1].line, 4);
    // The kept text is the line as written, with its trailing comment but without the line ending.
    EXPECT_EQ(out[1].text, "tap 10 20 # here");
}

// Limits are inclusive: 86400 seconds, one day, passes and 86400.001 does not; a coordinate may be
// 100000000 either way from zero, and half a unit more is refused.
TEST(ScriptParser, LimitsOnTimeAndPlace) {
    struct Row {
        std::string line;
        bool ok;
    };
    // This is 1e39, while the largest float is about 3.4e38.
    const std::string farAway = "1" + std::string(39, '0');  // finite as a double, infinite as a float
    // The time sits in a different place in each command: last in "drag 0 0 1 1 5 86401", after
    // the 5 moves, and first in "path 90000 0 0 1 1".
    const Row rows[] = {
        {"wait 86400", true},
        {"wait 86400.001", false},
        {"wait 99999999999", false},
        {"drag 0 0 1 1 5 86401", false},
        {"path 90000 0 0 1 1", false},
        {"tap 100000000 -100000000", true},
        {"tap 9660000 700", true},  // the main screen's story button
        {"tap 100000000.5 0", false},
        {"down 0 -100000001", false},
        {"move " + farAway + " 0", false},
        {"drag 0 0 0 " + farAway, false},
        {"path 1 0 0 5 5 200000000 0", false},
    };
    for (const Row& r : rows) {
        std::vector<ScriptCommand> out;
        desktop::ScriptError err;
        EXPECT_EQ(desktop::parseScript(r.line, out, err), r.ok) << r.line << ": " << err.message();
    }
}

// "wait 1 #" is 8 bytes long, so padding it with kMaxLineBytes - 8 characters makes a line of
// exactly the limit.
TEST(ScriptParser, LongLinesAreRefusedAndQuotedShort) {
    // A line of exactly 64 KiB is fine, CRLF or not; one byte more is not, whatever it holds.
    const std::string limit = "wait 1 #" + std::string(desktop::kMaxLineBytes - 8, 'c');
    std::vector<ScriptCommand> out;
    desktop::ScriptError err;
    // The same line ends once in CRLF, once in LF and once at the end of the text, so the carriage
    // return must not count towards the limit.
    EXPECT_TRUE(desktop::parseScript(limit + "\r\n" + limit + "\n" + limit, out, err)) << err.message();
    EXPECT_EQ(out.size(), 3u);
    // The extra 3 is for the "..." that marks a shortened quote.
    EXPECT_LE(out[0].text.size(), desktop::kQuoteBytes + 3);

    struct Row {
        std::string script;
        long long line;
    };
    // The first two rows are a single byte over the limit, with the bad line second or third, so
    // the reported number must follow the line breaks. The last two hold 3 MiB and 5 MiB on one
    // line.
    const Row rows[] = {
        {"wait 1\n" + limit + "c\nwait 2\n", 2},
        {"\n\n" + limit + "x", 3},
        {"tap " + std::string(3 << 20, '1') + " 1", 1},  // one word of megabytes
        {"wait 1 # " + std::string(5 << 20, 'x'), 1},
    };
    for (const Row& r : rows) {
        ASSERT_FALSE(desktop::parseScript(r.script, out, err));
        EXPECT_EQ(err.line, r.line);
        EXPECT_LE(err.text.size(), desktop::kQuoteBytes + 3);
        // The whole message is bounded, not just the quote, and the failure output is cut as well
        // so that a broken limit does not print megabytes.
        EXPECT_LE(err.message().size(), 300u) << err.message().substr(0, 300);
        EXPECT_NE(err.message().find("line " + std::to_string(r.line) + ": "), std::string::npos);
    }
    // A long word in a short enough line is quoted short too, and UTF-8 is cut between characters.
    ASSERT_FALSE(desktop::parseScript("shot " + std::string(200, 'a'), out, err));
    // The 200-letter name fits the line limit, so here the reason is what quotes it; the 100 spare
    // bytes leave room for the words around the quote.
    EXPECT_LE(err.reason.size(), desktop::kQuoteBytes + 100) << err.reason;
    // The two bytes are one UTF-8 character, and a cut further along must leave it intact.
    EXPECT_EQ(desktop::quoteStart("\xc3\xa9" + std::string(100, 'a')).substr(0, 2), "\xc3\xa9");
    // 79 letters and a two-byte character reach byte 81. Cutting at 80 would split the character,
    // so it is dropped whole and 79 letters plus the dots remain.
    EXPECT_EQ(desktop::quoteStart(std::string(79, 'a') + "\xc3\xa9" + "b"), std::string(79, 'a') + "...");
    // Exactly 80 bytes fit and get no dots.
    EXPECT_EQ(desktop::quoteStart(std::string(80, 'a')), std::string(80, 'a'));
}

TEST(ScriptFile, FoldersMissingFilesAndHugeLinesAreOneShortError) {
    // mkdtemp() overwrites the X's in place, so the name has to be a writable array and not a
    // string literal.
    char tmpl[] = "/tmp/vx-script-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    const std::string dir = tmpl;
    // The ASSERT inside returns from the lambda only; the test itself would go on without the
    // file.
    auto write = [&](const std::string& name, const std::string& text) {
        std::FILE* f = std::fopen((dir + "/" + name).c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fwrite(text.data(), 1, text.size(), f);
        std::fclose(f);
    };
    write("good.script", "wait 1\ntap 2 3\n");
    write("huge.script", "wait 1\ntap 1 1 " + std::string(20 << 20, '7') + "\n");
    struct Row {
        std::string path;
        bool ok;
        std::string says;
    };
    // `says` is the start of the expected error. For the missing file it stops at the colon,
    // because what follows is not fixed here.
    const Row rows[] = {
        {dir + "/good.script", true, ""},
        {dir, false, "cannot read the script " + dir + ": it is a folder"},
        {dir + "/none.script", false, "cannot read the script " + dir + "/none.script: "},
        {dir + "/huge.script", false, dir + "/huge.script line 2: tap 1 1 777"},
    };
    for (const Row& r : rows) {
        std::vector<ScriptCommand> out;
        std::string error;
        EXPECT_EQ(desktop::readScript(r.path, out, error), r.ok) << r.path;
        // Only the first 300 characters are printed on failure, since an error that quoted the
        // whole line would be 20 MiB long.
        EXPECT_EQ(error.rfind(r.says, 0), 0u) << error.substr(0, 300);
        EXPECT_LE(error.size(), 300u);
        if (r.ok) {
            EXPECT_EQ(out.size(), 2u);
        }
    }
    std::filesystem::remove_all(dir);
}

// Sizes are asserted before events are indexed, so a wrong count ends the test instead of reading
// out of range.
TEST(ScriptTimeline, InputIsSpreadOverFramesAndSeconds) {
    using K = ScriptEvent::Kind;
    // A tap lifts one frame after it lands, at the same point.
    auto tap = desktop::timelineOf(parseOne("tap 5 6"));
    ASSERT_EQ(tap.events.size(), 2u);
    EXPECT_EQ(tap.events[0].kind, K::Down);
    EXPECT_FALSE(tap.events[0].afterFrame);
    EXPECT_EQ(tap.events[1].kind, K::Up);
    EXPECT_TRUE(tap.events[1].afterFrame);
    EXPECT_EQ(tap.events[1].x, 5);
    EXPECT_EQ(tap.events[1].y, 6);

    // N moves along the line, the last one on the end point, spread evenly over S seconds.
    auto drag = desktop::timelineOf(parseOne("drag 0 0 100 50 4 2"));
    // One Down, four Moves and one Up.
    ASSERT_EQ(drag.events.size(), 6u);
    EXPECT_EQ(drag.events[0].kind, K::Down);
    // Two seconds over four moves is 0.5 a step, and the line to (100, 50) advances by 25 and
    // 12.5. Move 4 therefore falls at 2 seconds on the end point.
    for (int k = 1; k <= 4; ++k) {
        EXPECT_EQ(drag.events[k].kind, K::Move);
        EXPECT_DOUBLE_EQ(drag.events[k].time, 0.5 * k);
        EXPECT_DOUBLE_EQ(drag.events[k].x, 25.0 * k);
        EXPECT_DOUBLE_EQ(drag.events[k].y, 12.5 * k);
    }
    EXPECT_EQ(drag.events[5].kind, K::Up);
    // The lift shares its time and place with the last move, so it adds nothing to the duration.
    EXPECT_DOUBLE_EQ(drag.events[5].time, 2);
    EXPECT_EQ(drag.events[5].x, 100);
    EXPECT_DOUBLE_EQ(drag.duration, 2);

    // A path visits every point; the moves share the seconds evenly.
    auto path = desktop::timelineOf(parseOne("path 1 0 0 10 0 10 10"));
    // Three points give a Down on the first, one Move for each of the other two and an Up. One
    // second over two moves puts them at 0.5 and 1.
    ASSERT_EQ(path.events.size(), 4u);
    EXPECT_DOUBLE_EQ(path.events[1].time, 0.5);
    EXPECT_DOUBLE_EQ(path.events[2].time, 1);
    EXPECT_EQ(path.events[3].kind, K::Up);
    EXPECT_EQ(path.events[3].y, 10);

    auto back = desktop::timelineOf(parseOne("back"));
    // Like a tap, the key is released a frame after it is pressed.
    ASSERT_EQ(back.events.size(), 2u);
    EXPECT_EQ(back.events[0].kind, K::KeyDown);
    EXPECT_EQ(back.events[1].kind, K::KeyUp);
    EXPECT_TRUE(back.events[1].afterFrame);

    auto wait = desktop::timelineOf(parseOne("wait 0.25"));
    // A wait has a duration but no events.
    EXPECT_TRUE(wait.events.empty());
    EXPECT_DOUBLE_EQ(wait.duration, 0.25);
}

// A fake environment for the defaults.
struct Env {
    std::map<std::string, std::string> vars;
    // The returned function holds a pointer to this Env and hands out pointers into `vars`, so the
    // Env must outlive its use. A temporary as in Env{}.lookup() lasts until the end of the full
    // expression, which covers a call it is passed to. An unset variable gives null and an empty
    // one gives "", so the tests can tell the two apart.
    desktop::EnvLookup lookup() const {
        return [this](const char* name) -> const char* {
            auto it = vars.find(name);
            return it == vars.end() ? nullptr : it->second.c_str();
        };
    }
};

// The order the rows establish is LANGUAGE, LC_ALL, LC_MESSAGES, LANG and finally "en".
TEST(DesktopEnvironment, LanguageFallbackOrder) {
    struct Row {
        std::map<std::string, std::string> vars;
        std::string language;
    };
    // Only the leading code counts: "pt_BR:en" gives its first entry, "sv_SE@euro" loses region
    // and modifier, and "RU" is lower-cased. Codes have two or three letters, so "abcd_EF" and
    // "1x" fall back to "en", as do C and POSIX.
    const Row rows[] = {
        {{}, "en"},
        {{{"LANG", "de_DE.UTF-8"}}, "de"},
        {{{"LANG", "C"}}, "en"},
        {{{"LANG", "POSIX"}}, "en"},
        {{{"LANG", "C.UTF-8"}}, "en"},
        {{{"LANG", "fr_FR"}, {"LC_MESSAGES", "es_ES"}}, "es"},
        {{{"LANG", "fr_FR"}, {"LC_MESSAGES", "es_ES"}, {"LC_ALL", "it_IT"}}, "it"},
        {{{"LANG", "fr_FR"}, {"LC_ALL", "it_IT"}, {"LANGUAGE", "pt_BR:en"}}, "pt"},
        // Empty values are skipped, not taken as "no language".
        {{{"LANG", "fr_FR"}, {"LC_ALL", ""}, {"LANGUAGE", ""}}, "fr"},
        {{{"LANG", "sv_SE@euro"}}, "sv"},
        {{{"LANG", "RU"}}, "ru"},
        // Three-letter codes are languages too; the game gives the ones it has no title for title 3.
        {{{"LANG", "fr_FR"}, {"LC_ALL", "fil_PH"}}, "fil"},
        {{{"LANG", "1x"}}, "en"},
        {{{"LANG", "abcd_EF"}}, "en"},
    };
    for (const Row& r : rows) {
        Env env{r.vars};
        // The variables are joined into one string so that a failure shows which row it came from.
        std::string trace;
        for (const auto& [k, v] : r.vars) trace += k + "=" + v + " ";
        EXPECT_EQ(desktop::languageFromEnv(env.lookup()), r.language) << trace;
    }
}

TEST(DesktopEnvironment, DataFolderFollowsXdgRules) {
    struct Row {
        std::map<std::string, std::string> vars;
        std::string accountHome;
        std::string folder;
    };
    // XDG_DATA_HOME is used without the .local/share part, HOME with it. An empty HOME gives way
    // to the account's home folder, and with no home at all the result is an empty string.
    const Row rows[] = {
        {{{"XDG_DATA_HOME", "/xdg"}, {"HOME", "/home/a"}}, "", "/xdg/vexlomir"},
        {{{"HOME", "/home/a"}}, "", "/home/a/.local/share/vexlomir"},
        // Empty or relative XDG values count as unset.
        {{{"XDG_DATA_HOME", ""}, {"HOME", "/home/a"}}, "", "/home/a/.local/share/vexlomir"},
        {{{"XDG_DATA_HOME", "rel/dir"}, {"HOME", "/home/a"}}, "", "/home/a/.local/share/vexlomir"},
        {{{"HOME", ""}}, "/from/passwd", "/from/passwd/.local/share/vexlomir"},
        {{}, "", ""},
    };
    for (const Row& r : rows) {
        Env env{r.vars};
        EXPECT_EQ(desktop::dataFolderFromEnv(env.lookup(), r.accountHome), r.folder);
    }
}

// Device locales are tried in order and the first that names a language wins: in {"C", "fil",
// "it"} C is passed over and "fil" is taken before "it" is reached.
TEST(DesktopEnvironment, LocalesComeBeforeTheEnvironmentAndLangBeforeBoth) {
    struct Row {
        std::vector<std::string> locales;
        std::vector<std::string> args;
        std::string language;
    };
    const Row rows[] = {
        {{"ja", "en"}, {}, "ja"},
        // Entries that name no language are passed over.
        {{"C", "fil", "it"}, {}, "fil"},
        {{"1x", "pt_BR"}, {}, "pt"},
        // Nothing from the device: the environment (LANG=de_DE) as before.
        {{}, {}, "de"},
        {{"POSIX"}, {}, "de"},
        {{"ja"}, {"--lang", "ko"}, "ko"},
    };
    // LANG is set for each row, so "de" appears only where neither the locales nor --lang decided.
    Env env{{{"HOME", "/home/a"}, {"LANG", "de_DE.UTF-8"}}};
    for (const Row& r : rows) {
        desktop::Defaults d{"/pack", ""};
        d.locales = r.locales;
        // A fresh Options for each row keeps one row's language from passing for the next row's.
        desktop::Options o;
        std::string err;
        ASSERT_TRUE(desktop::parseOptions(r.args, env.lookup(), d, o, err)) << err;
        EXPECT_EQ(o.language, r.language) << testing::PrintToString(r.locales);
    }
}

TEST(DesktopEnvironment, StoreStaysWhereAPlayersProgressIs) {
    struct Row {
        std::string app, older;
        std::vector<std::string> stores;  // folders that hold a store
        std::string chosen;
    };
    // The app folder is given as "/app/" and chosen as "/app". The row where both folders hold a
    // store relies on `holds` being asked about "/app" without the slash, because the lists hold
    // it that way.
    const Row rows[] = {
        {"/app/", "/old", {}, "/app"},
        {"/app/", "/old", {"/app"}, "/app"},
        // Progress kept only in the older folder is kept using, not left behind.
        {"/app/", "/old", {"/old"}, "/old"},
        // Both hold one: the app folder is the newer home.
        {"/app/", "/old", {"/app", "/old"}, "/app"},
        {"/same/", "/same", {"/same"}, "/same"},
        // No app folder, or one that moves with the working directory: the older rule.
        {"", "/old", {}, "/old"},
        {"rel/vexlomir/", "/old", {}, "/old"},
        {"/app/", "", {}, "/app"},
        {"", "", {}, ""},
    };
    for (const Row& r : rows) {
        // Takes the place of a look at the disk: a folder holds a store when the row lists it.
        auto holds = [&](const std::string& f) {
            return std::find(r.stores.begin(), r.stores.end(), f) != r.stores.end();
        };
        EXPECT_EQ(desktop::chooseDataFolder(r.app, r.older, holds), r.chosen) << r.app << " " << r.older;
    }
    // Through the flags: the app folder is asked for only without --data.
    int asked = 0;
    desktop::Defaults d{"/pack", ""};
    // Counts its calls, so the test can tell "not asked" from "asked and ignored".
    d.appFolder = [&] {
        ++asked;
        return std::string("/app/");
    };
    desktop::Options o;
    std::string err;
    ASSERT_TRUE(desktop::parseOptions({"--data", "/given"}, Env{{{"HOME", "/home/a"}}}.lookup(), d, o, err));
    EXPECT_EQ(o.dataFolder, "/given");
    EXPECT_EQ(asked, 0);
    // The same Options is parsed into again, so "/given" from the first call must be replaced. The
    // callback's "/app/" comes out without its slash, as in the table above.
    ASSERT_TRUE(desktop::parseOptions({"--quiet"}, Env{{{"HOME", "/home/a"}}}.lookup(), d, o, err));
    EXPECT_EQ(o.dataFolder, "/app");
    EXPECT_TRUE(o.quiet);
    EXPECT_EQ(asked, 1);
}

TEST(DesktopFlags, ParsedWithDefaults) {
    Env env{{{"HOME", "/home/a"}, {"LANG", "de_DE.UTF-8"}}};
    desktop::Defaults defaults{"/pack", ""};
    desktop::Options o;
    std::string err;
    ASSERT_TRUE(desktop::parseOptions({}, env.lookup(), defaults, o, err)) << err;
    // assetFolders holds only what the command line named; the built-in pack joins in
    // assetSearchOrder(), after those folders.
    EXPECT_EQ(o.assetFolders, std::vector<std::string>{});
    EXPECT_EQ(o.assetSearchOrder(), std::vector<std::string>{"/pack"});
    EXPECT_EQ(o.frameWidth, 1024);
    EXPECT_EQ(o.frameHeight, 768);
    EXPECT_EQ(o.dataFolder, "/home/a/.local/share/vexlomir");
    EXPECT_EQ(o.language, "de");
    EXPECT_EQ(o.shotsFolder, ".");
    EXPECT_FALSE(o.headless);
    EXPECT_FALSE(o.stats || o.uncapped);

    // Options parsed earlier are in `o` already, so this also checks that given flags override
    // them. A repeated --assets adds to the list in the order given.
    ASSERT_TRUE(desktop::parseOptions(
        {"--assets", "a", "--assets", "b", "--frame", "1136x640", "--data", "d", "--lang", "fr_CA", "--seed",
         "18446744073709551615", "--headless", "--script", "s", "--shots", "out", "--fullscreen", "--stats",
         "--uncapped"},
        env.lookup(), defaults, o, err))
        << err;
    EXPECT_EQ(o.assetFolders, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(o.assetSearchOrder(), (std::vector<std::string>{"a", "b", "/pack"})) << "before the built-in pack";
    EXPECT_EQ(o.frameWidth, 1136);
    EXPECT_EQ(o.frameHeight, 640);
    EXPECT_EQ(o.dataFolder, "d");
    // --lang is cut down to its leading code, just as the environment values are.
    EXPECT_EQ(o.language, "fr");
    // The largest unsigned 64-bit value, 2^64 - 1, so the seed cannot be read through a signed or
    // floating type.
    EXPECT_EQ(o.seed, 18446744073709551615ull);
    EXPECT_TRUE(o.seedGiven && o.headless && o.fullscreen && o.stats && o.uncapped);
    EXPECT_EQ(o.script, "s");
    EXPECT_EQ(o.shotsFolder, "out");
    // The folders "a" and "b" of the call before must be gone, and --assets-only keeps "/pack" out
    // of the search.
    ASSERT_TRUE(desktop::parseOptions({"--assets", "p.zip", "--assets-only"}, env.lookup(), defaults, o, err)) << err;
    EXPECT_EQ(o.assetSearchOrder(), std::vector<std::string>{"p.zip"});
}

TEST(DesktopFlags, BadCommandLinesAreRefused) {
    Env env{{{"HOME", "/home/a"}}};
    // Several rows sit just past what DesktopFlags.ParsedWithDefaults accepts:
    // 18446744073709551616 is one above the largest seed, and --assets-only is refused when no
    // --assets comes with it.
    const std::vector<std::vector<std::string>> rows = {
        {"--frame", "1024"},
        {"--frame", "0x768"},
        {"--frame", "1024x768x2"},
        {"--frame", "-5x10"},
        {"--frame", "99999x10"},
        {"--frame"},
        {"--seed", "-1"},
        {"--seed", "18446744073709551616"},
        {"--seed", "12a"},
        {"--lang", "english"},
        {"--lang", ""},
        {"--assets"},
        {"--assets-only"},  // nothing left to search
        {"--data", ""},
        {"--headless"},  // a headless run has nothing to do without a script
        {"--bogus"},
    };
    for (const auto& args : rows) {
        desktop::Options o;
        std::string err;
        EXPECT_FALSE(desktop::parseOptions(args, env.lookup(), {"/pack", ""}, o, err)) << args[0];
        // The caller must have something to print, but the wording is left open.
        EXPECT_FALSE(err.empty());
    }
    // Without --data and with no home anywhere there is nowhere to keep the settings.
    desktop::Options o;
    std::string err;
    // No HOME and no account home leave the data folder empty, which is an error; naming one with
    // --data removes the need for a home.
    EXPECT_FALSE(desktop::parseOptions({}, Env{}.lookup(), {"/pack", ""}, o, err));
    EXPECT_TRUE(desktop::parseOptions({"--data", "/tmp/x"}, Env{}.lookup(), {"/pack", ""}, o, err)) << err;
}

TEST(DesktopFlags, AssetFoldersMustBeUsable) {
    char tmpl[] = "/tmp/vx-assets-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    const std::string dir = tmpl;
    std::filesystem::create_directories(dir + "/pack");
    // Both files are empty, so the zip can pass only on its name and on being a file.
    std::fclose(std::fopen((dir + "/file.png").c_str(), "wb"));
    std::fclose(std::fopen((dir + "/pack.zip").c_str(), "wb"));
    struct Row {
        std::vector<std::string> folders;
        std::string says;  // empty: usable
    };
    // With several folders the error names the one at fault: "/pack" is fine and "/none" is
    // reported. A path that runs through a file, "/file.png/x", counts as unreadable rather than
    // missing, and /dev/null exists but is neither a folder nor a regular file.
    const Row rows[] = {
        {{dir + "/pack"}, ""},
        {{dir + "/pack", dir + "/pack.zip"}, ""},  // a pack's contents are its reader's business
        {{}, ""},
        {{dir + "/pack", dir + "/none"}, "the asset folder " + dir + "/none does not exist"},
        {{dir + "/file.png"}, "the asset folder " + dir + "/file.png is a file, not a folder or a .zip pack"},
        {{dir + "/file.png/x"}, "the asset folder " + dir + "/file.png/x cannot be read: "},
        {{"/dev/null"}, "the asset folder /dev/null is not a folder"},
    };
    for (const Row& r : rows) {
        std::string problem = desktop::assetFolderProblem(r.folders);
        // Each string starts with the empty one, so the usable rows need an exact comparison
        // instead of the prefix test.
        if (r.says.empty()) {
            EXPECT_EQ(problem, "");
        } else {
            EXPECT_EQ(problem.rfind(r.says, 0), 0u) << problem;
        }
    }
    // Permissions do not hold back the superuser.
    if (geteuid() != 0) {
        std::filesystem::create_directories(dir + "/locked");
        std::filesystem::permissions(dir + "/locked", std::filesystem::perms::none);
        EXPECT_EQ(desktop::assetFolderProblem({dir + "/locked"}).rfind("the asset folder " + dir + "/locked cannot be read: ", 0), 0u);
        // The rights are given back because remove_all() has to open the folder to clear it.
        std::filesystem::permissions(dir + "/locked", std::filesystem::perms::owner_all);
    }
    std::filesystem::remove_all(dir);
}

}  // namespace
