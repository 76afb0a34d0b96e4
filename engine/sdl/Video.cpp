#include "engine/sdl/Video.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>

#include "engine/Log.h"
#include "engine/ScenePictures.h"

namespace eng::sdl {

namespace {

void startImageLibrary() {
    static bool started = false;
    if (started) return;
    started = true;
    // Only for writing screenshots: pictures are decoded by the engine's own decoder.
    if ((IMG_Init(IMG_INIT_PNG) & IMG_INIT_PNG) == 0) log("screenshots: no PNG writer (%s)", IMG_GetError());
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "1");
}

bool savePng(SDL_Renderer* renderer, const std::string& path) {
    int w = 0, h = 0;
    if (SDL_GetRendererOutputSize(renderer, &w, &h) != 0 || w <= 0 || h <= 0) {
        log("screenshot %s: no output to read (%s)", path.c_str(), SDL_GetError());
        return false;
    }
    // In the byte order the PNG writer takes as it is: any other costs a converted copy of the frame.
    SDL_Surface* shot = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
    if (!shot) {
        log("screenshot %s: %s", path.c_str(), SDL_GetError());
        return false;
    }
    // Read a band of rows at a time: a GL renderer reads through a buffer of the size asked for.
    constexpr int kBand = 64;
    auto* px = static_cast<uint8_t*>(shot->pixels);
    bool ok = true;
    for (int y = 0; y < h && ok; y += kBand) {
        const SDL_Rect band{0, y, w, std::min(kBand, h - y)};
        ok = SDL_RenderReadPixels(renderer, &band, SDL_PIXELFORMAT_RGBA32, px + y * shot->pitch, shot->pitch) == 0;
    }
    if (!ok) log("screenshot %s: could not read the frame (%s)", path.c_str(), SDL_GetError());
    if (ok) {
        // The frame is opaque; what a target texture left in alpha is not part of the picture.
        for (int y = 0; y < h; ++y) {
            uint8_t* row = px + y * shot->pitch;
            for (int x = 0; x < w; ++x) row[x * 4 + 3] = 0xFF;
        }
        ok = IMG_SavePNG(shot, path.c_str()) == 0;
        if (!ok) log("screenshot %s: could not be written (%s)", path.c_str(), IMG_GetError());
    }
    SDL_FreeSurface(shot);
    return ok;
}

}  // namespace

std::unique_ptr<Video> Video::openWindow(const WindowOptions& options, PictureCache& pictures) {
    startImageLibrary();
    const auto& a = options.surface;
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, a.red);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, a.green);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, a.blue);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, a.alpha);
    // SDL's renderer draws the frame in 2D and never tests depth or stencil: the window gets neither,
    // whatever the game asks. That saves their memory, and Mesa's CPU rasteriser only takes its fast
    // path for plain 2D drawing (solid and blended fills in a few instructions a pixel) without them.
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);

    // The frame keeps its pixel size when the screen has room, else it shrinks to fit, aspect kept.
    float scale = 1;
    SDL_Rect usable;
    if (SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.w > 0 && usable.h > 0) {
        scale =
            std::min({1.0f, usable.w * 0.95f / options.frame.width, usable.h * 0.9f / options.frame.height});
    }
    int w = std::max(1, static_cast<int>(options.frame.width * scale));
    int h = std::max(1, static_cast<int>(options.frame.height * scale));
    Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (options.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    SDL_Window* window =
        SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h, flags);
    if (!window) {
        log("video: no window (%s)", SDL_GetError());
        return nullptr;
    }
    const Uint32 vsync = options.vsync ? Uint32{SDL_RENDERER_PRESENTVSYNC} : 0;
    SDL_Renderer* r = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED | vsync);
    if (!r) r = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED);
    if (!r) r = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
    if (r && !options.vsync) SDL_RenderSetVSync(r, 0);
    if (!r) {
        log("video: no renderer (%s)", SDL_GetError());
        SDL_DestroyWindow(window);
        return nullptr;
    }
    std::unique_ptr<Video> v(new Video());
    v->m_window = window;
    v->m_sdlRenderer = r;
    v->m_frame = options.frame;
    SDL_RendererInfo info;
    if (SDL_GetRendererInfo(r, &info) == 0) v->m_accelerated = (info.flags & SDL_RENDERER_ACCELERATED) != 0;
    v->m_renderer = std::make_unique<Renderer>(r, pictures, options.font);
    return v;
}

