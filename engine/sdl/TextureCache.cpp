#include "engine/sdl/TextureCache.h"

#ifdef __linux__
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

#include <SDL.h>
#include <SDL_opengl.h>

#include <algorithm>
#include <cstring>

#ifdef __GLIBC__
#include <malloc.h>
#endif

#include "engine/Log.h"
#include "engine/Node.h"
#include "engine/PngDecoder.h"

namespace eng::sdl {

namespace {

// SDL's desktop GL renderer, the one that runs on Mesa's CPU rasteriser here.
bool desktopGl(const SDL_RendererInfo& info) {
    return info.name && std::strcmp(info.name, "opengl") == 0;
}

}  // namespace

bool storeInPixelOrder(SDL_Renderer* renderer, SDL_Texture* texture) {
    SDL_RendererInfo info{};
    if (!texture || SDL_GetRendererInfo(renderer, &info) != 0 || !desktopGl(info)) return false;
    Uint32 format = 0;
    int w = 0, h = 0;
    if (SDL_QueryTexture(texture, &format, nullptr, &w, &h) != 0 || format != SDL_PIXELFORMAT_ARGB8888)
        return false;
    using TexImage = void (*)(GLenum, GLint, GLint, GLsizei, GLsizei, GLint, GLenum, GLenum, const void*);
    static const auto texImage = reinterpret_cast<TexImage>(SDL_GL_GetProcAddress("glTexImage2D"));
    if (!texImage || SDL_GL_BindTexture(texture, nullptr, nullptr) != 0) return false;
    // An unsized internal format lets the driver keep the pixels as they come, BGRA.
    texImage(GL_TEXTURE_2D, 0, GL_RGBA, w, h, 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, nullptr);
    SDL_GL_UnbindTexture(texture);
    return true;
}

namespace {

// Priorities of decoding: what the frame draws, then the next frames of animations, then whatever
// the scenes hold out of sight.
constexpr int kNeeded = 3, kUpcoming = 2, kHeld = 1;
// An announced animation frame is kept this many frames after it was last announced, drawn or
// not. Animations announce their next frames in every frame, so one they have passed goes soon:
// on a slow machine an animation outruns its decoding, and the frames it skipped would otherwise
// pile up.
constexpr uint64_t kUpcomingFrames = 8;
// Released textures kept for pictures of their size on their way: at most this many, of at least
// this size, for at most this many frames.
constexpr size_t kMostReusable = 4;
constexpr size_t kReusableFrom = size_t(1) << 20;
constexpr uint64_t kReusableFrames = 8;
// Decoded pixels being decoded or waiting for the main thread, about one full-screen picture: a
// worker starts a picture only while it fits beside them (or when there are none: a larger one
// goes alone).
constexpr size_t kMaxBacklog = size_t(3) << 20;
// Pictures this small are decoded on the spot rather than holding a frame for them.
constexpr uint64_t kDecodeNowBytes = 256 * 1024;

double millisSince(uint64_t start) {
    return double(SDL_GetPerformanceCounter() - start) * 1000.0 / double(SDL_GetPerformanceFrequency());
}

}  // namespace

struct TextureCache::Result {
    int id = -1;
    DecodedPicture picture;
    PictureShape shape;  // worked out on the worker too: it reads every pixel
    std::string problem;  // a read failure: the file lookup's words
};

void tuneHeap() {
#ifdef __GLIBC__
    // Pictures come and go in megabytes. glibc raises its mmap threshold after the first such free,
    // and from then on keeps freed pixels in a heap it seldom gives back; a fixed threshold returns
    // every released picture to the system. Smaller pictures are decoded on the workers too, and
    // sounds on theirs: with one heap for every thread, what one frees another reuses, where heaps
    // of their own would each keep what was freed in them (a screen's worth of small pictures, a
    // sound's decoding buffers) out of everyone else's reach.
    static const bool tuned = mallopt(M_MMAP_THRESHOLD, 256 * 1024) == 1 && mallopt(M_ARENA_MAX, 1) == 1;
    (void)tuned;
#endif
}

TextureCache::TextureCache(SDL_Renderer* renderer, PictureCache& pictures)
    : TextureCache(renderer, pictures, Options{}) {}

TextureCache::TextureCache(SDL_Renderer* renderer, PictureCache& pictures, const Options& options)
    : m_renderer(renderer), m_pictures(pictures), m_options(options), m_limits(pictures.limits()) {
    tuneHeap();
    SDL_RendererInfo info{};
    bool software = false, rgba = false;
    if (SDL_GetRendererInfo(renderer, &info) == 0) {
        software = (info.flags & SDL_RENDERER_SOFTWARE) != 0;
        for (Uint32 i = 0; i < info.num_texture_formats; ++i)
            if (info.texture_formats[i] == SDL_PIXELFORMAT_RGBA32) rgba = true;
        if (info.max_texture_width > 0 && info.max_texture_height > 0)
            m_maxSide = std::min(info.max_texture_width, info.max_texture_height);
    }
    // The software renderer blits fastest from its own pixel order, and so does Mesa's CPU
    // rasteriser, whose fast path for upright rectangles reads BGRA pictures only (see
    // storeInPixelOrder()); other GL renderers take the decoder's order as is.
    m_desktopGl = !software && desktopGl(info);
    m_format = !software && !m_desktopGl && rgba ? SDL_PIXELFORMAT_RGBA32 : SDL_PIXELFORMAT_BGRA32;
    m_swizzle = m_format == SDL_PIXELFORMAT_BGRA32;
    int workers = m_options.workers;
    if (workers < 0) workers = std::thread::hardware_concurrency() > 2 ? 2 : 1;
    m_options.workers = workers;
    m_reusable.reserve(kMostReusable);
    for (int i = 0; i < workers; ++i) m_workers.emplace_back([this] { work(); });
}

TextureCache::~TextureCache() {
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_stop = true;
    }
    m_wake.notify_all();
    for (std::thread& t : m_workers) t.join();
    for (Entry& e : m_entries)
        if (e.texture) SDL_DestroyTexture(e.texture);
    dropReusable(true);
}

