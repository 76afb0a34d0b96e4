// The story: the typewriter on a bare headless engine, and the story screen through the harness.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/headless/Headless.h"
#include "harness/GameHarness.h"
#include "screens/Description_Screen.h"
#include "screens/Subtitles.h"

using test::GameHarness;

namespace {

// A bare engine whose frames drive the typewriter through the scheduler, and a record of its events.
class SubtitlesTest : public ::testing::Test {
protected:
    // The engine needs the folder, and the typewriter needs the engine's scheduler, so they are
    // built in this order. Both call-backs write into the events list, which makes the order of
    // word and end events visible.
    SubtitlesTest() {
        eng::headless::HeadlessEngine::Options o;
        o.settingsFolder = dir.path();
        engine = std::make_unique<eng::headless::HeadlessEngine>(o);
        typer = std::make_unique<Subtitles>();
        typer->setWordAppearEvent([this](const std::string& name, const std::string& text, void* data) {
            events.push_back("word " + name + ":" + text);
            lastUserData = data;
        });
        typer->setDialogueEndEvent([this](int index, const DialogueData& line) {
            events.push_back("end " + std::to_string(index) + ":" + line.content);
        });
    }
    ~SubtitlesTest() override {
        // The typewriter goes first, because it leaves the scheduler when destroyed and so needs a
        // living engine. Doing it here also means that the list its call-backs write to still
        // exists.
        typer.reset();
        engine.reset();
    }
    void lines(std::vector<DialogueData> list) {
        typer->setDialogueList(list);
        // Setting a list keeps the running state as it was, so typing is switched on here.
        typer->setRunning(true);
    }
    // One frame of `dt` seconds.
    void frame(float dt) { engine->runFrames(1, dt); }
    // Frames of a whole second each until the line stops changing; the events they raised.
    std::vector<std::string> typeAll() {
        // A whole second is longer than the typing interval of 0.1 s, so each frame types one
        // character until the line is done. The 200 frames thus suffice for lines of up to 200
        // characters.
        events.clear();
        for (int i = 0; i < 200; ++i) frame(1.0f);
        return events;
    }

