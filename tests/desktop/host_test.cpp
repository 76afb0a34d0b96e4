// The desktop host: which calls ask a grown-up first, what opens once one answered, the texts in
// the device's language, and the log file of --quiet.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>

#include "desktop/Host.h"
#include "engine/headless/Headless.h"
#include "host/HostMethods.h"

namespace {

// Answers each message box as told: "no"/"yes" for the exit question, "right", "wrong" or
// "cancel" for the grown-up question (reading the factors from its text and the numbers from its
// buttons, as a person would), "ok" for a notice, "closed" for a box closed unanswered.
class ScriptedDialogs : public desktop::Dialogs {
public:
    // One entry is used up per dialog, front to back, so the order here is the order in which the
    // boxes must come.
    std::vector<std::string> answers;
    // What the host did, in call order. messages also keeps a box that found no answer waiting, so
    // an unexpected dialog still shows up there.
    std::vector<std::string> messages, pages, copied;

    // Returns the index of the pressed button, or -1 for a box closed without one. The words for
    // fixed buttons are handled first; what is left must be "right" or "wrong", which need a sum
    // in the message.
    int ask(const std::string& title, const std::string& message, const std::vector<std::string>& buttons,
            int escape) override {
        messages.push_back(message);
        EXPECT_LE(buttons.size(), 8u) << "more buttons than a message box can show";
        if (answers.empty()) return -1;
        std::string a = answers.front();
        answers.erase(answers.begin());
        // Fixed positions: the exit question has to list its "no" button first and "yes" second,
        // or these answers press the wrong one.
        if (a == "no") return 0;
        if (a == "yes") return 1;
        if (a == "ok") return 0;
        if (a == "cancel") return escape;
        if (a == "closed") return -1;
        std::smatch m;
        // The two escaped bytes are the multiplication sign in UTF-8. A message with "7 × 8" gives
        // the groups 7 and 8, so the button wanted is "56".
        if (!std::regex_search(message, m, std::regex("(\\d) \xC3\x97 (\\d)"))) {
            ADD_FAILURE() << "no question in " << message;
            return -1;
        }
        std::string want = std::to_string(std::stoi(m[1]) * std::stoi(m[2]));
        for (size_t i = 0; i < buttons.size(); ++i) {
            // The cancel button's label differs from the product too, so without this skip "wrong"
            // could press cancel and test the wrong path.
            if (static_cast<int>(i) == escape) continue;
            // Both sides must agree: "right" takes the button equal to the product, "wrong" the
            // first one that differs. With 56 wanted and buttons 12, 56, "wrong" returns 0 and
            // "right" returns 1.
            if ((a == "right") == (buttons[i] == want)) return static_cast<int>(i);
        }
        ADD_FAILURE() << "no button for " << a << " (" << want << ")";
        return -1;
    }
    bool openPage(const std::string& url) override {
        pages.push_back(url);
        return true;
    }
    bool copyText(const std::string& text) override {
        copied.push_back(text);
        return true;
    }
};

// What a host talks to in a test. The tests declare it before the host, which holds a pointer to
// the dialogs, so it outlives the host.
struct HostRun {
    ScriptedDialogs dialogs;
    eng::headless::RecordingLog log;
    int quits = 0;
};

// Runs each row on a new host and compares everything that left it: quits, pages and copied text.
// Nothing may happen unless the whole chain of answers was given.
TEST(DesktopHost, WaysOutWaitForAGrownUp) {
    const std::string store = desktop::kStorePage, more = desktop::kMoreGamesPage;
    struct Row {
        const char* method;
        std::vector<std::string> answers;
        int quits;
        std::vector<std::string> pages, copied;
    };
    // A grown-up round needs two right answers, so leaving takes three boxes in all: "yes" and
    // both sums. Sharing also shows three, the last being a notice after the copy, which is why
    // its row ends in "ok".
    const Row rows[] = {
        {"extiDialog", {"no"}, 0, {}, {}},
        {"extiDialog", {"closed"}, 0, {}, {}},
        {"extiDialog", {"yes", "right", "right"}, 1, {}, {}},
        {"extiDialog", {"yes", "right", "wrong"}, 0, {}, {}},
        {"extiDialog", {"yes", "wrong"}, 0, {}, {}},
        {"extiDialog", {"yes", "cancel"}, 0, {}, {}},
        {"extiDialog", {"yes", "right", "cancel"}, 0, {}, {}},
        {"extiDialog", {"yes", "right", "closed"}, 0, {}, {}},
        {"rateUs", {"right", "right"}, 0, {store}, {}},
        {"rateUs", {"wrong"}, 0, {}, {}},
        {"rateUs", {"closed"}, 0, {}, {}},
        {"moreGames", {"right", "right"}, 0, {more}, {}},
        {"moreGames", {"right", "wrong"}, 0, {}, {}},
        {"shareApp", {"right", "right", "ok"}, 0, {}, {store}},
        {"shareApp", {"cancel"}, 0, {}, {}},
        // The advert hooks ask nothing and open nothing.
        {"showFullAd", {}, 0, {}, {}},
        {"showChartboost_FULLAD", {}, 0, {}, {}},
        {"displayVideoAds", {}, 0, {}, {}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(r.method) + " " + testing::PrintToString(r.answers));
        // New for each row along with the host, so wrong answers in one row cannot add up and
        // close the gate in a later one.
        HostRun run;
        run.dialogs.answers = r.answers;
        eng::setLogSink(&run.log);
        desktop::DesktopHost host(
            &run.dialogs, [&] { ++run.quits; }, "en", 7);
        // True even where the grown-up question fails: the result says that the method is known,
        // not that it did anything.
        EXPECT_TRUE(host.callStatic(host::kActivityClass, r.method, "()V"));
        // The sink is a plain pointer to a log that dies at the end of this pass, so it is taken
        // back first.
        eng::setLogSink(nullptr);
        EXPECT_EQ(run.quits, r.quits);
        EXPECT_EQ(run.dialogs.pages, r.pages);
        EXPECT_EQ(run.dialogs.copied, r.copied);
        EXPECT_TRUE(run.dialogs.answers.empty()) << "a dialog that should have come did not";
        EXPECT_TRUE(run.log.contains(std::string("host: ") + r.method));
    }
}

// With null dialogs there is nobody to ask, and the host must then leave the program running
// rather than treat the missing answer as consent.
TEST(DesktopHost, WithoutAWindowCallsAreOnlyLogged) {
    eng::headless::RecordingLog log;
    eng::setLogSink(&log);
    int quits = 0;
    desktop::DesktopHost host(
        nullptr, [&] { ++quits; }, "en", 1);
    for (const char* m : host::kHostMethods)
        EXPECT_TRUE(host.callStatic(host::kActivityClass, m, "()V")) << m;
    // An unknown name is turned down and must leave no "host: " line, or the count below would be
    // one too high.
    EXPECT_FALSE(host.callStatic(host::kActivityClass, "launchRockets", "()V"));
    eng::setLogSink(nullptr);
    EXPECT_EQ(quits, 0);
    EXPECT_EQ(log.withPrefix("host: ").size(), std::size(host::kHostMethods));
}

TEST(DesktopHost, EachAttemptGetsAFreshQuestion) {
    // A child pressing the same buttons again does not get a second go at the same sum.
    HostRun run;
    run.dialogs.answers = {"wrong", "cancel", "right", "right"};
    desktop::DesktopHost host(
        &run.dialogs, [] {}, "en", 3);
    eng::setLogSink(&run.log);
    // The first two rounds end at their first question, by "wrong" and by "cancel"; the third
    // takes two. That makes four messages, and index 3 is the second question of the last round.
    for (int i = 0; i < 3; ++i) host.callStatic(host::kActivityClass, "rateUs", "()V");
    eng::setLogSink(nullptr);
    ASSERT_EQ(run.dialogs.messages.size(), 4u);
    EXPECT_EQ(run.dialogs.messages[3].rfind("And what is ", 0), 0u) << "a round has two questions";
    EXPECT_EQ(run.dialogs.pages.size(), 1u);
    EXPECT_EQ(run.log.count("host: the grown-up question was not answered"), 2u);
    EXPECT_EQ(run.log.count("host: the grown-up question was answered"), 1u);

    // Every question has a two-digit answer among seven different numbers, and they vary.
    desktop::GrownUpGate gate(11, [] { return uint64_t{0}; });
    // Distinct answers over 500 questions. At least 16 must turn up, so a generator stuck on a few
    // sums fails.
    std::set<int> seen;
    for (int i = 0; i < 500; ++i) {
        EXPECT_GE(gate.answer(), 10);
        EXPECT_LE(gate.answer(), 99);
        const std::vector<int>& c = gate.choices();
        ASSERT_EQ(c.size(), size_t{desktop::GrownUpGate::kChoices});
        // adjacent_find compares neighbours only, so it proves that all the numbers differ just
        // because the list is sorted.
        EXPECT_TRUE(std::is_sorted(c.begin(), c.end()) && std::adjacent_find(c.begin(), c.end()) == c.end());
        EXPECT_NE(std::find(c.begin(), c.end(), gate.answer()), c.end());
        seen.insert(gate.answer());
        gate.next();
    }
    EXPECT_GT(seen.size(), 15u);
}

// Drives the gate through closing and reopening on a hand-set clock, checking the last millisecond
// it is closed and the first it is open.
TEST(DesktopHost, ThreeWrongAnswersCloseTheGateForAMinute) {
    uint64_t now = 5000;
    HostRun run;
    // The clock reads now by reference, so adding to the variable moves the host's time without
    // waiting.
    desktop::DesktopHost host(
        &run.dialogs, [] {}, "en", 9, [&] { return now; });
    eng::setLogSink(&run.log);
    // Each call replaces the answers and forgets the earlier messages, while pages and log lines
    // pile up; the checks on those cover all the calls so far.
    auto rate = [&](std::vector<std::string> answers) {
        run.dialogs.answers = std::move(answers);
        run.dialogs.messages.clear();
        host.callStatic(host::kActivityClass, "rateUs", "()V");
    };
    for (int i = 0; i < desktop::GrownUpGate::kTries; ++i) rate({"wrong"});
    // Closed: one box says so, and the right answer is not even asked for.
    rate({"ok"});
    EXPECT_EQ(run.dialogs.messages, std::vector<std::string>{desktop::hostTexts("en").tryLater});
    // The gate closed at 5000, so this is the last closed millisecond. The try made at 5000 must
    // not have restarted the wait, or one more millisecond would not open it.
    now += desktop::GrownUpGate::kClosedMillis - 1;
    rate({"ok"});
    EXPECT_TRUE(run.dialogs.pages.empty());
    now += 1;
    rate({"right", "right"});
    eng::setLogSink(nullptr);
    EXPECT_EQ(run.dialogs.pages, std::vector<std::string>{desktop::kStorePage});
    EXPECT_EQ(run.log.count("host: the grown-up question is closed for a while"), 2u);
}

TEST(DesktopHost, AsksInTheDeviceLanguage) {
    for (const char* lang : {"en", "ar", "zh", "fr", "de", "ja", "ko", "ru", "es", "it", "pt"}) {
        const desktop::HostTexts& t = desktop::hostTexts(lang);
        // Guards against the fallback: a language missing from the table would come back as
        // English and pass the text checks below.
        EXPECT_STREQ(t.language, lang);
        // The factors go in at these marks; a translation that lost one would ask a sum nobody can
        // solve.
        for (const char* q : {t.question, t.questionAgain}) {
            EXPECT_NE(std::string(q).find("{a}"), std::string::npos) << lang;
            EXPECT_NE(std::string(q).find("{b}"), std::string::npos) << lang;
        }
        for (const char* text :
             {t.leaveQuestion, t.yes, t.no, t.gateTitle, t.cancel, t.linkCopied, t.tryLater})
            EXPECT_GT(std::string(text).size(), 0u) << lang;
    }
    EXPECT_STREQ(desktop::hostTexts("sv").language, "en");

    HostRun run;
    run.dialogs.answers = {"yes", "right", "right"};
    desktop::DesktopHost host(
        &run.dialogs, [&] { ++run.quits; }, "de", 5);
    eng::setLogSink(&run.log);
    host.callStatic(host::kActivityClass, "extiDialog", "()V");
    eng::setLogSink(nullptr);
    ASSERT_EQ(run.dialogs.messages.size(), 3u);
    EXPECT_EQ(run.dialogs.messages[0], "Spiel beenden?");
    EXPECT_NE(run.dialogs.messages[1].find("Wie viel ist "), std::string::npos);
    EXPECT_EQ(run.quits, 1);
}

TEST(DesktopLog, FileLogAppendsAndMovesAnOversizedFileAside) {
    // mkdtemp writes the real name over the X's, so this has to be a writable array and not a
    // pointer to a literal.
    char tmpl[] = "/tmp/vx-log-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    std::string dir = tmpl, path = dir + "/vexlomir.log";
    auto text = [](const std::string& p) {
        std::ifstream in(p);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    };
    {
        // Each block stands for one run of the program: the log is destroyed at its end, and the
        // next open finds the file as it was left.
        desktop::FileLog log;
        ASSERT_TRUE(log.open(path, 64));
        log.write("first run");
    }
    {
        desktop::FileLog log;
        ASSERT_TRUE(log.open(path, 64));
        log.write("second run");
        // Written through at once, before the file is closed.
        EXPECT_EQ(text(path), "first run\nsecond run\n");
        // The file grows from 21 bytes to 122, past the limit of 64, yet the line stays in it: the
        // size counts at open, not at each write.
        log.write(std::string(100, 'x'));
    }
    {
        desktop::FileLog log;
        // Finds 122 bytes against a limit of 64, so the old file is renamed with ".old" and this
        // run starts an empty one.
        ASSERT_TRUE(log.open(path, 64));
        log.write("third run");
    }
    EXPECT_EQ(text(path), "third run\n");
    EXPECT_EQ(text(path + ".old"), "first run\nsecond run\n" + std::string(100, 'x') + "\n");
    // A log that could not be opened must still take lines and drop them, so a caller can go on
    // writing after the failure.
    desktop::FileLog nowhere;
    EXPECT_FALSE(nowhere.open(dir + "/missing/folder/vexlomir.log"));
    nowhere.write("dropped");
    std::filesystem::remove_all(dir);
}

}  // namespace