TextureCache::Entry& TextureCache::entry(int id) {
    if (static_cast<size_t>(id) >= m_entries.size()) {
        m_entries.resize(std::max(m_pictures.count(), static_cast<size_t>(id) + 1));
        // Releasing by age lists at most every entry; grown here, it never grows within a frame.
        m_order.reserve(m_entries.size());
    }
    return m_entries[static_cast<size_t>(id)];
}

size_t TextureCache::residentCount() const {
    size_t n = 0;
    for (const Entry& e : m_entries) n += e.texture != nullptr;
    return n;
}

TextureMargin TextureCache::margin(int id) const {
    return id >= 0 && static_cast<size_t>(id) < m_entries.size() ? m_entries[static_cast<size_t>(id)].margin
                                                                 : TextureMargin{};
}

const PictureShape& TextureCache::shape(int id) const {
    static const PictureShape none;
    return id >= 0 && static_cast<size_t>(id) < m_entries.size() ? m_entries[static_cast<size_t>(id)].shape : none;
}

uint32_t TextureCache::version(int id) const {
    return id >= 0 && static_cast<size_t>(id) < m_entries.size() ? m_entries[static_cast<size_t>(id)].version : 0;
}

bool TextureCache::opaque(int id) const {
    return id >= 0 && static_cast<size_t>(id) < m_entries.size() && m_entries[static_cast<size_t>(id)].opaque;
}

// ---- decoding -------------------------------------------------------------------------------