    test::TempDir dir;
    std::unique_ptr<eng::headless::HeadlessEngine> engine;
    std::unique_ptr<Subtitles> typer;
    std::vector<std::string> events;
    void* lastUserData = nullptr;
};

// Two frames of 0.05 s make up one interval. The last character raises its word event and then the
// end event in the same frame.
TEST_F(SubtitlesTest, TypesOneCharacterPerIntervalThenEndsTheLineOnce) {
    int tag = 7;
    lines({{"Oma", "Hi", &tag}});
    frame(0.05f);
    EXPECT_TRUE(events.empty());
    frame(0.05f);
    EXPECT_EQ(events, (std::vector<std::string>{"word Oma:H"}));
    // The pointer from the line is handed through unchanged.
    EXPECT_EQ(lastUserData, &tag);
    EXPECT_FLOAT_EQ(typer->getElapsed(), 0);
    frame(0.05f);
    EXPECT_EQ(events.size(), 1u);
    frame(0.05f);
    EXPECT_EQ(events, (std::vector<std::string>{"word Oma:H", "word Oma:Hi", "end 0:Hi"}));
    // Another 1.5 s, or fifteen intervals, with nothing left to type.
    for (int i = 0; i < 30; ++i) frame(0.05f);
    EXPECT_EQ(events.size(), 3u) << "a complete line raises nothing more";
}

TEST_F(SubtitlesTest, AtMostOneCharacterPerFrameAndTheClockRestartsFromZero) {
    lines({{"", "abc"}});
    // 5 s hold fifty intervals and still yield one character; the surplus is thrown away.
    frame(5.0f);
    EXPECT_EQ(events, (std::vector<std::string>{"word :a"}));
    EXPECT_FLOAT_EQ(typer->getElapsed(), 0) << "reset, not reduced by the interval";
    frame(0.09f);
    EXPECT_EQ(events.size(), 1u);
    EXPECT_FLOAT_EQ(typer->getElapsed(), 0.09f);
    // 0.09 + 0.01 s completes the interval for "b", and the long frame after it types "c" and ends
    // the line.
    frame(0.01f);
    frame(5.0f);
    EXPECT_EQ(events, (std::vector<std::string>{"word :a", "word :ab", "word :abc", "end 0:abc"}));
}

TEST_F(SubtitlesTest, AtSixtyFramesASecondACharacterEverySixOrSevenFrames) {
    lines({{"", "abcdefghij"}});
    std::vector<int> at;
    // Ten characters at no more than seven frames need 70 frames, so 80 are enough.
    for (int f = 1; f <= 80; ++f) {
        size_t before = events.size();
        frame(1.0f / 60);
        if (events.size() > before) at.push_back(f);
    }
    ASSERT_GE(at.size(), 10u);
    // Six frames of 1/60 s come to 0.1 s, but rounding can leave the sum a hair short, and then a
    // seventh is needed.
    for (size_t i = 1; i < at.size() && i < 10; ++i) {
        EXPECT_GE(at[i] - at[i - 1], 6);
        EXPECT_LE(at[i] - at[i - 1], 7);
    }
}

// A step advances by a whole character of one to four bytes, so the text handed on is never cut in
// the middle of one.
TEST_F(SubtitlesTest, MultiByteCharactersAreTypedWholeOnePerStep) {
    const struct {
        const char* text;
        std::vector<std::string> steps;
    } cases[] = {
        {"Жя", {"Ж", "Жя"}},
        {"☀€", {"☀", "☀€"}},
        {"🌙😀", {"🌙", "🌙😀"}},
        {"aé☀🌙", {"a", "aé", "aé☀", "aé☀🌙"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        lines({{"", c.text}});
        std::vector<std::string> expected;
        // Each step reports the text so far and not just the new character.
        for (const auto& s : c.steps) expected.push_back("word :" + s);
        expected.push_back(std::string("end 0:") + c.text);
        EXPECT_EQ(typeAll(), expected);
    }
}

// An empty line raises no end event either, so code that waits for one to move on would wait for
// ever.
TEST_F(SubtitlesTest, EmptyLineOrEmptyListRaisesNothing) {
    lines({{"Oma", ""}});
    EXPECT_TRUE(typeAll().empty());
    lines({});
    EXPECT_TRUE(typeAll().empty());
    EXPECT_TRUE(typer->getBuffer().empty());
}

TEST_F(SubtitlesTest, WhilePausedFramesNeitherTypeNorCountTime) {
    lines({{"", "ab"}});
    typer->setRunning(false);
    for (int i = 0; i < 10; ++i) frame(1.0f);
    EXPECT_TRUE(events.empty());
    EXPECT_FLOAT_EQ(typer->getElapsed(), 0);

    typer->setRunning(true);
    // Half an interval is gathered, then kept through a paused second. The 0.05 s after resuming
    // completes it.
    frame(0.05f);
    typer->setRunning(false);
    frame(1.0f);
    EXPECT_FLOAT_EQ(typer->getElapsed(), 0.05f);
    typer->setRunning(true);
    frame(0.05f);
    EXPECT_EQ(events, (std::vector<std::string>{"word :a"})) << "progress kept across the pause";
}

TEST_F(SubtitlesTest, MovingBetweenLinesRestartsThemAndRefusesImpossibleMoves) {
    lines({{"A", "one"}, {"B", "two!"}, {"C", "3"}});
    frame(1.0f);
    EXPECT_FALSE(typer->jumpToDialogue(-1));
    // Index 3 equals the size of the list and is one past the last line.
    EXPECT_FALSE(typer->jumpToDialogue(3));
    EXPECT_EQ(typer->getCurrentIndex(), 0);
    EXPECT_EQ(typer->getTypedLength(), 1u) << "a refused move changes nothing";

    EXPECT_TRUE(typer->nextDialogue());
    EXPECT_EQ(typer->getCurrentIndex(), 1);
    EXPECT_EQ(typer->getTypedLength(), 0u);
    // Four characters and a closing zero byte.
    EXPECT_EQ(typer->getBuffer().size(), 5u);
    EXPECT_EQ(typeAll().back(), "end 1:two!");

    EXPECT_TRUE(typer->jumpToDialogue(2));
    EXPECT_EQ(typeAll(), (std::vector<std::string>{"word C:3", "end 2:3"}));
    EXPECT_FALSE(typer->nextDialogue()) << "the last line has no next";
    EXPECT_EQ(typer->getCurrentIndex(), 2);

    EXPECT_TRUE(typer->jumpToDialogue(0));
    frame(1.0f);
    // Replaces the list in the middle of a line: the index and the typed length go back to zero.
    typer->setDialogueList({{"D", "x"}, {"E", "y"}});
    EXPECT_EQ(typer->getCurrentIndex(), 0);
    EXPECT_EQ(typer->getTypedLength(), 0u);
    EXPECT_TRUE(typer->isRunning()) << "a new list keeps the running state";
    // Only the first line is typed; moving on to the second takes a call.
    EXPECT_EQ(typeAll(), (std::vector<std::string>{"word D:x", "end 0:x"}));

    typer->setDialogueList({});
    EXPECT_FALSE(typer->nextDialogue());
    EXPECT_FALSE(typer->jumpToDialogue(0));
}

TEST_F(SubtitlesTest, ShowWholeDialogueCompletesTheLineEveryTimeItIsCalled) {
    lines({{"Oma", "Gut 🌙"}});
    frame(1.0f);
    // Drops the event for the "G" typed by the frame above.
    events.clear();
    typer->showWholeDialogue();
    EXPECT_EQ(events, (std::vector<std::string>{"word Oma:Gut 🌙", "end 0:Gut 🌙"}));
    // Here the count includes the closing zero: four bytes for "Gut " and four for the moon make
    // 8, plus 1. A line typed out frame by frame ends at its plain byte count.
    EXPECT_EQ(typer->getTypedLength(), std::strlen("Gut 🌙") + 1);
    EXPECT_TRUE(typeAll().empty()) << "nothing is left to type";
    typer->showWholeDialogue();
    EXPECT_EQ(events.size(), 2u) << "a complete line raises both call-backs again";
}

TEST_F(SubtitlesTest, ShowWholeDialogueOnNoLinesAssertsAndDoesNothing) {
    typer->showWholeDialogue();
    EXPECT_TRUE(events.empty());
    // The failed assertion is written to the log and the program goes on. The text is matched up
    // to where the location begins.
    auto lines = engine->log().withPrefix("Assert failed: Subtitles::m_dialogueList::size() must >0 (in ");
    EXPECT_EQ(lines.size(), 1u);
}

TEST_F(SubtitlesTest, LivesOnTheSchedulerOnlyWhileItExists) {
    size_t before = engine->director().scheduler().size();
    auto other = std::make_unique<Subtitles>();
    // A frame of zero length runs the scheduler without adding typing time.
    frame(0.0f);
    EXPECT_EQ(engine->director().scheduler().size(), before + 1);
    other.reset();
    EXPECT_EQ(engine->director().scheduler().size(), before);
    lines({{"", "a"}});
    frame(1.0f);
    EXPECT_EQ(events.size(), 2u) << "destroying one typewriter leaves the other running";
}

// The call-back replaces the list while the last character of "ab" is being reported. The old line
// is complete by then, yet no end event may follow for it, and the new one types from its
// beginning.
TEST_F(SubtitlesTest, ACallBackThatChangesTheLineGetsNoStaleEndEvent) {
    typer->setWordAppearEvent([this](const std::string&, const std::string& text, void*) {
        events.push_back("word " + text);
        // The new line never produces "ab", so the list is swapped once and not again and again.
        if (text == "ab") typer->setDialogueList({{"", "z"}});
    });
    lines({{"", "ab"}});
    EXPECT_EQ(typeAll(), (std::vector<std::string>{"word a", "word ab", "word z", "end 0:z"}));
}

TEST(SubtitlesCopy, CopiesOneCharacterAndCountsSkippedContinuationBytes) {
    // clang-format off
    const struct {
        std::string data;
        int consumed;
        std::string copied;
    } cases[] = {
        {"A", 1, "A"},
        {std::string(1, '\0'), 1, std::string(1, '\0')},  // the zero byte is a character too
        {"éx", 2, "é"},
        {"☀x", 3, "☀"},
        {"🌙x", 4, "🌙"},
        {"\200\277A", 3, "A"},  // stray continuation bytes are skipped, not copied
        {"\200é", 3, "é"},
        {"\xFF\x01\x02\x03", 4, "\xFF\x01\x02\x03"},  // 0xF0 and up count as four
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.data));
        // This form of the copy is given no length, so the zeros provide bytes it may look at
        // beyond a short character.
        std::string in = c.data + std::string(8, '\0');
        char out[16];
        // The filler makes a byte written too far stand out, since none of the cases contains "#".
        std::memset(out, '#', sizeof out);
        EXPECT_EQ(Subtitles::copyUtf8Word(out, in.data()), c.consumed);
        EXPECT_EQ(std::string(out, c.copied.size()), c.copied);
        EXPECT_EQ(out[c.copied.size()], '#') << "nothing past the character is written";
    }
}

// With a length given, a character that claims more bytes than are left is cut at the end. The
// places of skipped bytes are filled with zeros, so as many bytes are written as consumed.
TEST(SubtitlesCopy, TheBoundedCopyStopsAtTheEndOfTheData) {
    const struct {
        std::string data;
        int consumed;
        std::string written;
    } cases[] = {
        {"é", 2, "é"},        // fits: the same as the plain copy
        {"\xF0", 1, "\xF0"},  // a four-byte lead on the last byte
        {"\xF0\x9F", 2, "\xF0\x9F"},
        {"\xE2\x98", 2, "\xE2\x98"},
        {"\x80\x80", 2, std::string(2, '\0')},  // only stray bytes left
        {"\200A", 2, std::string("A") + '\0'},  // the skipped place zeroed after the character
        {"", 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.data));
        char out[16];
        std::memset(out, '#', sizeof out);
        EXPECT_EQ(Subtitles::copyUtf8Word(out, c.data.data(), c.data.size()), c.consumed);
        EXPECT_EQ(std::string(out, c.written.size()), c.written);
        // For two bytes of data this looks at the third place, and for empty data at the first,
        // which must be untouched.
        EXPECT_EQ(out[c.data.size()], '#') << "nothing past the available bytes is written";
    }
}

