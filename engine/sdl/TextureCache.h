// Picture textures on a memory budget: decoded on worker threads ahead of the frame that first
// draws them, uploaded on the main thread, released when no scene holds them.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/DrawList.h"
#include "engine/Files.h"
#include "engine/sdl/Layout.h"

struct SDL_Renderer;
struct SDL_Texture;

namespace eng::sdl {

// Sets up the C heap for pictures that come and go in megabytes, shared by every thread (see
// TextureCache.cpp). Must run before the first thread other than the main one allocates: a thread
// that allocates before it keeps a heap of its own, and later threads may be handed that one.
// Once is enough; the cache calls it too.
void tuneHeap();
// Has the driver keep the texture's pixels in BGRA order (an ARGB8888 texture of SDL's desktop GL
// renderer, whose storage it makes anew, its contents undefined): SDL asks for RGBA storage, which
// keeps Mesa's CPU rasteriser off its fast path for upright rectangles. False, and the texture
// untouched, for any other texture or renderer.
bool storeInPixelOrder(SDL_Renderer* renderer, SDL_Texture* texture);

// The renderer asks it for a picture's texture by id. One frame goes: setHeld(), prepare(), the
// renderer's texture() calls while it draws, endFrame().
class TextureCache {
public:
    // What a frame does when a picture it draws is still being decoded.
    enum class Missing {
        Wait,  // waits for it (offscreen frames, screenshots: they must be complete)
        Hold,  // is not drawn, so the window keeps showing the last whole frame; the next one tries again
    };
    struct Options {
        size_t budgetBytes = kDefaultTextureBudget;
        // Decoding threads; -1 picks one or two by the machine, 0 decodes on the calling thread.
        int workers = -1;
        // Frames a picture that no scene holds stays resident after it was last drawn, and the
        // most such pictures may take (the least recently drawn go first).
        int keepFrames = 30;
        size_t spareBytes = size_t(4) << 20;
        // Time a frame may spend uploading decoded pictures; at least one goes up per frame.
        double uploadMillis = 4;
        // While frames are held for pictures still decoding, the frame whose uploads complete
        // them is held too when those uploads took longer than this (0: never): the last whole
        // frame stays up a moment longer, and the first frame drawn does not pay for them.
        double holdAfterMillis = 2;
        // A window frame (Missing::Hold) decodes small pictures it draws on the spot, rather than
        // wait for a worker, for at most this long, and only when nothing else holds it back: a
        // frame that waits for a larger picture anyway leaves them to the workers too.
        double decodeHereMillis = 2;
    };
    TextureCache(SDL_Renderer* renderer, PictureCache& pictures);
    TextureCache(SDL_Renderer* renderer, PictureCache& pictures, const Options& options);
    ~TextureCache();
    TextureCache(const TextureCache&) = delete;
    TextureCache& operator=(const TextureCache&) = delete;

    // The pictures the scenes on show hold (see collectScenePictures), visible or not: decoded
    // ahead and kept while held. `scenes` names the scenes; when it changes, pictures neither held
    // nor drawn go at once.
    void setHeld(const std::vector<int>& ids, uintptr_t scenes);
    // Gets every picture `list` draws ready. True when the frame can be drawn; false only under
    // Hold, while one of them is still decoding, or when the frame after such a one spent more
    // than Options::holdAfterMillis uploading the last of them. A frame held so is not drawn and
    // has been ended (endFrame() is not called for it).
    // Under Hold, a quad whose picture is still decoding does not hold the frame when its node
    // asked for a picture of the same size in an earlier frame and that one is resident: the frame
    // is drawn with the last such picture in its place (see standIns()). So a sprite that moves on
    // to a picture not decoded yet (an animation outrunning its decoding on a slow machine) shows
    // the newest of its pictures that is, and the rest of the screen goes on; a node that has had
    // none decoded yet still holds the frame, so no screen shows half drawn.
    bool prepare(const DrawList& list, Missing policy);
    // After prepare() returned true: the quads of its list to draw with another picture, and which.
    struct StandIn {
        size_t quad;
        int picture;
    };
    const std::vector<StandIn>& standIns() const { return m_standIns; }
    // The picture's texture for the frame being drawn; null when it has none (missing, refused,
    // broken, or not decoded yet).
    SDL_Texture* texture(int id);
    // True when the picture's every pixel has alpha 255 (known once it is decoded).
    bool opaque(int id) const;
    // Which part of the picture can show, and what of it hides what lies below (known once decoded).
    const PictureShape& shape(int id) const;
    // Where the picture lies in its texture: within a clear margin, for small pictures on SDL's
    // desktop GL renderer.
    TextureMargin margin(int id) const;
    // Counts the picture's uploads: a texture made again after a release has a new number.
    uint32_t version(int id) const;
    // After a frame is drawn: releases what no scene holds and was not drawn lately, then what the
    // budget cannot hold, least recently drawn first. Never what this frame drew or needs.
    void endFrame();
    // Waits until everything queued is decoded and uploaded (or dropped for want of room).
    void settle();
    // Releases every texture the last frame did not draw, for the host's low-memory event; returns
    // the bytes released. What a scene holds comes back when it is drawn.
    size_t releaseUnused();
    // Forgets every texture, for a renderer whose textures are gone (a lost graphics context):
    // each is made again from its picture when a frame next draws or holds it.
    void releaseAll();

