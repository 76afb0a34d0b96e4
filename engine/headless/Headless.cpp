/*
 * Recorders for audio, host calls and log lines, and an engine that runs a Director against them.
 * The constructor passes pointers to the recorders in Services; runFrames and runFor then drive
 * the director. Audio and host requests and log lines are appended to in-memory lists in call
 * order, and the owner reads them back between frames.
 */
#include "engine/headless/Headless.h"

#include <cstdio>

namespace eng::headless {

// ---- audio ----------------------------------------------------------------------------------

void RecordingAudio::playMusic(const std::string& file, bool loop) {
    m_calls.push_back({"playMusic", file, loop, 0, 0});
    m_music = file;
    m_musicPaused = false;
}
void RecordingAudio::stopMusic() {
    m_calls.push_back({"stopMusic", {}, false, 0, 0});
    m_music.clear();
    m_musicPaused = false;
}
void RecordingAudio::pauseMusic() {
    m_calls.push_back({"pauseMusic", {}, false, 0, 0});
    // With no track set the flag stays down, so musicPaused() is true only while a track is named.
    if (!m_music.empty()) m_musicPaused = true;
}
void RecordingAudio::resumeMusic() {
    m_calls.push_back({"resumeMusic", {}, false, 0, 0});
    m_musicPaused = false;
}
void RecordingAudio::setMusicVolume(float v) {
    m_calls.push_back({"musicVolume", {}, false, 0, v});
    m_musicVolume = v;
}
unsigned RecordingAudio::playEffect(const std::string& file, bool loop) {
    unsigned id = m_nextId++;
    m_calls.push_back({"playEffect", file, loop, id, 0});
    // Nothing here ends an effect by itself, so just the loops are tracked, each until stopEffect
    // or stopAllEffects removes it.
    if (loop) m_looping.insert(id);
    return id;
}
void RecordingAudio::stopEffect(unsigned id) {
    m_calls.push_back({"stopEffect", {}, false, id, 0});
    // An id that is not in the set, such as a one-shot's, changes nothing but is still recorded.
    m_looping.erase(id);
}
void RecordingAudio::stopAllEffects() {
    m_calls.push_back({"stopAllEffects", {}, false, 0, 0});
    m_looping.clear();
}
void RecordingAudio::setEffectsVolume(float v) {
    m_calls.push_back({"effectsVolume", {}, false, 0, v});
    m_effectsVolume = v;
}
std::vector<std::string> RecordingAudio::effectsPlayed() const {
    std::vector<std::string> out;
    for (const auto& c : m_calls)
        if (c.op == "playEffect") out.push_back(c.file);
    return out;
}
size_t RecordingAudio::countEffect(const std::string& file) const {
    size_t n = 0;
    for (const auto& c : m_calls)
        if (c.op == "playEffect" && c.file == file) ++n;
    return n;
}

// ---- host -----------------------------------------------------------------------------------

bool RecordingHost::callStatic(const std::string& classPath, const std::string& method, const std::string& sig) {
    m_calls.push_back({classPath, method, sig});
    // The call is already recorded, so missing methods show up in calls() too. The match is on the
    // method name alone, whatever the class or signature.
    return m_missing.count(method) == 0;
}
std::vector<std::string> RecordingHost::methods() const {
    std::vector<std::string> out;
    for (const auto& c : m_calls) out.push_back(c.method);
    return out;
}

// ---- log ------------------------------------------------------------------------------------

void RecordingLog::write(const std::string& line) {
    m_lines.push_back(line);
    if (m_echo) std::fprintf(stderr, "%s\n", line.c_str());
}
bool RecordingLog::contains(const std::string& line) const { return count(line) > 0; }
size_t RecordingLog::count(const std::string& line) const {
    size_t n = 0;
    for (const auto& l : m_lines)
        if (l == line) ++n;
    return n;
}
std::vector<std::string> RecordingLog::withPrefix(const std::string& prefix) const {
    std::vector<std::string> out;
    // Searching backwards from position 0 can match only at the start of the line; an empty prefix
    // matches every line.
    for (const auto& l : m_lines)
        if (l.rfind(prefix, 0) == 0) out.push_back(l);
    return out;
}

// ---- engine ---------------------------------------------------------------------------------

HeadlessEngine::HeadlessEngine(const Options& o) {
    Services s;
    s.audio = &m_audio;
    s.host = &m_host;
    s.log = &m_log;
    s.language = o.language;
    s.seed = o.seed;
    s.settingsFolder = o.settingsFolder;
    s.assetFolders = o.assetFolders;
    s.frameSize = o.frameSize;
    s.createView = o.createView;
    m_director = std::make_unique<Director>(std::move(s));
}

// The director holds raw pointers to the recorders, so it must go while they still exist.
HeadlessEngine::~HeadlessEngine() { m_director.reset(); }

void HeadlessEngine::runFrames(int frames, float dt) {
    for (int i = 0; i < frames; ++i) m_director->frame(dt);
}

void HeadlessEngine::runFor(double seconds) {
    // Rounds to the nearest frame: 0.505 s is 30.3 frames and runs 30, 0.51 s is 30.6 and runs 31.
    int frames = static_cast<int>(seconds * 60 + 0.5);
    runFrames(frames);
}

}  // namespace eng::headless