TEST_F(SubtitlesTest, MalformedUtf8NeverRunsPastTheLine) {
    // The third case takes two steps but shows "a" twice: the second step uses up both stray bytes
    // and adds nothing to the text.
    const struct {
        std::string content;
        std::vector<std::string> steps;
    } cases[] = {
        {"ab\xF0", {"a", "ab", "ab\xF0"}},
        {"a\xF0\x9F", {"a", "a\xF0\x9F"}},
        {"a\x80\x80", {"a", "a"}},
        {"\200b\200c", {"b", "bc"}},  // stray bytes are left out of the text handed on
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.content));
        lines({{"", c.content}});
        std::vector<std::string> expected;
        for (const auto& s : c.steps) expected.push_back("word :" + s);
        // The end event carries the line as it was given, stray bytes included, unlike the word
        // events.
        expected.push_back("end 0:" + c.content);
        EXPECT_EQ(typeAll(), expected);
        // Skipped bytes count as typed too, which is how the line reaches its end.
        EXPECT_EQ(typer->getTypedLength(), c.content.size());
        EXPECT_EQ(typer->getBuffer().size(), c.content.size() + 1);
        EXPECT_EQ(typer->getBuffer().back(), '\0');
    }
    EXPECT_TRUE(engine->log().withPrefix("Assert failed").empty());
}

