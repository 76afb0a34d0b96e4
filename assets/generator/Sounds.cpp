/*
 * Turns a text recipe into a sound file on disk. makeSound picks the route from the recipe and the
 * file name: spoken words go to an external speech program, while other recipes go through
 * synthesize and wavBytes and are then written out. For an MP3 that WAV is an intermediate, which
 * runProgram hands to the encoder. Each recipe kind mixes into one buffer of doubles with no fixed
 * ceiling, and a shared last step scales it to 16 bits. Noise is seeded from the recipe text, so a
 * given recipe always draws the same random sequence.
 */
#include "Sounds.h"

#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>

// Handed to posix_spawn so that child programs inherit this process's environment.
extern char** environ;

namespace assetgen {

namespace {

constexpr double kTau = 6.283185307179586;

// Empty fields in the middle are kept but a trailing one is dropped: "a::b" gives three items,
// "a:" gives one, and an empty string gives none.
std::vector<std::string> split(const std::string& s, char sep) {
    std::vector<std::string> out;
    std::stringstream in(s);
    std::string item;
    while (std::getline(in, item, sep)) out.push_back(item);
    return out;
}

// The whole string must be consumed, so "12x" fails. The empty check is needed because strtod
// leaves `end` on the terminator for "" too, and isfinite turns away "inf", "nan" and overflow.
bool toNumber(const std::string& s, double& out) {
    char* end = nullptr;
    out = std::strtod(s.c_str(), &end);
    return !s.empty() && end && *end == '\0' && std::isfinite(out);
}

// Deterministic noise in [-1, 1].
class Noise {
public:
    explicit Noise(uint32_t seed) : m_state(seed) {}
    double next() {
        m_state = m_state * 1664525u + 1013904223u;
        // The upper 24 bits run from 0 to 16777215; dividing by 2^23 gives 0 up to just under 2,
        // so the result can be -1 but never quite 1.
        return (m_state >> 8) / 8388608.0 - 1.0;
    }

private:
    uint32_t m_state;
};

// Note names like "C5", "F#4", "Bb3" to a frequency; 0 for a rest "-".
bool noteFrequency(const std::string& note, double& hz) {
    if (note == "-") {
        hz = 0;
        return true;
    }
    // Semitones above C, indexed by letter from A. Octaves start at C, which is why A and B hold
    // the largest values.
    static const int semis[] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G
    if (note.size() < 2 || note[0] < 'A' || note[0] > 'G') return false;
    int semi = semis[note[0] - 'A'];
    size_t i = 1;
    if (note[i] == '#') { ++semi; ++i; }
    else if (note[i] == 'b') { --semi; ++i; }
    if (i >= note.size() || note[i] < '0' || note[i] > '9') return false;
    int octave = note[i] - '0';
    // A4 gives 12 * 5 + 9 = 69, the 440 Hz reference, and C5 gives 72, three semitones up, about
    // 523 Hz. A flat may go below its octave: "Cb4" has semi -1 and gives 59, the same as B3.
    int midi = 12 * (octave + 1) + semi;
    hz = 440.0 * std::pow(2.0, (midi - 69) / 12.0);
    return true;
}

// The length is cut to whole samples, so a duration shorter than one sample gives an empty buffer,
// which synthesize rejects at its end.
std::vector<double> silence(double seconds) { return std::vector<double>(static_cast<size_t>(seconds * kSampleRate), 0.0); }

// A plucked, bell-like note added into `out` at `start` seconds.
void addNote(std::vector<double>& out, double start, double hz, double length, double level, double decay) {
    size_t from = static_cast<size_t>(start * kSampleRate);
    size_t n = static_cast<size_t>(length * kSampleRate);
    // A note running past the end of the buffer is cut there, so callers need not fit its length
    // exactly.
    for (size_t i = 0; i < n && from + i < out.size(); ++i) {
        double t = static_cast<double>(i) / kSampleRate;
        // A 5 ms linear rise avoids a click at the onset, then the exponential decay takes over.
        double env = std::min(1.0, t / 0.005) * std::exp(-t * decay);
        // The third partial sits slightly off the exact multiple, at 3.01, so it drifts against
        // the others and gives the bell colour.
        double v = std::sin(kTau * hz * t) + 0.3 * std::sin(kTau * hz * 2 * t) + 0.1 * std::sin(kTau * hz * 3.01 * t);
        // Adding instead of assigning lets notes overlap. The sum may exceed 1, since synthesize
        // scales by the peak afterwards.
        out[from + i] += level * env * v;
    }
}

void fadeEdges(std::vector<double>& s, double seconds) {
    // Limited to half the buffer so the two ramps never overlap. An empty buffer gives n = 0, and
    // the loop with its division is skipped.
    size_t n = std::min(s.size() / 2, static_cast<size_t>(seconds * kSampleRate));
    for (size_t i = 0; i < n; ++i) {
        double k = static_cast<double>(i) / n;
        s[i] *= k;
        s[s.size() - 1 - i] *= k;
    }
}

}  // namespace

std::optional<std::vector<int16_t>> synthesize(const std::string& recipe, std::string& error) {
    auto parts = split(recipe, ':');
    std::vector<double> nums;
    // Reads exactly `count` values into `nums`, starting at part `first`. Too few or too many
    // parts fail, as do negative numbers, so the branches can use them as lengths without checking
    // the sign again.
    auto numbersFrom = [&](size_t first, size_t count) {
        nums.clear();
        if (parts.size() != first + count) return false;
        for (size_t i = first; i < parts.size(); ++i) {
            double v = 0;
            if (!toNumber(parts[i], v) || v < 0) return false;
            nums.push_back(v);
        }
        return true;
    };
    auto bad = [&]() -> std::optional<std::vector<int16_t>> {
        error = "malformed sound recipe \"" + recipe + "\"";
        return std::nullopt;
    };
    if (parts.empty()) return bad();
    const std::string& kind = parts[0];
    std::vector<double> s;
    uint32_t seed = 2166136261u;  // FNV-1a of the recipe: the same noise on every machine
    for (unsigned char c : recipe) seed = (seed ^ c) * 16777619u;
    Noise noise(seed);
    if (kind == "tone") {  // tone:<Hz>:<seconds>
        if (!numbersFrom(1, 2)) return bad();
        s = silence(nums[1]);
        // The decay is tied to the length, so any tone of 0.01 s or more ends near exp(-4), about
        // 2% of its level. For 0.1 s the rate is 40. The lower bound avoids dividing by zero.
        addNote(s, 0, nums[0], nums[1], 1.0, 4.0 / std::max(nums[1], 0.01));
    } else if (kind == "chime") {  // chime:<Hz>,<Hz>,...:<seconds>
        if (parts.size() != 3) return bad();
        auto notes = split(parts[1], ',');
        double len = 0;
        if (notes.empty() || !toNumber(parts[2], len) || len <= 0) return bad();
        s = silence(len);
        // Two extra steps leave the last note time to ring: three notes in 1 s start at 0, 0.2 and
        // 0.4 s, and each sounds until the end.
        double step = len / (notes.size() + 2);
        for (size_t i = 0; i < notes.size(); ++i) {
            double hz = 0;
            if (!toNumber(notes[i], hz)) return bad();
            addNote(s, step * i, hz, len - step * i, 0.7, 5.0);
        }
    } else if (kind == "sweep") {  // sweep:<from Hz>:<to Hz>:<seconds>
        if (!numbersFrom(1, 3)) return bad();
        s = silence(nums[2]);
        double phase = 0;
        for (size_t i = 0; i < s.size(); ++i) {
            double t = static_cast<double>(i) / s.size();
            // The phase is summed sample by sample because the frequency changes. Computing
            // sin(kTau * f * t) with a moving f would give the wrong pitch.
            phase += kTau * (nums[0] + (nums[1] - nums[0]) * t) / kSampleRate;
            s[i] = std::sin(phase) * std::min(1.0, t * 20) * (1 - t);
        }
    } else if (kind == "noise") {  // noise:<seconds>:<cut-off Hz>:<pulses per second, 0 steady>
        if (!numbersFrom(1, 3)) return bad();
        s = silence(nums[0]);
        // Coefficient of a one-pole low-pass filter whose state is `y`. A cut-off of 1000 Hz gives
        // about 0.25, so each sample moves a quarter of the way towards the new noise value; a
        // cut-off of 0 gives silence.
        double a = 1 - std::exp(-kTau * nums[1] / kSampleRate), y = 0;
        for (size_t i = 0; i < s.size(); ++i) {
            y += a * (noise.next() - y);
            double t = static_cast<double>(i) / kSampleRate;
            // Whole pulses per loop, so the file loops without a seam.
            double pulse = nums[2] > 0 ? 0.35 + 0.65 * std::pow(std::sin(kTau * nums[2] * t / 2), 2) : 1.0;
            s[i] = y * pulse;
        }
        fadeEdges(s, 0.01);
    } else if (kind == "bubbles" || kind == "sparkle") {  // bubbles:<seconds>, sparkle:<seconds>
        if (!numbersFrom(1, 1)) return bad();
        s = silence(nums[0]);
        bool sparkle = kind == "sparkle";
        // Ten bubbles or eighteen sparkles a second, rounded down; 0.05 s of bubbles gives none
        // and stays silent.
        int count = static_cast<int>(nums[0] * (sparkle ? 18 : 10));
        for (int k = 0; k < count; ++k) {
            // The draws are mapped from [-1, 1) to [0, 1). Position is drawn before pitch, and
            // changing that order or adding a draw changes the sound of every such recipe.
            double at = (noise.next() * 0.5 + 0.5) * nums[0] * (sparkle ? 0.7 : 0.9);
            double hz = sparkle ? 2000 + 2500 * (noise.next() * 0.5 + 0.5) : 300 + 500 * (noise.next() * 0.5 + 0.5);
            double len = sparkle ? 0.15 : 0.06;
            size_t from = static_cast<size_t>(at * kSampleRate);
            double phase = 0;
            for (size_t i = 0; i < static_cast<size_t>(len * kSampleRate) && from + i < s.size(); ++i) {
                double t = static_cast<double>(i) / kSampleRate;
                // A bubble's pitch climbs to five times its start over its 0.06 s, while a sparkle
                // holds its pitch.
                phase += kTau * hz * (sparkle ? 1.0 : 1.0 + 4 * t / len) / kSampleRate;
                s[from + i] += 0.5 * std::sin(phase) * std::exp(-t * (sparkle ? 25 : 60));
            }
        }
        fadeEdges(s, 0.005);
    } else if (kind == "squish") {  // squish:<seconds>
        if (!numbersFrom(1, 1)) return bad();
        s = silence(nums[0]);
        double phase = 0, y = 0;
        for (size_t i = 0; i < s.size(); ++i) {
            double t = static_cast<double>(i) / s.size();
            phase += kTau * (420 - 300 * t) / kSampleRate;
            y += 0.2 * (noise.next() - y);
            // The half sine wave is zero at the start and nearly so at the end, so this kind needs
            // no fadeEdges.
            s[i] = (0.6 * std::sin(phase) + 0.5 * y) * std::sin(3.14159 * t);
        }
    } else if (kind == "melody") {  // melody:<note>,<note>,...:<seconds a beat>; "-" rests
        if (parts.size() != 3) return bad();
        auto notes = split(parts[1], ',');
        double beat = 0;
        if (notes.empty() || !toNumber(parts[2], beat) || beat <= 0) return bad();
        // Rendered with room for the last notes' ring, which is then folded back onto the start,
        // so the tune loops without a seam.
        size_t total = static_cast<size_t>(beat * notes.size() * kSampleRate);
        // Four spare beats cover the longest ring: a bass note under the last note lasts 3.5 beats
        // from its start, ending 2.5 beats past the tune.
        s = silence(beat * (notes.size() + 4));
        for (size_t i = 0; i < notes.size(); ++i) {
            double hz = 0;
            if (!noteFrequency(notes[i], hz)) return bad();
            if (hz > 0) addNote(s, beat * i, hz, beat * 1.6, 0.6, 3.0);
            // A soft bass on every fourth beat keeps the tune moving.
            if (i % 4 == 0 && hz > 0) addNote(s, beat * i, hz / 4, beat * 3.5, 0.35, 1.5);
        }
        // With eight notes of 0.25 s, `total` is 44100, so sample 44100 is added to sample 0, and
        // so on. The tail must be folded before resize discards it.
        for (size_t i = total; i < s.size(); ++i) s[i - total] += s[i];
        s.resize(total);
    } else {
        return bad();
    }
    if (s.empty()) return bad();
    // The tiny starting value keeps the division below defined when every sample is zero.
    double peak = 1e-9;
    for (double v : s) peak = std::max(peak, std::abs(v));
    std::vector<int16_t> out(s.size());
    // The loudest sample lands at 80% of full scale, about 26214, so the cast cannot overflow.
    // Levels used above therefore matter only relative to each other within one recipe.
    for (size_t i = 0; i < s.size(); ++i) out[i] = static_cast<int16_t>(std::lround(s[i] / peak * 0.8 * 32767));
    return out;
}

std::vector<uint8_t> wavBytes(const std::vector<int16_t>& samples, int rate) {
    std::vector<uint8_t> b;
    // Shifting out the low byte first gives the little-endian order WAV needs, whatever the host's
    // byte order.
    auto u32 = [&](uint32_t v) { for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i))); };
    auto u16 = [&](uint16_t v) { for (int i = 0; i < 2; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i))); };
    auto tag = [&](const char* t) { for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(t[i])); };
    // Two bytes a sample: 2205 samples give 4410 data bytes. The RIFF size is 36 more, 4446, as it
    // counts everything after its own field.
    uint32_t data = static_cast<uint32_t>(samples.size() * 2);
    tag("RIFF"); u32(36 + data); tag("WAVE");
    tag("fmt "); u32(16); u16(1); u16(1); u32(static_cast<uint32_t>(rate)); u32(static_cast<uint32_t>(rate * 2)); u16(2); u16(16);
    tag("data"); u32(data);
    for (int16_t v : samples) u16(static_cast<uint16_t>(v));
    return b;
}