std::unique_ptr<Video> Video::openOffscreen(Size frame, PictureCache& pictures, const std::string& font) {
    startImageLibrary();
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(
        0, static_cast<int>(frame.width), static_cast<int>(frame.height), 32, SDL_PIXELFORMAT_ARGB8888);
    if (!surface) {
        log("video: no surface of %gx%g (%s)", frame.width, frame.height, SDL_GetError());
        return nullptr;
    }
    SDL_Renderer* r = SDL_CreateSoftwareRenderer(surface);
    if (!r) {
        log("video: no software renderer (%s)", SDL_GetError());
        SDL_FreeSurface(surface);
        return nullptr;
    }
    std::unique_ptr<Video> v(new Video());
    v->m_surface = surface;
    v->m_sdlRenderer = r;
    v->m_frame = frame;
    v->m_renderer = std::make_unique<Renderer>(r, pictures, font);
    return v;
}

Video::~Video() {
    if (m_renderer) {
        const TextureCache& t = m_renderer->textures();
        log("textures: at most %.1f MiB resident of a %.0f MiB budget; %zu pictures uploaded",
            double(t.peakResidentBytes()) / (1 << 20), double(t.options().budgetBytes) / (1 << 20), t.uploads());
    }
    m_renderer.reset();
    if (m_sdlRenderer) SDL_DestroyRenderer(m_sdlRenderer);
    if (m_window) SDL_DestroyWindow(m_window);
    if (m_surface) SDL_FreeSurface(m_surface);
}

bool Video::drawWhole(const DrawList& list, const View& view, TextureCache::Missing policy) {
    TextureCache& textures = m_renderer->textures();
    if (Director* director = Director::get()) {
        // What the scenes hold is decoded ahead of its first draw and kept; a change of scenes
        // lets go of what only the old ones held.
        m_held.clear();
        collectScenePictures(*director, m_held);
        uintptr_t scenes = reinterpret_cast<uintptr_t>(director->getRunningScene()) ^
                           (reinterpret_cast<uintptr_t>(director->outgoingScene()) << 1);
        textures.setHeld(m_held, scenes);
    }
    if (!textures.prepare(list, policy)) return false;
    const DrawList* drawn = &list;
    if (!textures.standIns().empty()) {
        m_standInList = list;
        for (const TextureCache::StandIn& s : textures.standIns())
            m_standInList.quads[s.quad].picture = s.picture;
        drawn = &m_standInList;
    }
    m_renderer->draw(*drawn, view);
    textures.endFrame();
    return true;
}

void Video::draw(const DrawList& list, const View& view) {
    m_drawn = drawWhole(list, view, m_window ? TextureCache::Missing::Hold : TextureCache::Missing::Wait);
}

void Video::present() {
    if (m_window && m_drawn) SDL_RenderPresent(m_sdlRenderer);
}

size_t Video::releaseUnusedTextures() { return m_renderer->textures().releaseUnused(); }

bool Video::saveScreenshot(const DrawList& list, const View& view, const std::string& path) {
    // A presented window's back buffer is undefined: draw afresh, whole, and read before presenting.
    m_drawn = drawWhole(list, view, TextureCache::Missing::Wait);
    return savePng(m_sdlRenderer, path);
}

void Video::toggleFullscreen() {
    if (!m_window) return;
    bool full = (SDL_GetWindowFlags(m_window) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
    if (SDL_SetWindowFullscreen(m_window, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP) != 0)
        log("video: full screen could not be switched (%s)", SDL_GetError());
}

Size Video::windowSize() const {
    if (!m_window) return m_frame;
    int w = 0, h = 0;
    SDL_GetWindowSize(m_window, &w, &h);
    return Size(static_cast<float>(w), static_cast<float>(h));
}

Vec2 Video::windowToFrame(Vec2 windowPixel) const {
    return Letterbox::fit(m_frame, windowSize()).outputToFrame(windowPixel);
}

}  // namespace eng::sdl