// ---- The story screen -------------------------------------------------------------------------

const char* const kFirstLine = "Guten Morgen, kleines Bébé! Zeit für ein warmes Bad ☀";

// A run with the story screen shown directly, on the placeholder pack or with a "text.json" of its
// own (`story`; nullopt: no story file anywhere).
struct StoryFixture {
    // With own false the story argument is not used. With own true, an empty story means that no
    // folder in the search list has a story file.
    explicit StoryFixture(std::optional<std::string> story = {}, bool own = false)
        : game(options(story, own)) {
        game.director().replaceScene(Description_Screen::createScene());
        // The replaced scene becomes the current one with the next frame, so the screen can be
        // fetched after it.
        game.frames(1);
        screen = game.screen<Description_Screen>();
    }
    GameHarness::Options options(const std::optional<std::string>& story, bool own) {
        GameHarness::Options o;
        if (!own) return o;
        if (story) {
            // The stream is a temporary and closes at the end of the statement, so the file is
            // complete before the game starts. Binary mode keeps zero bytes and line ends as
            // given.
            std::ofstream(assets.path() + "/text.json", std::ios::binary) << *story;
            // The own folder stands before the placeholder pack, so its story is the one found
            // while the pictures come from the pack.
            o.assets = {assets.path(), test::placeholderAssets()};
        } else {
            o.assets = {assets.path()};  // the pack has a story file, so it is left out too
        }
        return o;
    }
    // Must stay above the game: options() writes into this folder while the game is being
    // initialised, and members are built in the order they are declared.
    test::TempDir assets;
    GameHarness game;
    Description_Screen* screen = nullptr;
};

