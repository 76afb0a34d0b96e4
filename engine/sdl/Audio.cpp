/*
 * Plays one music track and many short effects through SDL2_mixer from bytes read into memory.
 * Music is read and started within playMusic(). An effect not yet in m_chunks takes a longer path:
 * playEffect() notes it in m_waiting and queues its name, decodeQueued() makes a chunk of it on
 * the decoder thread, and update() caches the chunk and starts the plays waiting for it. m_lock
 * covers the queue, the results and the m_busy and m_stop flags. The cache, m_waiting and the
 * channel tables have no lock and belong to the thread that calls playEffect() and update().
 */
#include "engine/sdl/Audio.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>

#ifdef __GLIBC__
#include <malloc.h>
#endif

#include "engine/Log.h"

namespace eng::sdl {

namespace {
constexpr int kChannels = 32;
int mixerVolume(float v) {
    return static_cast<int>(std::lround(std::clamp(v, 0.0f, 1.0f) * MIX_MAX_VOLUME));
}
}  // namespace

MixerAudio::MixerAudio(const FileLookup& files, bool silent) : m_files(files) {
    if (silent) return;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        log("sound: no sound device (%s); the game goes on without sound", SDL_GetError());
        return;
    }
    Mix_Init(MIX_INIT_MP3);
    if (Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
        log("sound: no sound device (%s); the game goes on without sound", Mix_GetError());
        // Undone here because the destructor returns early while m_open is false.
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return;
    }
    m_open = true;
    Mix_AllocateChannels(kChannels);
    m_channelOwner.assign(kChannels, 0);
}

// The order matters: the decoder thread must end before the mixer it decodes with is closed, and
// playback is halted before the chunks and music bytes it reads from are freed.
MixerAudio::~MixerAudio() {
    if (!m_open) return;
    stopDecoding();
    Mix_HaltChannel(-1);
    Mix_HaltMusic();
    freeMusic();
    for (auto& [name, e] : m_chunks)
        if (e.chunk) Mix_FreeChunk(e.chunk);
    Mix_CloseAudio();
    Mix_Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

std::optional<std::string> MixerAudio::load(const std::string& file, const char* what) {
    std::string why;
    std::optional<std::string> bytes = m_files.read(file, &why);
    if (!bytes) reportUnread(file, what, why);
    return bytes;
}

void MixerAudio::reportUnread(const std::string& file, const char* what, const std::string& why) {
    // insert() reports true just the first time a name is seen. Music and effects share the set,
    // so a name missing for both is logged once.
    if (m_reported.insert(file).second) log("%s \"%s\" %s", what, file.c_str(), why.c_str());
}

// Runs on the decoder thread, or on the caller's when there is none, so it touches no member but
// m_files. A failed read clears `found`; a failed decode leaves it true with a null chunk, and
// update() words its log line accordingly.
MixerAudio::Decoded MixerAudio::decode(std::string file) const {
    Decoded d;
    d.file = std::move(file);
    if (std::optional<std::string> bytes = m_files.read(d.file, &d.problem)) {
        // Effects are decoded whole here; the bytes can go afterwards. The stream is closed here:
        // the mixer does not close it when it cannot decode the sound.
        SDL_RWops* rw = SDL_RWFromConstMem(bytes->data(), static_cast<int>(bytes->size()));
        d.chunk = rw ? Mix_LoadWAV_RW(rw, 0) : nullptr;
        if (rw) SDL_RWclose(rw);
        if (!d.chunk) d.problem = Mix_GetError();
    } else {
        d.found = false;
    }
    return d;
}

void MixerAudio::decodeQueued() {
    std::unique_lock<std::mutex> lock(m_lock);
    for (;;) {
        m_wake.wait(lock, [this] { return m_stop || !m_queue.empty(); });
        // Checked before the queue is looked at, so names still queued at shutdown are dropped
        // undecoded.
        if (m_stop) return;
        std::string file = std::move(m_queue.front());
        m_queue.pop_front();
        // While a sound is being decoded it is in neither m_queue nor m_decoded. Without this flag
        // finishDecoding() would take the empty queue to mean that the work is done.
        m_busy = true;
        // Decoding runs unlocked so that playEffect() and update() need not wait for it.
        lock.unlock();
        Decoded d = decode(std::move(file));
#ifdef __GLIBC__
        // Decoding leaves the heap with holes that the frame's own allocations, made meanwhile,
        // keep from closing; their pages go back at once.
        malloc_trim(0);
#endif
        lock.lock();
        m_decoded.push_back(std::move(d));
        m_busy = false;
        m_anyDecoded.store(true, std::memory_order_release);
        m_idle.notify_all();
    }
}

void MixerAudio::stopDecoding() {
    if (!m_decoder) return;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_stop = true;
    }
    m_wake.notify_all();
    SDL_WaitThread(m_decoder, nullptr);
    m_decoder = nullptr;
    // Results that update() has not collected own their chunks, so they are freed here. The thread
    // has ended, so no lock is needed.
    for (Decoded& d : m_decoded)
        if (d.chunk) Mix_FreeChunk(d.chunk);
    m_decoded.clear();
    m_queue.clear();
}