TextureCache::Result TextureCache::decodeJob(const Job& job) const {
    Result r;
    r.id = job.id;
    std::optional<std::string> read;
    if (job.bytes.empty()) {
        read = m_pictures.files().read(job.name, &r.problem);
        if (!read) return r;
    }
    r.picture = decodePng(job.bytes.empty() ? std::string_view(*read) : std::string_view(job.bytes),
                          m_limits);
    if (r.picture.ok() && m_swizzle) {
        uint8_t* px = r.picture.pixels.get();
        for (size_t i = 0, n = r.picture.bytes(); i < n; i += 4) std::swap(px[i], px[i + 2]);
    }
    // Either byte order keeps alpha in the fourth byte.
    if (r.picture.ok())
        r.shape = pictureShape(r.picture.pixels.get() + 3, r.picture.width, r.picture.height, r.picture.width * 4, 4);
    return r;
}

void TextureCache::work() {
#ifdef __linux__
    // Decoding ahead is background work: the frame's own threads (the game's, the GL driver's)
    // come first when they share a core with it, and it has the core whenever they wait.
    setpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)), 10);
#endif
    std::unique_lock<std::mutex> lock(m_lock);
    for (;;) {
        auto best = m_jobs.end();
        m_wake.wait(lock, [this, &best] {
            if (m_stop) return true;
            best = std::min_element(m_jobs.begin(), m_jobs.end(), [](const Job& a, const Job& b) {
                return a.priority != b.priority ? a.priority > b.priority : a.order < b.order;
            });
            return best != m_jobs.end() && (m_backlog == 0 || m_backlog + best->decodedBytes <= kMaxBacklog);
        });
        if (m_stop) return;
        Job job = std::move(*best);
        m_jobs.erase(best);
        m_backlog += job.decodedBytes;
        lock.unlock();
        auto result = std::make_unique<Result>(decodeJob(job));
        lock.lock();
        // What it came to (nothing, when it failed) is what waits.
        m_backlog -= std::min(m_backlog, job.decodedBytes - std::min(job.decodedBytes, result->picture.bytes()));
        m_results.push_back(std::move(result));
        m_done.notify_all();
    }
}

void TextureCache::queue(int id, int priority) {
    Entry& e = entry(id);
    if (e.state == State::Ready || e.state == State::Failed) return;
    const PictureInfo& info = m_pictures.info(id);
    // The picture cache has said why already.
    if (!info.ok) {
        e.state = State::Failed;
        return;
    }
    if (tooLarge(info)) {
        log("picture \"%s\" is too large for this renderer: %d x %d, at most %d on a side", info.name.c_str(),
            info.width, info.height, m_maxSide);
        e.state = State::Failed;
        return;
    }
    if (e.state == State::Queued) {
        if (priority <= e.priority) return;
        e.priority = priority;
        std::lock_guard<std::mutex> hold(m_lock);
        for (Job& j : m_jobs)
            if (j.id == id) j.priority = priority;
        return;
    }
    // Decoding ahead stays within the budget; what a frame draws is decoded whatever it costs.
    if (priority < kNeeded && m_resident + m_queuedBytes + info.decodedBytes() > m_options.budgetBytes) return;
    e.state = State::Queued;
    e.priority = priority;
    e.queuedBytes = static_cast<size_t>(info.decodedBytes());
    m_queuedBytes += e.queuedBytes;
    Job job{id, priority, m_nextOrder++, e.queuedBytes, info.bytes.empty() ? info.name : std::string(), info.bytes};
    // Without workers, and for small pictures the frame is waiting for, decoding here is quickest.
    const bool decodeHere = priority == kNeeded && info.decodedBytes() <= kDecodeNowBytes &&
                            (m_decodeHereUntil == 0 || SDL_GetPerformanceCounter() < m_decodeHereUntil);
    if (m_workers.empty() || decodeHere) {
        Result r = decodeJob(job);
        upload(r);
        return;
    }
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_jobs.push_back(std::move(job));
    }
    m_wake.notify_one();
}

// ---- uploading and releasing ----------------------------------------------------------------

