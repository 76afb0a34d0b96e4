// The desktop's answers to the game's host calls, the grown-up gate in front of every way out of
// the game, and the log sinks.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "engine/Log.h"
#include "engine/Platform.h"

struct SDL_Window;

namespace desktop {

// A question a small child cannot answer: a multiplication with a two-digit product, picked
// among seven numbers (a message box has room for no more buttons). A grown-up answers two in a
// row before the game is left or anything outside it is opened. Three wrong answers in a row
// close the gate for a minute, so pressing buttons at random gets nowhere.
class GrownUpGate {
public:
    static constexpr int kTries = 3;
    static constexpr int kChoices = 7;
    static constexpr uint64_t kClosedMillis = 60000;
    // `clock` gives the time in milliseconds.
    GrownUpGate(uint64_t seed, std::function<uint64_t()> clock);
    // Picks a new question.
    void next();
    int left() const { return m_left; }
    int right() const { return m_right; }
    int answer() const { return m_left * m_right; }
    // The numbers offered, in ascending order: the answer and six other products.
    const std::vector<int>& choices() const { return m_choices; }
    // True while no answer is taken.
    bool closed() const { return m_clock() < m_closedUntil; }
    // True when `value` answers the question (and the gate is open); any answer uses it up.
    bool check(int value);

private:
    eng::Random m_random;
    std::function<uint64_t()> m_clock;
    int m_left = 0, m_right = 0;
    std::vector<int> m_choices;
    int m_wrongInARow = 0;
    uint64_t m_closedUntil = 0;
};

// The host's own texts in one language.
struct HostTexts {
    const char* language;  // two-letter code
    const char* leaveQuestion;
    const char* yes;
    const char* no;
    const char* gateTitle;
    const char* question;       // "{a}" and "{b}" stand for the factors
    const char* questionAgain;  // the second question of a round
    const char* cancel;
    const char* linkCopied;
    const char* tryLater;
};

// The texts in the device's language, English when there are none in it.
const HostTexts& hostTexts(const std::string& language);

// How the desktop asks the person at the keyboard and reaches the world outside the game.
class Dialogs {
public:
    virtual ~Dialogs() = default;
    // Shows a message with buttons; the index of the button pressed, or -1 when the box was
    // closed or could not be shown. `escape` is the button Escape presses.
    virtual int ask(const std::string& title, const std::string& message,
                    const std::vector<std::string>& buttons, int escape) = 0;
    // Opens a web page in the browser; false when it could not.
    virtual bool openPage(const std::string& url) = 0;
    // Puts text on the clipboard; false when it could not.
    virtual bool copyText(const std::string& text) = 0;
};

// Message boxes on the game's window, the browser and the clipboard through SDL.
class SdlDialogs : public Dialogs {
public:
    explicit SdlDialogs(SDL_Window* window) : m_window(window) {}
    int ask(const std::string& title, const std::string& message, const std::vector<std::string>& buttons,
            int escape) override;
    bool openPage(const std::string& url) override;
    bool copyText(const std::string& text) override;

private:
    SDL_Window* m_window;
};

// The app's page in the store, and the page of the other games.
inline constexpr const char* kStorePage =
    "https://play.google.com/store/apps/details?id=org.vexlomir.babycare";
inline constexpr const char* kMoreGamesPage = "https://play.google.com/store/apps/developer?id=Vexlomir";

// Answers the seven methods the game calls; each one writes "host: METHOD" to the log. With
// dialogs (a window), the exit dialog asks whether to leave, and its "yes", the store page, the
// other games and sharing go through the grown-up gate first. The adverts only log: no advert
// library is built in.
class DesktopHost : public eng::HostBridge {
public:
    // `dialogs` null: headless, calls are only logged. `quit` runs when the player chose to leave.
    // `clock` (milliseconds) is SDL's when null.
    DesktopHost(Dialogs* dialogs, std::function<void()> quit, const std::string& language, uint64_t seed,
                std::function<uint64_t()> clock = {});
    bool callStatic(const std::string& classPath, const std::string& method,
                    const std::string& signature) override;
    // How to ask, once there is a window.
    void setDialogs(Dialogs* dialogs) { m_dialogs = dialogs; }
    // Whether the desktop answers `method`.
    static bool knows(const std::string& method);

private:
    // Asks the gate's question digit by digit; true when a grown-up answered it.
    bool grownUpAnswers();

    Dialogs* m_dialogs;
    std::function<void()> m_quit;
    const HostTexts& m_texts;
    GrownUpGate m_gate;
};

// Writes each log line to standard error unchanged, one a line.
class StderrLog : public eng::LogSink {
public:
    void write(const std::string& line) override;
};

// Appends each log line to a file (--quiet). A file grown past `limit` bytes is moved to
// NAME.old when opened, so the log never takes more than twice that.
class FileLog : public eng::LogSink {
public:
    static constexpr long kDefaultLimit = 4L << 20;
    FileLog() = default;
    ~FileLog() override;
    FileLog(const FileLog&) = delete;
    FileLog& operator=(const FileLog&) = delete;
    // False when the file cannot be opened for writing.
    bool open(const std::string& path, long limit = kDefaultLimit);
    void write(const std::string& line) override;
    // Pushes what is written to the disk (the app may not come back from the background).
    void flush();

private:
    std::FILE* m_file = nullptr;
};

}  // namespace desktop