void MixerAudio::update() {
    if (!m_anyDecoded.load(std::memory_order_acquire)) return;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_taken.swap(m_decoded);
        // Cleared under the same lock as the swap: a result pushed afterwards sets the flag again
        // and is found by the next call.
        m_anyDecoded.store(false, std::memory_order_relaxed);
    }
    for (Decoded& d : m_taken) {
        m_decoding.erase(d.file);
        if (!d.found) {
            reportUnread(d.file, "sound", d.problem);
        } else if (!d.chunk) {
            log("sound \"%s\" could not be decoded (%s)", d.file.c_str(), d.problem.c_str());
        }
        // A sound that failed is remembered as such and not tried again.
        m_chunks[d.file] = Effect{d.chunk, ++m_plays};
        if (d.chunk) m_cachedBytes += d.chunk->alen;
        // Starts each waiting play of this sound in the order asked, or drops them if it failed.
        // The index stays put after an erase because the next entry has moved into its place.
        for (size_t i = 0; i < m_waiting.size();) {
            if (m_waiting[i].file != d.file) {
                ++i;
                continue;
            }
            if (d.chunk) start(m_waiting[i].id, d.chunk, m_waiting[i].loop);
            m_waiting.erase(m_waiting.begin() + static_cast<std::ptrdiff_t>(i));
        }
        trimEffects(d.chunk);
    }
    m_taken.clear();
}

void MixerAudio::finishDecoding() {
    if (m_decoder) {
        std::unique_lock<std::mutex> lock(m_lock);
        // The lock's scope ends before update(), which locks the same non-recursive mutex.
        m_idle.wait(lock, [this] { return m_queue.empty() && !m_busy; });
    }
    update();
}

// Each pass frees the least recently played chunk that is idle. Failed sounds have no chunk and
// are skipped, so they stay remembered. If everything left is playing or is `keep`, it returns
// with the cache still over its limit.
void MixerAudio::trimEffects(const Mix_Chunk* keep) {
    while (m_cachedBytes > m_cacheLimit) {
        auto oldest = m_chunks.end();
        for (auto it = m_chunks.begin(); it != m_chunks.end(); ++it) {
            Mix_Chunk* c = it->second.chunk;
            if (!c || c == keep || (oldest != m_chunks.end() && it->second.lastPlayed >= oldest->second.lastPlayed))
                continue;
            bool playing = false;
            // A channel can still name its last chunk after finishing, so Mix_Playing() is asked
            // as well.
            for (int ch = 0; ch < kChannels && !playing; ++ch) playing = Mix_Playing(ch) && Mix_GetChunk(ch) == c;
            if (!playing) oldest = it;
        }
        if (oldest == m_chunks.end()) return;
        // Decoded again when it is next played.
        m_cachedBytes -= std::min<size_t>(m_cachedBytes, oldest->second.chunk->alen);
        Mix_FreeChunk(oldest->second.chunk);
        m_chunks.erase(oldest);
    }
}

size_t MixerAudio::releaseDecodedEffects() {
    const size_t before = m_cachedBytes, limit = m_cacheLimit;
    // A limit of zero makes trimEffects() free whatever is idle. With 900000 bytes cached and
    // 200000 of them playing, 700000 is returned.
    m_cacheLimit = 0;
    trimEffects(nullptr);
    m_cacheLimit = limit;
    return before - m_cachedBytes;
}

void MixerAudio::playMusic(const std::string& file, bool loop) {
    if (!m_open) {
        // load() is called here just for its log line about the missing file.
        if (!m_reported.count(file) && !m_files.exists(file)) load(file, "music");
        return;
    }
    // Read before the current music is halted, so a name that cannot be read leaves that music
    // playing.
    std::optional<std::string> bytes = load(file, "music");
    if (!bytes) return;
    Mix_HaltMusic();
    freeMusic();
    // Moved into the member before the stream is made, since the stream points into these bytes.
    m_musicBytes = std::move(*bytes);
    SDL_RWops* rw = SDL_RWFromConstMem(m_musicBytes.data(), static_cast<int>(m_musicBytes.size()));
    m_music = rw ? Mix_LoadMUS_RW(rw, 0) : nullptr;
    if (m_music) m_musicStream = rw;
    else if (rw) SDL_RWclose(rw);
    if (!m_music) {
        log("music \"%s\" could not be decoded (%s)", file.c_str(), Mix_GetError());
        return;
    }
    Mix_VolumeMusic(mixerVolume(m_musicVolume));
    if (Mix_PlayMusic(m_music, loop ? -1 : 1) != 0)
        log("music \"%s\" did not start (%s)", file.c_str(), Mix_GetError());
}