double TextureCache::collect(double millis) {
    {
        std::lock_guard<std::mutex> hold(m_lock);
        for (auto& r : m_results) m_taken.push_back(std::move(r));
        m_results.clear();
    }
    if (m_taken.empty()) return 0;
    // What a frame waits for goes up first.
    std::stable_sort(m_taken.begin(), m_taken.end(), [this](const auto& a, const auto& b) {
        return entry(a->id).priority > entry(b->id).priority;
    });
    uint64_t start = SDL_GetPerformanceCounter();
    size_t done = 0, freed = 0;
    while (done < m_taken.size() && (done == 0 || millisSince(start) < millis)) {
        freed += m_taken[done]->picture.bytes();
        upload(*m_taken[done]);
        ++done;
    }
    m_taken.erase(m_taken.begin(), m_taken.begin() + static_cast<std::ptrdiff_t>(done));
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_backlog -= std::min(m_backlog, freed);
    }
    m_wake.notify_all();
    return millisSince(start);
}

void TextureCache::unqueue(Entry& e) {
    m_queuedBytes -= std::min(m_queuedBytes, e.queuedBytes);
    e.queuedBytes = 0;
}

void TextureCache::upload(Result& r) {
    Entry& e = entry(r.id);
    // No longer wanted while it was decoding.
    if (e.state != State::Queued) return;
    unqueue(e);
    const PictureInfo& info = m_pictures.info(r.id);
    if (!r.problem.empty() || !r.picture.ok()) {
        if (!r.problem.empty())
            log("picture \"%s\" %s", info.name.c_str(), r.problem.c_str());
        else if (info.path.empty())
            log("picture \"%s\" %s", info.name.c_str(), r.picture.problem.c_str());
        else
            log("picture \"%s\" %s (%s)", info.name.c_str(), r.picture.problem.c_str(), info.path.c_str());
        e.state = State::Failed;
        return;
    }
    const DecodedPicture& p = r.picture;
    const TextureMargin margin = m_desktopGl ? TextureMargin::forPicture(p.width, p.height) : TextureMargin{};
    const int tw = p.width + 2 * margin.x, th = p.height + 2 * margin.y;
    const size_t bytes = static_cast<size_t>(tw) * static_cast<size_t>(th) * 4;
    // Room is made before the texture is: the resident figure stays within the budget whenever
    // what the frame draws fits in it. Pictures ahead of time only take the room of those no scene holds.
    // A texture kept for its size takes no more room than it did.
    SDL_Texture* t = takeReusable(tw, th);
    if (t) {
        // As a new one starts: the renderer sets the sampling it wants.
        SDL_SetTextureScaleMode(t, SDL_ScaleModeLinear);
    } else {
        if (!makeRoom(bytes, e.priority == kNeeded) && e.priority < kNeeded) {
            e.state = State::None;
            return;
        }
        t = SDL_CreateTexture(m_renderer, m_format, SDL_TEXTUREACCESS_STATIC, tw, th);
        storeInPixelOrder(m_renderer, t);
    }
    bool ok = t != nullptr;
    if (ok && margin.any()) {
        // The margin is clear: zeros, which every blend the renderer turns pictures with leaves as is.
        static const std::vector<uint8_t> clear(static_cast<size_t>(TextureMargin::kLargestTexture) *
                                                TextureMargin::kLargestTexture * 4);
        ok = SDL_UpdateTexture(t, nullptr, clear.data(), tw * 4) == 0;
        const SDL_Rect inside{margin.x, margin.y, p.width, p.height};
        ok = ok && SDL_UpdateTexture(t, &inside, p.pixels.get(), p.width * 4) == 0;
    } else if (ok) {
        ok = SDL_UpdateTexture(t, nullptr, p.pixels.get(), p.width * 4) == 0;
    }
    if (!ok) {
        log("picture \"%s\" could not be made a texture (%s)", info.name.c_str(), SDL_GetError());
        if (t) SDL_DestroyTexture(t);
        e.state = State::Failed;
        return;
    }
    SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
    e.texture = t;
    ++e.version;
    e.shape = r.shape;
    e.margin = margin;
    e.bytes = bytes;
    e.opaque = p.opaque;
    e.state = State::Ready;
    m_pictures.setOpaque(r.id, p.opaque);
    m_resident += e.bytes;
    m_peak = std::max(m_peak, m_resident + m_reusableBytes);
    ++m_uploads;
}

