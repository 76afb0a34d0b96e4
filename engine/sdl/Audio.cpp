/*
 * Plays music and effects through SDL2_mixer, or just keeps volumes and hands out ids when no
 * device is open. Both kinds of sound get their bytes through load. Music is streamed one track at
 * a time, so its bytes and stream live until freeMusic; effects are decoded whole into a cache
 * that trimEffects cuts back after a play. m_channels maps an effect id to its channel and
 * m_channelOwner maps the channel back to the id, so the two must change together.
 */
#include "engine/sdl/Audio.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>

#include "engine/Log.h"

namespace eng::sdl {

namespace {
constexpr int kChannels = 32;
// Clamps to 0..1 and scales to the mixer's range, where MIX_MAX_VOLUME is 128: 0.5 gives 64, and
// 1.7 gives 128.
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
        // The destructor returns early while m_open is false, so the audio subsystem is given back
        // here.
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return;
    }
    m_open = true;
    Mix_AllocateChannels(kChannels);
    // Indexed by channel number; 0 means no owner, which is why playEffect never hands out id 0.
    m_channelOwner.assign(kChannels, 0);
}

MixerAudio::~MixerAudio() {
    if (!m_open) return;
    // Playback stops before the sounds are freed, and they are freed before the device closes.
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
    // The insert succeeds only the first time a name fails, which limits the log to one line per
    // name.
    if (!bytes && m_reported.insert(file).second) log("%s \"%s\" %s", what, file.c_str(), why.c_str());
    return bytes;
}

Mix_Chunk* MixerAudio::chunk(const std::string& file) {
    // A failed sound is found here too, with a null chunk, so it is not read or decoded again.
    if (auto it = m_chunks.find(file); it != m_chunks.end()) {
        it->second.lastPlayed = ++m_plays;
        return it->second.chunk;
    }
    Mix_Chunk* c = nullptr;
    if (std::optional<std::string> bytes = load(file, "sound")) {
        // Effects are decoded whole here; the bytes can go afterwards.
        SDL_RWops* rw = SDL_RWFromConstMem(bytes->data(), static_cast<int>(bytes->size()));
        // The stream is closed here: the mixer does not close it when it cannot decode the sound.
        c = rw ? Mix_LoadWAV_RW(rw, 0) : nullptr;
        if (rw) SDL_RWclose(rw);
        if (!c) log("sound \"%s\" could not be decoded (%s)", file.c_str(), Mix_GetError());
    }
    // m_plays is a running count, not a clock: a higher value means played more recently, and no
    // two entries share one.
    m_chunks.emplace(file, Effect{c, ++m_plays});
    if (c) m_cachedBytes += c->alen;
    return c;
}

void MixerAudio::trimEffects(const Mix_Chunk* keep) {
    // Each pass frees the least recently played idle chunk. With a limit of 100 and chunks of 60,
    // 50 and 30 bytes, oldest first, the total of 140 drops to 80 after one pass.
    while (m_cachedBytes > m_cacheLimit) {
        auto oldest = m_chunks.end();
        for (auto it = m_chunks.begin(); it != m_chunks.end(); ++it) {
            Mix_Chunk* c = it->second.chunk;
            if (!c || c == keep || (oldest != m_chunks.end() && it->second.lastPlayed >= oldest->second.lastPlayed))
                continue;
            bool playing = false;
            // Mix_GetChunk can still name the last chunk of a channel that has finished, so
            // Mix_Playing is asked as well.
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

void MixerAudio::playMusic(const std::string& file, bool loop) {
    if (!m_open) {
        if (!m_reported.count(file) && !m_files.exists(file)) load(file, "music");
        return;
    }
    // Read before the halt, so a name that cannot be read leaves the current track playing.
    std::optional<std::string> bytes = load(file, "music");
    if (!bytes) return;
    Mix_HaltMusic();
    freeMusic();
    // The stream points into m_musicBytes without copying, so the bytes must be in their final
    // place before it is opened.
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
    // Mix_PlayMusic counts plays, so 1 is once; Mix_PlayChannel in playEffect counts repeats, so
    // there 0 is once. In both, -1 loops without end.
    if (Mix_PlayMusic(m_music, loop ? -1 : 1) != 0)
        log("music \"%s\" did not start (%s)", file.c_str(), Mix_GetError());
}

void MixerAudio::freeMusic() {
    // The mixer streams from the bytes while it plays: they and their stream go after it.
    if (m_music) Mix_FreeMusic(m_music);
    if (m_musicStream) SDL_RWclose(m_musicStream);
    m_music = nullptr;
    m_musicStream = nullptr;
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
    if (m_nextId == 0) m_nextId = 1;
    Mix_Chunk* c = m_open ? chunk(file) : nullptr;
    // Without a device nothing is decoded, but a missing sound is still reported once.
    if (!m_open && !m_reported.count(file) && !m_files.exists(file)) load(file, "sound");
    if (!c) return id;
    int channel = Mix_PlayChannel(-1, c, loop ? -1 : 0);
    // Trimmed only after the play has begun, and before the early return, so the cache shrinks
    // even when no channel was free.
    trimEffects(c);
    // All channels busy: the effect is dropped, as a phone's sound pool would.
    if (channel < 0 || channel >= static_cast<int>(m_channelOwner.size())) return id;
    // The channel's earlier effect ended by itself without any notice here; its id is forgotten
    // now that the channel is reused.
    if (unsigned old = m_channelOwner[static_cast<size_t>(channel)]) m_channels.erase(old);
    m_channelOwner[static_cast<size_t>(channel)] = id;
    m_channels[id] = channel;
    Mix_Volume(channel, mixerVolume(m_effectsVolume));
    return id;
}

void MixerAudio::stopEffect(unsigned id) {
    auto it = m_channels.find(id);
    // Ids that never got a channel, were already stopped or lost their channel to a later effect
    // end here.
    if (it == m_channels.end()) return;
    int channel = it->second;
    m_channels.erase(it);
    if (m_channelOwner[static_cast<size_t>(channel)] != id) return;
    m_channelOwner[static_cast<size_t>(channel)] = 0;
    Mix_HaltChannel(channel);
}

void MixerAudio::stopAllEffects() {
    if (!m_open) return;
    Mix_HaltChannel(-1);
    std::fill(m_channelOwner.begin(), m_channelOwner.end(), 0u);
    m_channels.clear();
}

void MixerAudio::setEffectsVolume(float volume) {
    m_effectsVolume = std::clamp(volume, 0.0f, 1.0f);
    if (m_open) Mix_Volume(-1, mixerVolume(m_effectsVolume));
}

}  // namespace eng::sdl
