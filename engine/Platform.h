// Interfaces that a backend implements: audio, calls into the host, plus the random source.
#pragma once

#include <cstdint>
#include <string>

namespace eng {

// One looping background-music track and fire-and-forget sound effects. Names are asset names.
class AudioEngine {
public:
    virtual ~AudioEngine() = default;
    // Starts a music track, replacing the current one.
    virtual void playMusic(const std::string& file, bool loop) = 0;
    virtual void stopMusic() = 0;
    virtual void pauseMusic() = 0;
    virtual void resumeMusic() = 0;
    virtual void setMusicVolume(float volume) = 0;
    virtual float musicVolume() const = 0;
    // Plays an effect once or looping; returns its id (never 0).
    virtual unsigned playEffect(const std::string& file, bool loop = false) = 0;
    virtual void stopEffect(unsigned id) = 0;
    virtual void stopAllEffects() = 0;
    virtual void setEffectsVolume(float volume) = 0;
    virtual float effectsVolume() const = 0;
};

// Static, argument-less calls into the host activity, by slash-separated class path and method name.
class HostBridge {
public:
    virtual ~HostBridge() = default;
    // Calls the method; false when the host has no such method.
    virtual bool callStatic(const std::string& classPath, const std::string& method,
                            const std::string& signature) = 0;
};

// Calls a host method; a method the host lacks writes the engine's own log line.
bool callHostStatic(const std::string& classPath, const std::string& method, const std::string& signature);

// Uniform 32-bit random numbers from a seedable source (xoshiro128**), one per engine.
class Random {
public:
    explicit Random(uint64_t seed = 1) { reseed(seed); }
    void reseed(uint64_t seed);
    uint32_t next();

private:
    uint32_t m_s[4] = {};
};

}  // namespace eng