bool TextureCache::keepForReuse(SDL_Texture* texture, size_t bytes) {
    if (bytes < kReusableFrom || m_reusable.size() >= kMostReusable) return false;
    int w = 0, h = 0;
    if (SDL_QueryTexture(texture, nullptr, nullptr, &w, &h) != 0) return false;
    // Pictures of that size that this frame or the scenes want and that have no texture yet, less
    // the textures kept for them already.
    size_t coming = 0;
    for (size_t i = 0; i < m_entries.size(); ++i) {
        const Entry& e = m_entries[i];
        if ((e.state != State::None && e.state != State::Queued) || (e.needed != m_frame && e.held < m_frame))
            continue;
        const PictureInfo& info = m_pictures.info(int(i));
        coming += info.ok && info.width == w && info.height == h;
    }
    for (const Reusable& r : m_reusable) coming -= std::min<size_t>(coming, r.width == w && r.height == h);
    if (coming == 0) return false;
    m_reusable.push_back({texture, w, h, bytes, m_frame});
    m_reusableBytes += bytes;
    return true;
}

SDL_Texture* TextureCache::takeReusable(int width, int height) {
    for (size_t i = 0; i < m_reusable.size(); ++i) {
        if (m_reusable[i].width != width || m_reusable[i].height != height) continue;
        SDL_Texture* t = m_reusable[i].texture;
        m_reusableBytes -= m_reusable[i].bytes;
        m_reusable.erase(m_reusable.begin() + static_cast<std::ptrdiff_t>(i));
        return t;
    }
    return nullptr;
}

void TextureCache::dropReusable(bool all) {
    for (size_t i = 0; i < m_reusable.size();) {
        if (!all && m_frame - m_reusable[i].since <= kReusableFrames) {
            ++i;
            continue;
        }
        SDL_DestroyTexture(m_reusable[i].texture);
        m_reusableBytes -= m_reusable[i].bytes;
        m_reusable.erase(m_reusable.begin() + static_cast<std::ptrdiff_t>(i));
    }
}

void TextureCache::sortForRelease() {
    // What nobody holds goes first, then the longest unused.
    std::sort(m_order.begin(), m_order.end(), [this](int a, int b) {
        const Entry &x = m_entries[size_t(a)], &y = m_entries[size_t(b)];
        bool xh = x.held >= m_frame, yh = y.held >= m_frame;
        if (xh != yh) return !xh;
        return std::max(x.lastDrawn, x.held) < std::max(y.lastDrawn, y.held);
    });
}

bool TextureCache::makeRoom(size_t bytes, bool evenHeld) {
    // Kept textures go first: they are only worth what they save.
    if (m_resident + m_reusableBytes + bytes > m_options.budgetBytes) dropReusable(true);
    if (m_resident + bytes <= m_options.budgetBytes) return true;
    // Never what this frame draws or has drawn: the renderer may hold its texture in a batch.
    m_order.clear();
    for (size_t i = 0; i < m_entries.size(); ++i) {
        const Entry& e = m_entries[i];
        if (e.state != State::Ready || e.needed == m_frame || e.lastDrawn == m_frame) continue;
        if (evenHeld || e.held < m_frame) m_order.push_back(int(i));
    }
    sortForRelease();
    for (int id : m_order) {
        if (m_resident + bytes <= m_options.budgetBytes) break;
        release(id, false);
    }
    return m_resident + bytes <= m_options.budgetBytes;
}