    // True when the picture has a texture now.
    bool isResident(int id) const {
        return id >= 0 && static_cast<size_t>(id) < m_entries.size() && m_entries[static_cast<size_t>(id)].texture;
    }
    size_t residentBytes() const { return m_resident + m_reusableBytes; }
    size_t peakResidentBytes() const { return m_peak; }
    size_t residentCount() const;
    // Pictures uploaded since the cache was made (a picture released and drawn again counts twice).
    size_t uploads() const { return m_uploads; }
    const Options& options() const { return m_options; }

private:
    enum class State : uint8_t { None, Queued, Ready, Failed };
    struct Entry {
        SDL_Texture* texture = nullptr;
        size_t bytes = 0;
        State state = State::None;
        bool opaque = false;
        uint32_t version = 0;
        PictureShape shape;
        TextureMargin margin;
        uint64_t lastDrawn = 0, held = 0, needed = 0;
        uint64_t counted = 0;  // the prepare() call that last counted it
        // The node that last asked for it to be drawn (its unique id, 0 for none: an address may be
        // reused once the node is gone), and in which frame (within these scenes).
        uint64_t askedBy = 0;
        uint64_t askedAt = 0;
        int priority = 0;
        size_t queuedBytes = 0;
    };
    struct Job {
        int id;
        int priority;
        uint64_t order;
        size_t decodedBytes;
        std::string name;   // read through the file lookup
        std::string bytes;  // or decoded from these (pictures embedded in particle files)
    };
    struct Result;

    Entry& entry(int id);
    void queue(int id, int priority);
    // Uploads what the workers have decoded, the most wanted first, for about `millis` (at least
    // one); returns the milliseconds it spent.
    double collect(double millis);
    void upload(Result& r);
    void unqueue(Entry& e);
    // Releases what the frame does not draw until `bytes` more fit in the budget; what a scene
    // holds only when `evenHeld`. False when they still do not fit.
    bool makeRoom(size_t bytes, bool evenHeld);
    // Its texture may be kept for a picture of its size on its way, unless room is being made.
    void release(int id, bool mayKeep = true);
    // A texture of a released picture, kept when a picture of its size is on its way: making one
    // anew costs the first touch of all its storage (about 2 ms for a full-screen one here).
    // Returns false when it is not worth keeping.
    bool keepForReuse(SDL_Texture* texture, size_t bytes);
    // One kept for `width` x `height`, now the caller's; null when there is none.
    SDL_Texture* takeReusable(int width, int height);
    // Destroys those kept for longer than a few frames, or all of them.
    void dropReusable(bool all);
    // Orders m_order's pictures as they should go when room is needed.
    void sortForRelease();
    Result decodeJob(const Job& job) const;
    // Larger than this renderer's textures can be.
    bool tooLarge(const PictureInfo& info) const {
        return m_maxSide > 0 && (info.width > m_maxSide || info.height > m_maxSide);
    }
    // Returns the heap's free pages to the system.
    static void giveBackHeap();
    void work();

    SDL_Renderer* m_renderer;
    PictureCache& m_pictures;
    Options m_options;
    PictureLimits m_limits;  // a copy: the workers read it
    uint32_t m_format = 0;
    bool m_swizzle = false;
    bool m_desktopGl = false;  // SDL's desktop GL renderer
    int m_maxSide = 0;
    std::vector<Entry> m_entries;
    uint64_t m_frame = 1;
    uint64_t m_prepares = 0;
    uintptr_t m_scenes = 0;
    bool m_scenesChanged = false;
    bool m_heldForPictures = false;  // the last prepare() held its frame for a picture decoding
    // While prepare() queues a frame's pictures: until when small ones may be decoded here (a
    // performance counter, already past when the frame waits anyway; 0: no limit).
    uint64_t m_decodeHereUntil = 0;
    size_t m_resident = 0, m_peak = 0, m_uploads = 0;
    struct Reusable {
        SDL_Texture* texture;
        int width, height;
        size_t bytes;
        uint64_t since;  // the frame it was released in
    };
    std::vector<Reusable> m_reusable;
    size_t m_reusableBytes = 0;  // counted as resident: they are
    size_t m_queuedBytes = 0;  // decoded size of the pictures queued or decoding
    bool m_overBudgetLogged = false;
    std::vector<int> m_order;  // scratch for releasing by age
    std::vector<StandIn> m_standIns;
    // What can be drawn in place of the quad's picture, -1 when nothing.
    int standInFor(const DrawQuad& q) const;

    // Shared with the workers, under m_lock.
    std::mutex m_lock;
    std::condition_variable m_wake, m_done;
    std::vector<Job> m_jobs;
    std::vector<std::unique_ptr<Result>> m_results;
    std::vector<std::unique_ptr<Result>> m_taken;  // main thread: results waiting for upload
    size_t m_backlog = 0;  // bytes being decoded or decoded and not yet uploaded
    uint64_t m_nextOrder = 0;
    bool m_stop = false;
    std::vector<std::thread> m_workers;
};

}  // namespace eng::sdl
