// Music and sound effects through SDL2_mixer; names are asset names read through the file lookup
// (folders, zip packs, the app package), never opened by path.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/Files.h"
#include "engine/Platform.h"

struct _Mix_Music;
struct SDL_RWops;
struct SDL_Thread;
struct Mix_Chunk;

namespace eng::sdl {

// The desktop's and the app's audio engine. Without a sound device (or when asked for none) it
// stays silent, keeps the volumes and ids it would have, and says so in one log line.
// An effect is decoded whole before it plays, on a thread of its own, so that a sound played for
// the first time never holds up a frame: playEffect() returns at once and the effect starts in the
// first update() after its decoding, or at once when it is still decoded from an earlier play.
class MixerAudio : public AudioEngine {
public:
    // Opens the sound device unless `silent`. `files` must outlive the audio engine.
    MixerAudio(const FileLookup& files, bool silent);
    ~MixerAudio() override;
    MixerAudio(const MixerAudio&) = delete;
    MixerAudio& operator=(const MixerAudio&) = delete;

    void playMusic(const std::string& file, bool loop) override;
    void stopMusic() override;
    void pauseMusic() override;
    void resumeMusic() override;
    void setMusicVolume(float volume) override;
    float musicVolume() const override { return m_musicVolume; }
    unsigned playEffect(const std::string& file, bool loop = false) override;
    void stopEffect(unsigned id) override;
    void stopAllEffects() override;
    void setEffectsVolume(float volume) override;
    float effectsVolume() const override { return m_effectsVolume; }

    // Once a frame, on the thread that plays effects: starts the effects decoded since the last
    // call, and logs those that could not be read or decoded. Cheap when there are none.
    void update();
    // Waits until every effect asked for is decoded, then does what update() does.
    void finishDecoding();

    // True when sound reaches a device.
    bool hasDevice() const { return m_open; }
    // Effects stay decoded for their next play up to this many bytes (the least recently played
    // that are not playing go first); those playing are kept whatever they take.
    void setEffectCacheBytes(size_t bytes) { m_cacheLimit = bytes; }
    size_t decodedEffectBytes() const { return m_cachedBytes; }
    // Short of memory: frees every decoded effect that is not playing (each is decoded again when
    // next played). Returns the bytes freed.
    size_t releaseDecodedEffects();

private:
    // The bytes of a sound, or nothing with one log line per name that cannot be read.
    std::optional<std::string> load(const std::string& file, const char* what);
    // The one log line for a name that cannot be read: `what` "file" `why`.
    void reportUnread(const std::string& file, const char* what, const std::string& why);
    // Starts a decoded effect on a free channel under `id`.
    void start(unsigned id, Mix_Chunk* chunk, bool loop);
    // The decoding thread: reads and decodes the queued sounds one by one.
    void decodeQueued();
    struct Decoded;
    Decoded decode(std::string file) const;
    void stopDecoding();
    // Frees decoded effects beyond the cache's size, never `keep` or one that is playing.
    void trimEffects(const Mix_Chunk* keep);
    void freeMusic();

    const FileLookup& m_files;
    bool m_open = false;
    float m_musicVolume = 1, m_effectsVolume = 1;
    _Mix_Music* m_music = nullptr;
    SDL_RWops* m_musicStream = nullptr;
    std::string m_musicBytes;  // the mixer streams music from these while it plays
    struct Effect {
        Mix_Chunk* chunk = nullptr;  // null for sounds that failed
        uint64_t lastPlayed = 0;
    };
    std::unordered_map<std::string, Effect> m_chunks;
    // Effects played before their sound was decoded, in the order asked; they start once it is.
    struct Waiting {
        unsigned id;
        std::string file;
        bool loop;
    };
    std::vector<Waiting> m_waiting;
    std::unordered_set<std::string> m_decoding;  // sounds queued or being decoded
    // Shared with the decoding thread, under m_lock.
    struct Decoded {
        std::string file;
        Mix_Chunk* chunk = nullptr;  // null when it could not be read or decoded
        std::string problem;         // then why, as the log line ends
        bool found = true;
    };
    std::mutex m_lock;
    std::condition_variable m_wake, m_idle;
    std::deque<std::string> m_queue;
    std::vector<Decoded> m_decoded;
    std::vector<Decoded> m_taken;  // main thread: m_decoded as update() took it
    bool m_busy = false, m_stop = false;
    bool m_noThread = false;  // none could be made: effects are decoded as they are played
    std::atomic<bool> m_anyDecoded{false};
    // An SDL thread: the mixer's errors on it are kept per thread, and SDL frees them when it ends.
    SDL_Thread* m_decoder = nullptr;
    uint64_t m_plays = 0;
    size_t m_cachedBytes = 0;
    // About six seconds of sound as the mixer holds it (44.1 kHz, 16-bit stereo).
    size_t m_cacheLimit = size_t(1) << 20;
    std::unordered_set<std::string> m_reported;
    // Which effect id each mixer channel is playing, so a stale id never stops a newer sound.
    std::vector<unsigned> m_channelOwner;
    std::unordered_map<unsigned, int> m_channels;
    unsigned m_nextId = 1;
};

}  // namespace eng::sdl