TEST(StoryScreen, LaysOutBackgroundLabelsAndAHomeButtonThatSlidesIn) {
    StoryFixture f;
    ASSERT_NE(f.screen, nullptr);
    EXPECT_EQ(f.screen->background->getPictureName(), "LevelScreen_BG_I-Pad-Size.png");
    EXPECT_EQ(f.screen->background->getPosition(), eng::Vec2(512, 384));
    EXPECT_EQ(f.screen->home_menu->getLocalZOrder(), 500);
    for (eng::Label* label : {f.screen->name_label, f.screen->text_label}) {
        EXPECT_EQ(label->getPosition(), eng::Vec2(100, 500));
        EXPECT_FLOAT_EQ(label->getScaleX(), 3);
        EXPECT_EQ(label->getColor().r, 255);
        EXPECT_EQ(label->getColor().g, 0);
        EXPECT_EQ(label->getColor().b, 0);
    }
    // Both labels share one point. The name is anchored at its bottom and so stands above it,
    // while the text is anchored at its top and hangs below.
    EXPECT_EQ(f.screen->name_label->getAnchorPoint(), eng::Vec2(0, 0));
    EXPECT_EQ(f.screen->text_label->getAnchorPoint(), eng::Vec2(0, 1));

    EXPECT_EQ(f.screen->home_menu->getPosition(), eng::Vec2(-136.30328f, 567.69812f));
    f.game.advance(0.95);
    EXPECT_EQ(f.screen->home_menu->getPosition(), eng::Vec2(-136.30328f, 567.69812f)) << "waits a second";
    // 2.05 s after the start: one second of waiting and one of sliding are over.
    f.game.advance(1.1);
    EXPECT_NEAR(f.screen->home_menu->getPositionX(), 75, 1e-3);
    EXPECT_NEAR(f.screen->home_menu->getPositionY(), 700, 1e-3);
}

TEST(StoryScreen, OnASmallerWindowTheButtonTargetScalesButTheLabelsStay) {
    GameHarness::Options o;
    o.frame = {960, 640};  // a 480 x 320 window
    GameHarness game(o);
    game.director().replaceScene(Description_Screen::createScene());
    game.frames(1);
    auto* screen = game.screen<Description_Screen>();
    ASSERT_NE(screen, nullptr);
    // About 0.469 and 0.417. The button's target becomes roughly (35.2, 291.7) and the label scale
    // 3 x 0.443 = 1.33, while the labels keep their place at (100, 500).
    const float sx = 480.0f / 1024, sy = 320.0f / 768;
    EXPECT_FLOAT_EQ(screen->background->getScaleX(), sx);
    EXPECT_FLOAT_EQ(screen->background->getScaleY(), sy);
    EXPECT_EQ(screen->name_label->getPosition(), eng::Vec2(100, 500));
    EXPECT_FLOAT_EQ(screen->name_label->getScaleX(), 3 * (sx + sy) / 2);
    game.advance(2.1);
    EXPECT_NEAR(screen->home_menu->getPositionX(), 75 * sx, 1e-3);
    EXPECT_NEAR(screen->home_menu->getPositionY(), 700 * sy, 1e-3);
}

