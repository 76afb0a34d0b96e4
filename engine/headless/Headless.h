// The deterministic backend: no window, no sound card. Time moves only when the owner runs frames;
// audio calls, host calls and log lines are recorded and can be read back.
#pragma once

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/Director.h"
#include "engine/Log.h"
#include "engine/Platform.h"

namespace eng::headless {

// Records every audio call and keeps the state a device would have.
class RecordingAudio : public AudioEngine {
public:
    struct Call {
        std::string op;    // "playMusic", "pauseMusic", "resumeMusic", "stopMusic", "musicVolume",
                           // "playEffect", "stopEffect", "stopAllEffects", "effectsVolume"
        std::string file;  // for plays
        bool loop = false;
        unsigned id = 0;   // effect id, for playEffect / stopEffect
        float volume = 0;  // for volume calls
    };
    void playMusic(const std::string& file, bool loop) override;
    void stopMusic() override;
    void pauseMusic() override;
    void resumeMusic() override;
    void setMusicVolume(float v) override;
    float musicVolume() const override { return m_musicVolume; }
    unsigned playEffect(const std::string& file, bool loop) override;
    void stopEffect(unsigned id) override;
    void stopAllEffects() override;
    void setEffectsVolume(float v) override;
    float effectsVolume() const override { return m_effectsVolume; }

    const std::vector<Call>& calls() const { return m_calls; }
    void clear() { m_calls.clear(); }
    // Files of every effect played, in order.
    std::vector<std::string> effectsPlayed() const;
    size_t countEffect(const std::string& file) const;
    const std::string& music() const { return m_music; }
    bool musicPlaying() const { return !m_music.empty() && !m_musicPaused; }
    bool musicPaused() const { return m_musicPaused; }
    // Looping effects still playing, by id.
    const std::set<unsigned>& loopingEffects() const { return m_looping; }

private:
    std::vector<Call> m_calls;
    std::string m_music;
    bool m_musicPaused = false;
    float m_musicVolume = 1, m_effectsVolume = 1;
    unsigned m_nextId = 1;
    std::set<unsigned> m_looping;
};

// Records host calls; every method is found unless listed as missing.
class RecordingHost : public HostBridge {
public:
    struct Call {
        std::string classPath, method, signature;
    };
    bool callStatic(const std::string& classPath, const std::string& method, const std::string& sig) override;
    const std::vector<Call>& calls() const { return m_calls; }
    std::vector<std::string> methods() const;
    void setMissing(std::set<std::string> methods) { m_missing = std::move(methods); }
    void clear() { m_calls.clear(); }

private:
    std::vector<Call> m_calls;
    std::set<std::string> m_missing;
};

// Keeps every log line; optionally echoes them to standard error.
class RecordingLog : public LogSink {
public:
    void write(const std::string& line) override;
    const std::vector<std::string>& lines() const { return m_lines; }
    bool contains(const std::string& line) const;
    size_t count(const std::string& line) const;
    // Lines that start with `prefix`.
    std::vector<std::string> withPrefix(const std::string& prefix) const;
    void clear() { m_lines.clear(); }
    void setEcho(bool on) { m_echo = on; }

private:
    std::vector<std::string> m_lines;
    bool m_echo = false;
};

// A whole headless engine: the recorders plus a director wired to them.
class HeadlessEngine {
public:
    struct Options {
        Size frameSize{1024, 768};
        std::string settingsFolder;  // required
        std::vector<std::string> assetFolders;
        std::string language = "en";
        uint64_t seed = 1;
        bool createView = true;
    };
    explicit HeadlessEngine(const Options& options);
    ~HeadlessEngine();
    Director& director() { return *m_director; }
    RecordingAudio& audio() { return m_audio; }
    RecordingHost& host() { return m_host; }
    RecordingLog& log() { return m_log; }
    // Runs `frames` frames of 1/60 s each.
    void runFrames(int frames, float dt = 1.0f / 60);
    // Runs whole frames of 1/60 s until `seconds` have passed.
    void runFor(double seconds);

private:
    RecordingAudio m_audio;
    RecordingHost m_host;
    RecordingLog m_log;
    std::unique_ptr<Director> m_director;
};

}  // namespace eng::headless
