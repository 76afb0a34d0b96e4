/*
 * Reads replay scripts byte by byte into checked commands and spreads each command over time for
 * playback. parseScript and readScript differ in where their bytes come from: both hand a
 * next-byte function to parseLines, which cuts lines, drops comments and passes the words to
 * parseArgs. The first malformed line ends the parse with a message that names it. timelineOf
 * later indexes the points without testing them, so it relies on the argument checks made here.
 */
#include "desktop/Script.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <sstream>

namespace desktop {

namespace {

std::vector<std::string> splitWords(const std::string& line) {
    std::vector<std::string> words;
    std::istringstream in(line);
    std::string w;
    while (in >> w) words.push_back(w);
    return words;
}

bool allOf(const std::string& s, bool (*ok)(char)) {
    if (s.empty()) return false;
    for (char c : s)
        if (!ok(c)) return false;
    return true;
}

// Plain ASCII ranges do not depend on the locale, and a negative char from a UTF-8 byte just fails
// them, where std::isalnum would be undefined.
bool isAlnum(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}
// Shot names become file names: no dots, no slashes.
bool shotChar(char c) {
    return isAlnum(c) || c == '_' || c == '-';
}
// Settings keys are written to a line-based file: no spaces, no '='.
bool keyChar(char c) {
    return isAlnum(c) || c == '_' || c == '-' || c == '.';
}
bool classChar(char c) {
    return isAlnum(c) || c == '_' || c == ':';
}

bool parseInteger(const std::string& token, long long lo, long long hi, long long& out) {
    // A sign counts only when something follows it: "-7" starts its digits at 1, while a lone "-"
    // starts at 0 and fails the digit test.
    size_t i = (token.size() > 1 && (token[0] == '-' || token[0] == '+')) ? 1 : 0;
    if (i == token.size()) return false;
    for (size_t k = i; k < token.size(); ++k)
        if (token[k] < '0' || token[k] > '9') return false;
    // strtoll sets errno on overflow but never clears it, so an old ERANGE would refuse a good
    // number.
    errno = 0;
    long long v = std::strtoll(token.c_str(), nullptr, 10);
    if (errno == ERANGE || v < lo || v > hi) return false;
    out = v;
    return true;
}

// Parses the arguments of one command; returns an empty string or the reason it is malformed.
std::string parseArgs(const std::vector<std::string>& w, ScriptCommand& c) {
    using Op = ScriptCommand::Op;
    // parseLines passes at least one word, so w[0] exists and w[i] is argument i.
    const std::string& name = w[0];
    size_t n = w.size() - 1;
    auto count = [&](size_t want) -> std::string {
        if (n == want) return {};
        return name + " takes " + std::to_string(want) + " argument" + (want == 1 ? "" : "s") + ", not " +
               std::to_string(n);
    };
    auto quoted = [&](size_t i) { return "\"" + quoteStart(w[i]) + "\""; };
    auto number = [&](size_t i, double& out) -> std::string {
        if (parseDecimal(w[i], out)) return {};
        return quoted(i) + " is not a finite decimal number";
    };
    // A wait of years would keep a headless run going for as long.
    auto seconds = [&](size_t i) -> std::string {
        if (auto e = number(i, c.seconds); !e.empty()) return e;
        if (c.seconds < 0) return "a duration cannot be negative";
        if (c.seconds > kMaxSeconds) return quoted(i) + " seconds is longer than a day";
        return {};
    };
    // Points become floats on the way to the engine; far beyond the window they only break drawing.
    auto coordinate = [&](size_t i, double& out) -> std::string {
        if (auto e = number(i, out); !e.empty()) return e;
        if (std::fabs(out) > kMaxCoordinate) return quoted(i) + " is too far from the window (at most 100000000)";
        return {};
    };
    // Both numbers are checked before either is stored, so xs and ys keep the same length.
    auto point = [&](size_t i) -> std::string {
        double x = 0, y = 0;
        if (auto e = coordinate(i, x); !e.empty()) return e;
        if (auto e = coordinate(i + 1, y); !e.empty()) return e;
        c.xs.push_back(x);
        c.ys.push_back(y);
        return {};
    };
    auto intValue = [&](size_t i) -> std::string {
        long long v = 0;
        if (!parseInteger(w[i], INT_MIN, INT_MAX, v)) return quoted(i) + " is not a 32-bit integer";
        c.value = static_cast<int>(v);
        return {};
    };
    auto key = [&](size_t i) -> std::string {
        if (!allOf(w[i], keyChar)) return quoted(i) + " is not a settings key ([A-Za-z0-9_.-]+)";
        c.word = w[i];
        return {};
    };

    if (name == "wait") {
        c.op = Op::Wait;
        // Counting first is what makes the fixed indexes that follow valid; the other branches
        // keep the same order.
        if (auto e = count(1); !e.empty()) return e;
        return seconds(1);
    }
    if (name == "tap" || name == "down" || name == "move" || name == "up") {
        c.op = name == "tap" ? Op::Tap : name == "down" ? Op::Down : name == "move" ? Op::Move : Op::Up;
        if (auto e = count(2); !e.empty()) return e;
        return point(1);
    }
    if (name == "drag") {
        c.op = Op::Drag;
        if (n < 4 || n > 6) return "drag takes X1 Y1 X2 Y2 [N] [S]";
        if (auto e = point(1); !e.empty()) return e;
        if (auto e = point(3); !e.empty()) return e;
        // Holds unless S is given. "drag 0 0 100 0" makes the default 20 moves in half a second,
        // "drag 0 0 100 0 10 2" makes 10 in 2 seconds; S cannot be given without N.
        c.seconds = 0.5;
        if (n >= 5) {
            long long moves = 0;
            // The upper bound limits the events timelineOf builds, the lower one guarantees a move
            // that reaches the end point.
            if (!parseInteger(w[5], 1, 100000, moves))
                return quoted(5) + " is not a move count (1 to 100000)";
            c.moves = static_cast<int>(moves);
        }
        if (n == 6) return seconds(6);
        return {};
    }
    if (name == "path") {
        c.op = Op::Path;
        // S and two points make 5 arguments and each further point adds 2, so 6 would leave an X
        // without its Y. Having at least two points also keeps the divisor n - 1 in timelineOf
        // above zero.
        if (n < 5 || (n - 1) % 2 != 0) return "path takes S and two or more points X Y";
        if (auto e = seconds(1); !e.empty()) return e;
        for (size_t i = 2; i < w.size(); i += 2)
            if (auto e = point(i); !e.empty()) return e;
        return {};
    }
    if (name == "back" || name == "background" || name == "foreground") {
        c.op = name == "back" ? Op::Back : name == "background" ? Op::Background : Op::Foreground;
        return count(0);
    }
    if (name == "set-key" || name == "expect-key") {
        c.op = name == "set-key" ? Op::SetKey : Op::ExpectKey;
        if (auto e = count(2); !e.empty()) return e;
        if (auto e = key(1); !e.empty()) return e;
        return intValue(2);
    }
    if (name == "shot") {
        c.op = Op::Shot;
        if (auto e = count(1); !e.empty()) return e;
        // With .png added, 100 characters stay well under the 255 bytes that common file systems
        // allow for a name.
        if (!allOf(w[1], shotChar) || w[1].size() > 100)
            return quoted(1) + " is not a shot name ([A-Za-z0-9_-]+, at most 100 characters)";
        c.word = w[1];
        return {};
    }
    if (name == "expect-host-calls") {
        c.op = Op::ExpectHostCalls;
        if (auto e = count(2); !e.empty()) return e;
        if (!allOf(w[1], classChar)) return quoted(1) + " is not a method name";
        c.word = w[1];
        long long v = 0;
        if (!parseInteger(w[2], 0, INT_MAX, v)) return quoted(2) + " is not a call count";
        c.value = static_cast<int>(v);
        return {};
    }
    if (name == "expect-scene") {
        c.op = Op::ExpectScene;
        if (auto e = count(1); !e.empty()) return e;
        if (!allOf(w[1], classChar)) return quoted(1) + " is not a class name";
        c.word = w[1];
        return {};
    }
    return "unknown command " + quoted(0);
}

// Reads one line of at most kMaxLineBytes into `line`, without its end of line. False at the end of
// the input; `tooLong` when the line goes on beyond the limit (only its start is kept then).
template <class NextChar>
bool readBoundedLine(NextChar next, std::string& line, bool& tooLong) {
    line.clear();
    tooLong = false;
    // Tells an empty line from the end of the input: "a\n" gives one line and then false, and a
    // last line without a newline still counts.
    bool any = false;
    for (int c; (c = next()) != EOF;) {
        any = true;
        if (c == '\n') return true;
        // Tested only after the newline check, so a line of exactly 65536 bytes still passes.
        if (line.size() == kMaxLineBytes) {
            // One byte more is allowed for the '\r' of a CRLF line; anything else is too much.
            if (c == '\r') {
                // The byte after the '\r' is used up here. That loses nothing: either it ended the
                // line, or the line is refused.
                int after = next();
                if (after == '\n' || after == EOF) {
                    line += '\r';
                    return true;
                }
            }
            tooLong = true;
            return true;
        }
        line += static_cast<char>(c);
    }
    return any;
}

// Each call of next must give one byte as 0 to 255, or EOF; a negative byte could pass for EOF.
template <class NextChar>
bool parseLines(NextChar next, std::vector<ScriptCommand>& out, ScriptError& error) {
    out.clear();
    std::string raw;
    bool tooLong = false;
    long long lineNo = 0;
    while (readBoundedLine(next, raw, tooLong)) {
        // Blank and comment lines are counted too, so the numbers in messages match the file.
        ++lineNo;
        if (tooLong) {
            // Nothing after the limit is read: a line of gigabytes costs no more than one of 64 KiB.
            error = {lineNo, quoteStart(raw), "the line is longer than 65536 bytes"};
            return false;
        }
        if (!raw.empty() && raw.back() == '\r') raw.pop_back();
        // A # starts a comment anywhere, even inside a word; no valid argument can contain one.
        // Without a #, find gives npos and the whole line stays.
        std::string line = raw.substr(0, raw.find('#'));
        auto words = splitWords(line);
        if (words.empty()) continue;
        ScriptCommand c;
        c.line = lineNo;
        c.text = quoteStart(raw);
        std::string reason = parseArgs(words, c);
        if (!reason.empty()) {
            error = {lineNo, quoteStart(raw), reason};
            return false;
        }
        out.push_back(std::move(c));
    }
    return true;
}

}  // namespace

std::string quoteStart(const std::string& text) {
    if (text.size() <= kQuoteBytes) return text;
    // cut is the first byte to drop. If a two-byte character lies at 79 and 80, byte 80 is a
    // continuation byte, so cut steps back to 79 and the character goes as a whole.
    size_t cut = kQuoteBytes;
    // Never split a UTF-8 character: step back over continuation bytes.
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
    return text.substr(0, cut) + "...";
}

std::string ScriptError::message() const {
    return "line " + std::to_string(line) + ": " + text + ": " + reason;
}

// The form is checked by hand because strtod also takes exponents, hex, inf and nan. "5." and ".5"
// pass, since one digit on either side is enough; "." and "-" do not.
bool parseDecimal(const std::string& token, double& out) {
    size_t i = 0;
    if (i < token.size() && (token[i] == '-' || token[i] == '+')) ++i;
    size_t intDigits = 0, fracDigits = 0;
    while (i < token.size() && token[i] >= '0' && token[i] <= '9') ++i, ++intDigits;
    if (i < token.size() && token[i] == '.') {
        ++i;
        while (i < token.size() && token[i] >= '0' && token[i] <= '9') ++i, ++fracDigits;
    }
    if (i != token.size() || intDigits + fracDigits == 0) return false;
    // strtod follows the C locale; the desktop program never changes LC_NUMERIC.
    double v = std::strtod(token.c_str(), nullptr);
    // A few hundred digits are well formed but overflow to infinity.
    if (!std::isfinite(v)) return false;
    out = v;
    return true;
}

Timeline timelineOf(const ScriptCommand& c) {
    using Op = ScriptCommand::Op;
    using K = ScriptEvent::Kind;
    Timeline t;
    auto add = [&](K kind, double time, bool afterFrame, double x = 0, double y = 0) {
        t.events.push_back({kind, time, afterFrame, x, y});
    };
    switch (c.op) {
        case Op::Wait:
            t.duration = c.seconds;
            break;
        case Op::Tap:
            add(K::Down, 0, false, c.xs[0], c.ys[0]);
            // Held back by a frame, so the game runs once with the finger down.
            add(K::Up, 0, true, c.xs[0], c.ys[0]);
            break;
        case Op::Down:
            add(K::Down, 0, false, c.xs[0], c.ys[0]);
            break;
        case Op::Move:
            add(K::Move, 0, false, c.xs[0], c.ys[0]);
            break;
        case Op::Up:
            add(K::Up, 0, false, c.xs[0], c.ys[0]);
            break;
        case Op::Drag:
            add(K::Down, 0, false, c.xs[0], c.ys[0]);
            for (int k = 1; k <= c.moves; ++k) {
                // For a drag from x = 0 to 100 with 20 moves in 0.5 s, move 5 has f = 0.25 and
                // comes at 0.125 s with x = 25. The last has f = 1 and lands on the end point.
                double f = static_cast<double>(k) / c.moves;
                add(K::Move, c.seconds * f, true, c.xs[0] + (c.xs[1] - c.xs[0]) * f,
                    c.ys[0] + (c.ys[1] - c.ys[0]) * f);
            }
            add(K::Up, c.seconds, true, c.xs[1], c.ys[1]);
            t.duration = c.seconds;
            break;
        case Op::Path: {
            size_t n = c.xs.size();
            // With S = 2 and three points the moves come at 1 s and 2 s: the time is split by the
            // number of points, whatever the distance between them.
            add(K::Down, 0, false, c.xs[0], c.ys[0]);
            for (size_t i = 1; i < n; ++i)
                add(K::Move, c.seconds * static_cast<double>(i) / static_cast<double>(n - 1), true, c.xs[i],
                    c.ys[i]);
            add(K::Up, c.seconds, true, c.xs[n - 1], c.ys[n - 1]);
            t.duration = c.seconds;
            break;
        }
        case Op::Back:
            add(K::KeyDown, 0, false);
            add(K::KeyUp, 0, true);
            break;
        case Op::Background:
            add(K::Background, 0, false);
            break;
        case Op::Foreground:
            add(K::Foreground, 0, false);
            break;
        case Op::SetKey:
            add(K::SetKey, 0, false);
            break;
        case Op::Shot:
            add(K::Shot, 0, false);
            break;
        case Op::ExpectScene:
            add(K::ExpectScene, 0, false);
            break;
        case Op::ExpectKey:
            add(K::ExpectKey, 0, false);
            break;
        case Op::ExpectHostCalls:
            add(K::ExpectHostCalls, 0, false);
            break;
    }
    return t;
}

bool parseScript(const std::string& source, std::vector<ScriptCommand>& out, ScriptError& error) {
    size_t pos = 0;
    // Where char is signed, a 0xFF byte without the cast would come out as -1, the usual value of
    // EOF, and end the script early.
    return parseLines(
        [&]() -> int { return pos < source.size() ? static_cast<unsigned char>(source[pos++]) : EOF; }, out,
        error);
}

bool readScript(const std::string& path, std::vector<ScriptCommand>& out, std::string& error) {
    auto failure = [&](const std::string& why) {
        error = "cannot read the script " + path + ": " + why;
        return false;
    };
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return failure(std::strerror(errno));
    // A folder opens for reading and would read as an empty script.
    struct stat st;
    if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        ::close(fd);
        return failure("it is a folder");
    }
    // Read in chunks, so memory stays small whatever the file holds.
    std::vector<char> buf(64 * 1024);
    size_t pos = 0, end = 0;
    int readError = 0;
    auto next = [&]() -> int {
        if (pos == end) {
            ssize_t n;
            do n = ::read(fd, buf.data(), buf.size());
            while (n < 0 && errno == EINTR);
            if (n <= 0) {
                // parseLines sees only EOF, so a failed read is noted here to tell it from a true
                // end.
                if (n < 0) readError = errno;
                return EOF;
            }
            pos = 0;
            end = static_cast<size_t>(n);
        }
        return static_cast<unsigned char>(buf[pos++]);
    };
    ScriptError err;
    const bool ok = parseLines(next, out, err);
    ::close(fd);
    // Comes before the parse result: a failed read may have cut a line short, and a complaint
    // about that line would mislead.
    if (readError) return failure(std::strerror(readError));
    if (!ok) {
        error = path + " " + err.message();
        return false;
    }
    return true;
}

}  // namespace desktop