TEST(StoryScreen, TypesOnlyTheFirstLineOfThePlaceholderStory) {
    StoryFixture f;
    ASSERT_NE(f.screen, nullptr);
    EXPECT_EQ(f.screen->subtitles.getDialogueList().size(), 3u);
    EXPECT_TRUE(f.screen->subtitles.isRunning());
    // Steps by single frames to catch the very first character. The one-second limit ends the loop
    // if none appears.
    while (f.screen->text_label->getString().empty() && f.game.director().time() < 1.0) {
        EXPECT_EQ(f.screen->name_label->getString(), "")
            << "both labels are empty before the first character";
        f.game.frames(1);
    }
    EXPECT_EQ(f.screen->name_label->getString(), "Oma Ingrid");
    EXPECT_EQ(f.screen->text_label->getString(), "G");

    f.game.tap(500, 300);
    f.game.tap(100, 500);
    // The line has 53 characters, which at one per tenth of a second need a little over 5 s.
    f.game.advance(10);
    EXPECT_EQ(f.screen->text_label->getString(), kFirstLine);
    EXPECT_EQ(f.screen->subtitles.getCurrentIndex(), 0) << "taps do not advance the story";
    f.game.advance(5);
    EXPECT_EQ(f.screen->text_label->getString(), kFirstLine);
}

// The label receives the full line once and then shows a growing part of it. An unchanged version
// and size while the string grows are the proof.
TEST(StoryScreen, TheLineIsLaidOutOnceAndRevealedAsItIsTyped) {
    StoryFixture f;
    ASSERT_NE(f.screen, nullptr);
    while (f.screen->text_label->getString().empty() && f.game.director().time() < 1.0) f.game.frames(1);
    const uint32_t version = f.screen->text_label->version();
    const eng::Size laidOut = f.screen->text_label->getContentSize();
    size_t typed = 1;
    for (int frame = 0; frame < 600; ++frame) {
        f.game.frames(1);
        const std::string& shown = f.screen->text_label->getString();
        // Whatever is shown must be a beginning of the line, and the next check makes sure that it
        // does not get shorter.
        EXPECT_EQ(shown, std::string(kFirstLine).substr(0, shown.size()));
        EXPECT_GE(shown.size(), typed);
        typed = shown.size();
    }
    EXPECT_EQ(f.screen->text_label->getString(), kFirstLine);
    EXPECT_EQ(f.screen->text_label->version(), version) << "no new text to render while typing";
    EXPECT_EQ(f.screen->text_label->getContentSize(), laidOut) << "measured as the whole line throughout";
}

TEST(StoryScreen, BackKeyWaitsASecondThenGoesHomeWithoutTransition) {
    StoryFixture f;
    f.game.advance(0.9);
    f.game.back();
    EXPECT_EQ(f.game.screenClass(), "Description_Screen");
    // The log shows that the early key press was dropped. It is not kept for later either, as the
    // count at the end is one.
    EXPECT_FALSE(f.game.log().contains("You pressed back button"));

    f.game.advance(0.2);
    f.game.back();
    EXPECT_EQ(f.game.screenClass(), "Main_Screen");
    EXPECT_FALSE(f.game.director().isInTransition());
    EXPECT_EQ(f.game.log().count("You pressed back button"), 1u);
}

TEST(StoryScreen, HomeButtonTapsAndWipesToTheMainScreen) {
    StoryFixture f;
    // Waits for the button to finish sliding in, since the tap point is worked out from where it
    // stands.
    f.game.advance(2.1);
    eng::Size s = f.screen->home_button->getContentSize();
    // The button lies inside a menu that moves, so its centre has to be converted from its own
    // coordinates to the window's.
    eng::Vec2 p = f.screen->home_button->convertToWorldSpace({s.width / 2, s.height / 2});
    f.game.tap(p.x, p.y);
    EXPECT_EQ(f.game.audio().countEffect("Tap.mp3"), 1u);
    ASSERT_TRUE(f.game.director().isInTransition());
    EXPECT_EQ(f.game.director().currentTransition()->kind(), eng::Transition::Kind::RadialWipe);
    EXPECT_FLOAT_EQ(f.game.director().currentTransition()->duration(), 1.0f);
    f.game.advance(1.1);
    EXPECT_EQ(f.game.screenClass(), "Main_Screen");
}

TEST(StoryScreen, TouchEndLogsItsPosition) {
    StoryFixture f;
    f.game.tap(300, 200.5f);
    EXPECT_TRUE(f.game.log().contains("x= 300.000000  y = 200.500000"));
}