// Needs at least one element. posix_spawn takes argv[0] as a path and does not search PATH. No
// shell is involved, so spaces and quotes in an argument reach the program unchanged.
bool runProgram(const std::vector<std::string>& argv, std::string& error) {
    std::vector<char*> args;
    // The pointers borrow from `argv`, which must stay unchanged until the spawn; the list has to
    // end with a null pointer.
    for (auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawn(&pid, args[0], nullptr, nullptr, args.data(), environ) != 0) {
        error = "cannot run " + argv[0];
        return false;
    }
    int status = 0;
    // Death by a signal counts as failure, as does any non-zero exit code.
    if (waitpid(pid, &status, 0) < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        error = argv[0] + " failed";
        return false;
    }
    return true;
}

bool makeSound(const Entry& e, const std::string& outPath, const std::string& workPath, const SoundTools& tools,
               std::string& error) {
    const std::string& recipe = e.fields[0];
    // The size test demands something before the extension, so a file named just ".wav" is
    // refused.
    bool wav = e.name.size() > 4 && e.name.compare(e.name.size() - 4, 4, ".wav") == 0;
    bool mp3 = e.name.size() > 4 && e.name.compare(e.name.size() - 4, 4, ".mp3") == 0;
    if (!wav && !mp3) {
        error = "a sound must end in .wav or .mp3";
        return false;
    }
    // A WAV is written straight to its final place; an MP3 first needs a WAV at workPath, which
    // must not be shared with a sound being made at the same time.
    std::string source = wav ? outPath : workPath;
    if (recipe.rfind("speak:", 0) == 0) {
        std::string words = recipe.substr(6);
        if (words.empty()) {
            error = "nothing to speak";
            return false;
        }
        if (!runProgram({tools.espeak, "-v", "en-us", "-s", "140", "-p", "60", "-w", source, words}, error)) return false;
    } else {
        auto samples = synthesize(recipe, error);
        if (!samples) return false;
        auto bytes = wavBytes(*samples, kSampleRate);
        std::ofstream out(source, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        if (!out) {
            error = "cannot write " + source;
            return false;
        }
    }
    if (wav) return true;
    bool ok = runProgram({tools.lame, "--quiet", "--noreplaygain", "-m", "m", "-b", "64", source, outPath}, error);
    // The intermediate file is removed whether or not the encoder succeeded, and `ok` is kept so
    // the failure still reaches the caller.
    std::remove(source.c_str());
    return ok;
}

}  // namespace assetgen