void TextureCache::release(int id, bool mayKeep) {
    Entry& e = m_entries[static_cast<size_t>(id)];
    if (e.texture && !(mayKeep && keepForReuse(e.texture, e.bytes))) SDL_DestroyTexture(e.texture);
    m_resident -= e.bytes;
    e.texture = nullptr;
    e.bytes = 0;
    e.state = State::None;
}

// ---- one frame ------------------------------------------------------------------------------

void TextureCache::setHeld(const std::vector<int>& ids, uintptr_t scenes) {
    if (scenes != m_scenes) {
        m_scenes = scenes;
        m_scenesChanged = true;
        // A scene made again looks the same but is not: none stands in across a change.
        for (Entry& e : m_entries) e.askedBy = 0;
    }
    // Only marked here: prepare() queues them once it knows what the frame draws.
    for (int id : ids)
        if (id >= 0 && static_cast<size_t>(id) < m_pictures.count()) {
            Entry& e = entry(id);
            e.held = std::max(e.held, m_frame);
        }
}

bool TextureCache::prepare(const DrawList& list, Missing policy) {
    // Everything the frame draws is marked before anything is uploaded, so that making room for
    // one of its pictures never releases another.
    bool waitsAnyway = false;  // for a picture a worker has or will have
    m_standIns.clear();
    for (const DrawQuad& q : list.quads) {
        if (q.picture < 0 || static_cast<size_t>(q.picture) >= m_pictures.count()) continue;
        Entry& e = entry(q.picture);
        e.needed = m_frame;
        e.askedBy = q.node ? q.node->uniqueId() : 0;
        e.askedAt = m_frame;
        if (e.state == State::Queued) {
            waitsAnyway = true;
        } else if (e.state == State::None && !waitsAnyway) {
            const PictureInfo& info = m_pictures.info(q.picture);
            waitsAnyway = info.ok && info.decodedBytes() > kDecodeNowBytes && !tooLarge(info);
        }
    }
    // A window frame decodes small pictures here only to be drawn at once, and only briefly: one
    // that waits anyway, or has spent its time, leaves them to the workers, which decode while
    // it waits for the next frame instead of lengthening this one.
    if (policy == Missing::Hold) {
        const double ticks = m_options.decodeHereMillis * 1e-3 * double(SDL_GetPerformanceFrequency());
        const uint64_t now = SDL_GetPerformanceCounter();
        m_decodeHereUntil = waitsAnyway ? now : now + static_cast<uint64_t>(ticks);
    }
    for (int id : m_pictures.upcoming()) {
        Entry& e = entry(id);
        e.held = std::max(e.held, m_frame + kUpcomingFrames);
    }
    // New scenes: what only the old ones held goes before anything of the new ones is uploaded.
    if (m_scenesChanged)
        for (size_t i = 0; i < m_entries.size(); ++i) {
            const Entry& e = m_entries[i];
            if (e.state == State::Ready && e.needed != m_frame && e.lastDrawn != m_frame && e.held < m_frame)
                release(int(i));
        }
    // What the frame draws, then the next frames of animations, then what the scenes hold.
    ++m_prepares;
    for (const DrawQuad& q : list.quads) {
        if (q.picture < 0 || static_cast<size_t>(q.picture) >= m_pictures.count()) continue;
        Entry& e = m_entries[static_cast<size_t>(q.picture)];
        if (e.counted == m_prepares) continue;
        e.counted = m_prepares;
        queue(q.picture, kNeeded);
    }
    m_decodeHereUntil = 0;
    for (int id : m_pictures.upcoming()) queue(id, kUpcoming);
    m_pictures.clearUpcoming();
    for (size_t i = 0; i < m_entries.size(); ++i)
        if (m_entries[i].held >= m_frame && m_entries[i].state == State::None) queue(int(i), kHeld);
    const double uploading = collect(m_options.uploadMillis);
    size_t missing = 0;
    const DrawQuad* asked = nullptr;  // the last quad found waiting, and what stands in for its picture
    int standIn = -1;
    for (size_t i = 0; i < list.quads.size(); ++i) {
        const DrawQuad& q = list.quads[i];
        if (q.picture < 0 || static_cast<size_t>(q.picture) >= m_pictures.count() ||
            m_entries[static_cast<size_t>(q.picture)].state != State::Queued)
            continue;
        // Once the frame is held anyway, nothing more need stand in; a particle system's quads
        // come one after another, all of one picture.
        if (missing > 0 || policy != Missing::Hold) {
            standIn = -1;
        } else if (!asked || asked->node != q.node || asked->picture != q.picture) {
            standIn = standInFor(q);
        }
        asked = &q;
        if (standIn >= 0) {
            m_standIns.push_back({i, standIn});
        } else {
            ++missing;
        }
    }
    if (missing > 0) m_standIns.clear();
    if (policy == Missing::Hold) {
        // The screen already waits for this frame's pictures; a long upload of the last of them
        // is one more frame of waiting, not part of the first frame drawn. Once only: the next
        // frame has nothing of its own left to upload.
        const bool held = missing > 0 || (m_heldForPictures && m_options.holdAfterMillis > 0 &&
                                          uploading > m_options.holdAfterMillis);
        m_heldForPictures = missing > 0;
        if (held) {
            // The frame is not drawn, and it ends here like a drawn one: what it needs is kept,
            // what only the frames before it needed is let go, and what they announced runs out.
            // Otherwise pictures that change faster than they decode (an animation on a slow or
            // busy machine) pile up, every one a held frame ever asked for, past the budget.
            endFrame();
            return false;
        }
    }
    if (missing == 0) return true;
    for (;;) {
        collect(1e9);
        missing = 0;
        for (const Entry& e : m_entries) missing += e.needed == m_frame && e.state == State::Queued;
        if (missing == 0) return true;
        std::unique_lock<std::mutex> lock(m_lock);
        m_done.wait(lock, [this] { return !m_results.empty(); });
    }
}

