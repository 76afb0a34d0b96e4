// Replays the frame's draw list on an SDL renderer: batched textured and solid quads, labels, blend
// modes and the radial-clip group.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/DrawList.h"
#include "engine/Files.h"
#include "engine/sdl/Layout.h"

struct SDL_Renderer;
struct SDL_Texture;
struct _TTF_Font;

namespace eng {
class View;
}

namespace eng::sdl {

// Draws draw lists; owns the textures it made (pictures loaded once, label text rendered once per
// version) but not the SDL renderer.
class Renderer {
public:
    // `fontPath` is the label font; a missing font gives one log line and labels are not drawn.
    Renderer(SDL_Renderer* renderer, PictureCache& pictures, const std::string& fontPath);
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // Clears the output and draws the list on it, the frame letter-boxed in the output. No present.
    void draw(const DrawList& list, const View& view);
    // SDL_RenderGeometry calls made by the last draw().
    size_t drawCalls() const { return m_drawCalls; }
    // Labels whose text was rendered (again) since the renderer was made.
    size_t labelRenders() const { return m_labelRenders; }
    // Where the frame sat in the output at the last draw().
    const Letterbox& letterbox() const { return m_box; }

private:
    struct LabelTexture {
        uint32_t version = 0;
        int pixelSize = 0;
        SDL_Texture* texture = nullptr;
        int width = 0, height = 0;
        uint64_t lastUsed = 0;
    };
    SDL_Texture* picture(int id);
    LabelTexture* label(const DrawText& text, int pixelSize);
    int blendMode(BlendFunc blend);
    // Sends the batch built so far as one draw call.
    void submit(SDL_Texture* texture);
    void drawBatches(const DrawList& list, const std::vector<Batch>& batches);
    void drawRadial(const DrawList& list, const Pass& pass);
    void setClip();
    void dropUnusedLabels();

    SDL_Renderer* m_renderer;
    PictureCache& m_pictures;
    _TTF_Font* m_font = nullptr;
    std::vector<SDL_Texture*> m_pictureTextures;
    std::vector<bool> m_pictureTried;
    std::unordered_map<uint64_t, LabelTexture> m_labels;
    std::map<std::pair<uint32_t, uint32_t>, int> m_blendModes;
    SDL_Texture* m_target = nullptr;
    int m_targetW = 0, m_targetH = 0;
    bool m_targetsLogged = false;
    bool m_software = false;
    int m_outputW = 0, m_outputH = 0;
    Letterbox m_box;
    DesignToOutput m_map;
    Rect m_clip;  // the design canvas in output pixels (origin top left)
    Size m_design;
    std::vector<Pass> m_passes;
    struct Buffers;
    std::unique_ptr<Buffers> m_buffers;  // the triangles of one call, kept between frames
    size_t m_drawCalls = 0;
    size_t m_labelRenders = 0;
    uint64_t m_draws = 0;
};

}  // namespace eng::sdl