void MixerAudio::freeMusic() {
    // The mixer streams from the bytes while it plays: they and their stream go after it.
    if (m_music) Mix_FreeMusic(m_music);
    if (m_musicStream) SDL_RWclose(m_musicStream);
    m_music = nullptr;
    m_musicStream = nullptr;
    // Swapping with an empty string gives the memory back, where clear() could keep the capacity.
    std::string().swap(m_musicBytes);
}

void MixerAudio::stopMusic() {
    if (m_open) Mix_HaltMusic();
}

void MixerAudio::pauseMusic() {
    if (m_open) Mix_PauseMusic();
}

void MixerAudio::resumeMusic() {
    if (m_open) Mix_ResumeMusic();
}

void MixerAudio::setMusicVolume(float volume) {
    m_musicVolume = std::clamp(volume, 0.0f, 1.0f);
    if (m_open) Mix_VolumeMusic(mixerVolume(m_musicVolume));
}

unsigned MixerAudio::playEffect(const std::string& file, bool loop) {
    unsigned id = m_nextId++;
    // Zero is skipped on wrap-around because it marks a free channel in m_channelOwner.
    if (m_nextId == 0) m_nextId = 1;
    if (!m_open) {
        // Without a device nothing is decoded, but a missing sound is still reported once.
        if (!m_reported.count(file) && !m_files.exists(file)) load(file, "sound");
        return id;
    }
    // A sound that failed earlier is found here too, with a null chunk: the caller gets an id and
    // nothing plays.
    if (auto it = m_chunks.find(file); it != m_chunks.end()) {
        it->second.lastPlayed = ++m_plays;
        if (Mix_Chunk* c = it->second.chunk) {
            start(id, c, loop);
            trimEffects(c);
        }
        return id;
    }
    m_waiting.push_back({id, file, loop});
    // Already queued or being decoded: the m_waiting entry alone is enough to start this play too.
    if (!m_decoding.insert(file).second) return id;
    if (!m_decoder && !m_noThread) {
        m_decoder = SDL_CreateThread(
            [](void* self) {
                static_cast<MixerAudio*>(self)->decodeQueued();
                return 0;
            },
            "sound decoder", this);
        if (!m_decoder) {
            m_noThread = true;
            log("sound: no decoding thread (%s); effects are decoded as they are played", SDL_GetError());
        }
    }
    if (m_decoder) {
        {
            std::lock_guard<std::mutex> lock(m_lock);
            m_queue.push_back(file);
        }
        m_wake.notify_one();
    } else {
        // Without a thread the result takes the same way through m_decoded, and update() starts
        // the effect before this call returns.
        Decoded d = decode(file);
        {
            std::lock_guard<std::mutex> lock(m_lock);
            m_decoded.push_back(std::move(d));
        }
        m_anyDecoded.store(true, std::memory_order_release);
        update();
    }
    return id;
}

void MixerAudio::start(unsigned id, Mix_Chunk* c, bool loop) {
    // The count here is of extra repeats, so 0 plays once; Mix_PlayMusic() takes 1 for that.
    int channel = Mix_PlayChannel(-1, c, loop ? -1 : 0);
    // All channels busy: the effect is dropped, as a phone's sound pool would.
    if (channel < 0 || channel >= static_cast<int>(m_channelOwner.size())) return;
    // An effect that ended by itself keeps its entries until its channel is reused; its id is
    // forgotten here.
    if (unsigned old = m_channelOwner[static_cast<size_t>(channel)]) m_channels.erase(old);
    m_channelOwner[static_cast<size_t>(channel)] = id;
    m_channels[id] = channel;
    Mix_Volume(channel, mixerVolume(m_effectsVolume));
}

void MixerAudio::stopEffect(unsigned id) {
    // One still waiting for its sound never starts.
    for (size_t i = 0; i < m_waiting.size(); ++i)
        if (m_waiting[i].id == id) {
            m_waiting.erase(m_waiting.begin() + static_cast<std::ptrdiff_t>(i));
            return;
        }
    auto it = m_channels.find(id);
    if (it == m_channels.end()) return;
    int channel = it->second;
    m_channels.erase(it);
    if (m_channelOwner[static_cast<size_t>(channel)] != id) return;
    m_channelOwner[static_cast<size_t>(channel)] = 0;
    Mix_HaltChannel(channel);
}

void MixerAudio::stopAllEffects() {
    if (!m_open) return;
    // Sounds still being decoded are cached when they are done, but these plays of them no longer
    // start.
    m_waiting.clear();
    Mix_HaltChannel(-1);
    std::fill(m_channelOwner.begin(), m_channelOwner.end(), 0u);
    m_channels.clear();
}

void MixerAudio::setEffectsVolume(float volume) {
    m_effectsVolume = std::clamp(volume, 0.0f, 1.0f);
    if (m_open) Mix_Volume(-1, mixerVolume(m_effectsVolume));
}

}  // namespace eng::sdl
