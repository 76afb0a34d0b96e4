// Where frames are drawn: a window scaled to fit the screen, or a surface in memory for headless
// runs. Both replay the director's draw list through the same renderer and save screenshots.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/Director.h"
#include "engine/sdl/Layout.h"
#include "engine/sdl/Renderer.h"
#include "engine/sdl/TextureCache.h"

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Surface;

namespace eng::sdl {

// The label font the backend uses.
inline constexpr const char* kLabelFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// A window or an offscreen surface with an SDL renderer on it.
class Video {
public:
    // What a window is made with.
    struct WindowOptions {
        std::string title = "Vexlomir";
        Size frame{1024, 768};
        bool fullscreen = false;
        // Presenting waits for the screen's refresh; off for measuring.
        bool vsync = true;
        // The colour bits are asked for as given; depth and stencil never (nothing draws with them).
        Application::SurfaceAttributes surface;
        std::string font = kLabelFont;
    };
    // Opens a window (video must be initialised); null with one log line when there is none.
    static std::unique_ptr<Video> openWindow(const WindowOptions& options, PictureCache& pictures);
    // A software renderer drawing into memory at the frame size; needs no video driver.
    static std::unique_ptr<Video> openOffscreen(Size frame, PictureCache& pictures,
                                                const std::string& font = kLabelFont);
    ~Video();
    Video(const Video&) = delete;
    Video& operator=(const Video&) = delete;

    // Draws the list (not shown until present()). In a window, a frame whose pictures are still
    // being decoded is not drawn and the last whole frame stays on show; offscreen, it waits.
    void draw(const DrawList& list, const View& view);
    // Shows what draw() drew; nothing offscreen, or when draw() held the frame back.
    void present();
    // True when the last draw() drew the frame.
    bool drewLastFrame() const { return m_drawn; }
    // Gives back every picture texture the last frame did not draw (the host's low-memory event);
    // returns the bytes released.
    size_t releaseUnusedTextures();
    TextureCache& textures() { return m_renderer->textures(); }
    // Draws the list and saves what it drew as a PNG. False with one log line on failure.
    bool saveScreenshot(const DrawList& list, const View& view, const std::string& path);
    // Switches between a window and the whole screen.
    void toggleFullscreen();
    // A window pixel (as mouse events give it) to a frame pixel, for input.
    Vec2 windowToFrame(Vec2 windowPixel) const;
    // The window's size in window pixels (finger positions are fractions of it).
    Size windowSize() const;
    // True when the renderer runs on the GPU.
    bool accelerated() const { return m_accelerated; }
    Renderer& renderer() { return *m_renderer; }
    SDL_Window* window() const { return m_window; }

private:
    Video() = default;
    bool drawWhole(const DrawList& list, const View& view, TextureCache::Missing policy);
    SDL_Window* m_window = nullptr;
    SDL_Surface* m_surface = nullptr;
    SDL_Renderer* m_sdlRenderer = nullptr;
    std::unique_ptr<Renderer> m_renderer;
    Size m_frame;
    bool m_accelerated = false;
    bool m_drawn = false;
    std::vector<int> m_held;  // scratch: the pictures the director's scenes hold
    DrawList m_standInList;   // scratch: a frame's list with pictures still decoding stood in for
};

}  // namespace eng::sdl