int TextureCache::standInFor(const DrawQuad& q) const {
    if (!q.node) return -1;
    const uint64_t node = q.node->uniqueId();
    const PictureInfo& wanted = m_pictures.info(q.picture);
    int best = -1;
    uint64_t bestAt = 0;
    for (size_t i = 0; i < m_entries.size(); ++i) {
        const Entry& e = m_entries[i];
        // What the node asked for in this frame is another part of what it draws now.
        if (e.askedBy != node || e.state != State::Ready || e.askedAt >= m_frame || e.askedAt <= bestAt)
            continue;
        const PictureInfo& info = m_pictures.info(int(i));
        if (info.width != wanted.width || info.height != wanted.height) continue;
        best = int(i);
        bestAt = e.askedAt;
    }
    return best;
}

void TextureCache::settle() {
    for (;;) {
        collect(1e9);
        bool queued = false;
        for (const Entry& e : m_entries) queued |= e.state == State::Queued;
        if (!queued) return;
        std::unique_lock<std::mutex> lock(m_lock);
        m_done.wait(lock, [this] { return !m_results.empty(); });
    }
}

SDL_Texture* TextureCache::texture(int id) {
    if (id < 0 || static_cast<size_t>(id) >= m_pictures.count()) return nullptr;
    Entry& e = entry(id);
    e.lastDrawn = m_frame;
    // An announced animation frame has come: from now on it is kept like any drawn picture.
    e.held = std::min(e.held, m_frame);
    // Drawn without prepare(): decode it now rather than leave a hole.
    if (e.state == State::None) {
        e.needed = m_frame;
        queue(id, kNeeded);
        if (e.state == State::Queued) prepare(DrawList{}, Missing::Wait);
    }
    return e.state == State::Ready ? e.texture : nullptr;
}