// Runs the screen on one story file after another. A file that cannot be read as an object leaves
// the typewriter stopped with no lines; a readable one starts it, even if no line remains to type.
TEST(StoryReader, LoadsWhatFitsTheFormatAndNeverFails) {
    // Deep enough to exhaust the call stack of a parser that recurses per level.
    const std::string deep = std::string(1000000, '[') + std::string(1000000, ']');
    const struct {
        const char* what;
        std::optional<std::string> file;
        bool loaded;
        std::string name;
        std::vector<std::string> lines;
    } cases[] = {
        {"no story file", std::nullopt, false, "", {}},
        {"empty file", "", false, "", {}},
        {"not JSON", "hello", false, "", {}},
        {"comments are not JSON", R"({"name": "A", /* c */ "say": ["x"]})", false, "", {}},
        {"root is an array", R"(["x", "y"])", false, "", {}},
        {"root is a string", R"("x")", false, "", {}},
        {"zero byte inside the object",
         std::string(R"({"name": "A",)") + '\0' + R"("say": ["x"]})",
         false,
         "",
         {}},
        {"three lines",
         R"({"name": "Bo", "say": ["one", "two", "three"], "extra": 1})",
         true,
         "Bo",
         {"one", "two", "three"}},
        {"text ends at a zero byte",
         std::string(R"({"name": "Bo", "say": ["x"]})") + '\0' + "junk",
         true,
         "Bo",
         {"x"}},
        {"empty say", R"({"name": "Bo", "say": []})", true, "Bo", {}},
        {"no name", R"({"say": ["x"]})", true, "", {"x"}},
        {"name not a string", R"({"name": 5, "say": ["x"]})", true, "", {"x"}},
        {"no say", R"({"name": "Bo"})", true, "Bo", {}},
        {"say not an array", R"({"name": "Bo", "say": "x"})", true, "Bo", {}},
        {"non-string lines left out",
         R"({"name": "Bo", "say": [1, "x", null, {"a": 1}, ["y"], "z"]})",
         true,
         "Bo",
         {"x", "z"}},
        {"deeply nested member", R"({"name": "Bo", "say": ["x"], "deep": )" + deep + "}", true, "Bo", {"x"}},
        {"escapes", R"({"name": "B\u00e9", "say": ["\u2600\n"]})", true, "Bé", {"☀\n"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        StoryFixture f(c.file, true);
        ASSERT_NE(f.screen, nullptr);
        // Running tells a refused file from a readable one without lines, as the list is empty in
        // both cases.
        EXPECT_EQ(f.screen->subtitles.isRunning(), c.loaded);
        std::vector<std::string> got;
        for (const auto& line : f.screen->subtitles.getDialogueList()) {
            EXPECT_EQ(line.name, c.name);
            EXPECT_EQ(line.userData, nullptr);
            got.push_back(line.content);
        }
        EXPECT_EQ(got, c.lines);
        // Time enough for the first lines here, the longest of which has three characters.
        f.game.advance(3);
        EXPECT_EQ(f.screen->text_label->getString(), c.lines.empty() ? "" : c.lines.front());
        // The name appears together with the first character, so without lines it stays empty
        // although the file gave one.
        EXPECT_EQ(f.screen->name_label->getString(), c.lines.empty() ? "" : c.name);
        EXPECT_TRUE(f.game.log().withPrefix("Assert failed").empty());
    }
}

TEST(StoryReader, AMalformedLastCharacterIsTypedWithinTheLine) {
    // The last byte announces a character of four bytes with none of the others present. It counts
    // as one: 3 bytes typed, and 4 in the buffer with the closing zero.
    StoryFixture f(std::string("{\"name\": \"Bo\", \"say\": [\"ok\xF0\"]}"), true);
    ASSERT_NE(f.screen, nullptr);
    f.game.advance(2);
    EXPECT_EQ(f.screen->text_label->getString(), "ok\xF0");
    EXPECT_EQ(f.screen->subtitles.getTypedLength(), 3u);
    EXPECT_EQ(f.screen->subtitles.getBuffer().size(), 4u);
    EXPECT_TRUE(f.game.log().withPrefix("Assert failed").empty());
}

}  // namespace