void TextureCache::endFrame() {
    const uint64_t now = m_frame;
    // Resident, and neither drawn nor needed by this frame.
    auto unused = [now](const Entry& e) {
        return e.state == State::Ready && e.lastDrawn != now && e.needed != now;
    };
    for (size_t i = 0; i < m_entries.size(); ++i) {
        Entry& e = m_entries[i];
        if (!unused(e) || e.held >= now) continue;
        uint64_t lastUse = std::max(e.lastDrawn, e.held);
        if (m_scenesChanged || now - lastUse > uint64_t(m_options.keepFrames)) release(int(i));
    }
    // Pictures nobody holds are kept for a while in case they come back, but only so many.
    size_t spare = 0;
    for (const Entry& e : m_entries)
        if (unused(e) && e.held < now) spare += e.bytes;
    if (spare > m_options.spareBytes) {
        m_order.clear();
        for (size_t i = 0; i < m_entries.size(); ++i)
            if (unused(m_entries[i]) && m_entries[i].held < now) m_order.push_back(int(i));
        std::sort(m_order.begin(), m_order.end(),
                  [this](int a, int b) { return m_entries[size_t(a)].lastDrawn < m_entries[size_t(b)].lastDrawn; });
        for (int id : m_order) {
            if (spare <= m_options.spareBytes) break;
            spare -= m_entries[size_t(id)].bytes;
            release(id);
        }
    }
    if (m_resident + m_reusableBytes > m_options.budgetBytes) dropReusable(true);
    if (m_resident > m_options.budgetBytes) {
        // Over budget with what the scenes hold: the longest undrawn go first, whatever holds them.
        m_order.clear();
        for (size_t i = 0; i < m_entries.size(); ++i)
            if (unused(m_entries[i])) m_order.push_back(int(i));
        sortForRelease();
        for (int id : m_order) {
            if (m_resident <= m_options.budgetBytes) break;
            release(id, false);
        }
        if (m_resident > m_options.budgetBytes && !m_overBudgetLogged) {
            m_overBudgetLogged = true;
            log("textures: one frame draws %.1f MiB of pictures, over the budget of %.0f MiB", double(m_resident) / (1 << 20),
                double(m_options.budgetBytes) / (1 << 20));
        }
    }
    // Decoding nobody waits for any more is dropped.
    {
        std::lock_guard<std::mutex> hold(m_lock);
        for (auto it = m_jobs.begin(); it != m_jobs.end();) {
            Entry& e = m_entries[size_t(it->id)];
            if (e.held >= now || e.needed == now) {
                ++it;
                continue;
            }
            e.state = State::None;
            unqueue(e);
            it = m_jobs.erase(it);
        }
    }
    dropReusable(false);
    if (m_scenesChanged) giveBackHeap();
    m_scenesChanged = false;
    ++m_frame;
}

void TextureCache::releaseAll() {
    // Nothing is kept for reuse: every texture goes.
    for (size_t i = 0; i < m_entries.size(); ++i)
        if (m_entries[i].state == State::Ready) release(int(i), false);
    dropReusable(true);
}

size_t TextureCache::releaseUnused() {
    const size_t before = residentBytes();
    // endFrame() has moved on: the last frame drawn is the one before.
    for (size_t i = 0; i < m_entries.size(); ++i)
        if (m_entries[i].state == State::Ready && m_entries[i].lastDrawn + 1 != m_frame) release(int(i), false);
    dropReusable(true);
    giveBackHeap();
    return before - residentBytes();
}

void TextureCache::giveBackHeap() {
#ifdef __GLIBC__
    // A change of scenes frees the old scenes' nodes, their textures' small parts in the driver and
    // whatever the driver compiled for them; glibc keeps the pages of such holes until asked (well
    // under a millisecond here).
    malloc_trim(0);
#endif
}

}  // namespace eng::sdl
