// Replays the frame's draw list on an SDL renderer: batched textured and solid quads, labels, blend
// modes and the radial-clip group.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/DrawList.h"
#include "engine/Files.h"
#include "engine/sdl/Layout.h"

struct SDL_Renderer;
struct SDL_Texture;
struct SDL_Surface;
struct _TTF_Font;

namespace eng {
class View;
}

namespace eng::sdl {

class TextureCache;

// Draws draw lists; owns the textures it made (pictures through its texture cache, label text
// rendered once per version) but not the SDL renderer.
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
    // Quads (label pieces included) the last draw() sent to the SDL renderer.
    size_t quadsDrawn() const { return m_quadsDrawn; }
    // Leading quads the last draw() copied from the still layer instead of drawing them.
    size_t stillQuads() const { return m_stillUsed; }
    // Still layers made (not grown) since the renderer was made.
    size_t stillLayersMade() const { return m_stillMade; }
    // Bytes of the textures the renderer holds now (four per pixel).
    size_t textureBytes() const;
    // Labels whose text was laid out (again) since the renderer was made: once per text change.
    size_t labelRenders() const { return m_labelRenders; }
    // Text drawn in the output's top-left corner over every frame (the frame figures); empty for none.
    // It is not counted in the figures above.
    void setCornerText(std::string_view text);
    // Turns the ways of saving work on or off (all on unless changed).
    void setShortcuts(const Shortcuts& s) { m_shortcuts = s; }
    // Lowers the largest texture side the renderer makes below what the SDL renderer allows (a
    // label wider than that is drawn in pieces); 0 goes back to the renderer's own limit.
    void setMaxTextureSize(int pixels);
    int maxTextureSize() const;
    // Where the frame sat in the output at the last draw().
    const Letterbox& letterbox() const { return m_box; }
    // After the SDL renderer lost what its target textures held (`device` false) or every texture
    // (`device` true, a lost graphics context): what was drawn into them is drawn again and, for a
    // lost device, every texture is made again from its picture or text.
    void texturesLost(bool device);
    // The picture textures: budget, decoding ahead, release.
    TextureCache& textures() { return *m_textures; }

private:
    // A stretch of a label's text rendered into one texture, made when it first shows on the canvas.
    struct LabelPiece {
        size_t begin = 0, end = 0;       // bytes of the text
        int x = 0, y = 0, w = 0, h = 0;  // pixels, from the top left of the label's text
        SDL_Texture* texture = nullptr;
        bool tried = false;
    };
    // A label's text laid out at one pixel size: its lines, cut where a line is wider than a texture.
    struct LabelTexture {
        uint32_t version = 0;
        int pixelSize = 0;
        int width = 0, height = 0;
        std::vector<LabelPiece> pieces;
        uint64_t lastUsed = 0;
        size_t shownBytes = SIZE_MAX;  // the shown length shownWidth was measured for
        int shownWidth = 0;            // shown pixels of the piece that holds the end of the shown text
        bool failureLogged = false;
    };
    // A picture's texture and what of it can show.
    struct PictureTexture {
        SDL_Texture* texture = nullptr;
        uint32_t version = 0;  // the texture cache's upload it belongs to
        bool nearest = false;  // the scale mode set on the texture
        PictureShape shape;
        TextureMargin margin;  // around the picture in its texture
    };
    // The picture's texture from the texture cache; null when it cannot be drawn (yet).
    PictureTexture* picture(int id);
    LabelTexture* label(const DrawText& text, int pixelSize);
    void layOut(LabelTexture& l, std::string_view text);
    SDL_Texture* pieceTexture(LabelTexture& l, LabelPiece& piece, std::string_view text);
    void drawLabel(const DrawQuad& q, const DrawText& t);
    void releaseLabel(LabelTexture& l);
    // A texture of the surface's pixels, blended.
    SDL_Texture* textureOf(SDL_Surface* surface);
    void drawCorner();
    // Texture memory bookkeeping: what a texture of w x h pixels costs.
    static size_t bytesOf(int w, int h) { return static_cast<size_t>(w) * static_cast<size_t>(h) * 4; }
    int blendMode(BlendFunc blend);
    // Sends the batch built so far as one draw call.
    void submit(SDL_Texture* texture);
    // Draws the batches, after the `under` quads when given (the still layer's copy first, then
    // what the frame draws of its tints beside it).
    void drawBatches(const DrawList& list, const std::vector<Batch>& batches, bool under = false);
    // Prepares the pass's quads (after the `under` ones) and works out which of them later opaque
    // quads hide.
    void preparePass(const DrawList& list, const std::vector<Batch>& batches, bool under);
    // Adds prepared quad k of the pass to `out` as its occlusion leaves it; true when any of it is.
    bool addPrepared(TriangleBatch& out, size_t k);
    void drawRadial(const DrawList& list, const Pass& pass);
    // True when the radial pass's old scene can be drawn straight over the new one, cut to what the
    // sweep leaves of it, rather than through the target: its blends give the same pixels both ways.
    bool wipesStraight(const DrawList& list, const Pass& pass) const;
    // What the radial pass `pass` will paint over completely once it is shown, for the plain pass
    // before it to leave out: what its quads cover, in the quarters the sweep has not reached.
    void coveredByWipe(const DrawList& list, const Pass& pass);
    // The radial pass's quarters on the output, clockwise from twelve o'clock (top right, bottom
    // right, bottom left, top left: whole pixels, split where the centre falls), the one the sweep
    // is in, and the sweep's line, of the fan unsweptFan() made last.
    struct WipeQuarters {
        Rect quarters[4];
        int sweeping = 0;
        float x = 0, y = 0;  // the first pixel column and row past the centre
        Vec2 centre, sweep;  // the line, from the centre to the canvas's edge (output pixels)
        Vec2 along;          // its direction, of length 1
        bool cuts = false;   // long enough to cut along
    };
    WipeQuarters wipeQuarters(const Pass& pass) const;
    // The plain pass under a straight wipe that hides all the sweep has not reached: only what the
    // sweep has shown of it is drawn.
    void drawSwept(const DrawList& list, const std::vector<Batch>& batches, const Pass& wipe);
    // The clip rectangle: the canvas, or the part of it in `within` (whole output pixels).
    void setClip(const Rect& within);
    // The output-sized target texture the radial wipe and the still layer draw into; false without.
    bool makeTarget();
    // How many leading quads of the list the still layer holds this frame (0: none); with `mayMake`,
    // makes it when the leading quads have stayed long enough for it to pay, or grows it.
    // `targetTaken`: a wipe draws in the target this frame.
    size_t stillLayer(const DrawList& list, size_t plainQuads, bool targetTaken, bool mayMake);
    bool buildStillLayer(const DrawList& list, size_t quads);
    // Draws only the quads the layer takes over what it holds; false when that cannot be done.
    bool growStillLayer(const DrawList& list, size_t quads);
    // Quads [from, quads) of the list into the layer, which is cleared first when `from` is 0.
    void drawIntoStillLayer(const DrawList& list, size_t from, size_t quads);
    // The still layer's copy and the parts of its tints the frame draws, as the pass's first quads.
    void prepareUnder(const DrawList& list);
    // The batches of `from` that hold quads in [first, end), into `out`.
    static void batchesFrom(const std::vector<Batch>& from, size_t first, size_t end, std::vector<Batch>& out);
    uint64_t pictureVersions(const DrawList& list, size_t quads) const;
    // Canvases the first quads fill (a tint by what the layer would hold of it), blending counted
    // half again.
    float stillWeight(const DrawList& list, size_t quads) const;
    void setClip();
    void dropUnusedLabels();

    SDL_Renderer* m_renderer;
    std::unique_ptr<TextureCache> m_textures;
    _TTF_Font* m_font = nullptr;
    std::vector<PictureTexture> m_pictureTextures;
    std::unordered_map<uint64_t, LabelTexture> m_labels;
    std::map<std::pair<uint32_t, uint32_t>, int> m_blendModes;
    int m_maxTexture = 0;       // the SDL renderer's own limit, 0 when it gives none
    int m_maxTextureOverride = 0;
    SDL_Texture* m_target = nullptr;
    int m_targetW = 0, m_targetH = 0;
    int m_premultiplied = 0;  // the blend mode the radial wipe copies the target with
    bool m_targetsLogged = false;
    bool m_submitFailureLogged = false;
    // The still layer: the frame's leading quads drawn into m_target while they stay.
    StillLayer m_still;
    uint64_t m_stillVersions = 0;  // of the pictures it drew: one uploaded again changes this
    int m_stillOutputW = 0, m_stillOutputH = 0;
    Shortcuts m_stillShortcuts;
    int m_stillMaxTexture = 0;
    int m_stillLonger = 0;  // frames for which more quads than the layer holds have stayed
    int m_regrowWait;       // frames they must stay before it grows to hold them
    uint64_t m_stillGrewAt = 0;  // the draw at which it last grew; 0 when it was last made anew
    DrawList m_stillList;   // what the layer is drawn from: its quads, of a tint the held part
    std::vector<Pass> m_stillPasses;
    // The pass's first quads when the still layer is used: the copy, then pieces of tints.
    struct Under {
        PreparedQuad quad;
        int blendMode = 0;
        bool copy = false;  // the layer's copy, else a piece of a tint
    };
    std::vector<Under> m_under;
    // The radial wipe: its outline, what it hides of the pass under it, and what the target holds.
    std::vector<Vec2> m_fan;
    DrawList m_wipeList;  // the old scene's quads, of a wipe that draws them straight
    std::vector<Pass> m_wipePasses;
    std::vector<Rect> m_laterCovers;  // added to the next plain pass's covers
    bool m_wipeHidesUnswept = false;  // the next radial pass hides what its sweep has not reached
    SameQuads m_outgoing;
    bool m_targetHoldsOutgoing = false;  // the target holds the last wipe's scene as drawn
    Rect m_outgoingBox;                  // the part of it drawn (output pixels)
    uint64_t m_outgoingVersions = 0;
    Shortcuts m_outgoingShortcuts;
    int m_outgoingMaxTexture = 0;
    DesignToOutput m_outgoingMap;
    size_t m_stillUsed = 0;
    size_t m_stillMade = 0;
    std::vector<Batch> m_layerBatches;
    bool m_software = false;
    int m_outputW = 0, m_outputH = 0;
    Letterbox m_box;
    DesignToOutput m_map;
    Rect m_clip;  // the design canvas in output pixels (origin top left)
    Size m_design;
    std::vector<Pass> m_passes;
    // The quads of the pass being drawn, prepared for the output, and what hides what.
    std::vector<PreparedQuad> m_prepared;
    std::vector<uint8_t> m_preparedOk;
    std::vector<Cover> m_covers;
    Occlusion m_occlusion;
    Shortcuts m_shortcuts;
    std::string m_cornerText;
    SDL_Texture* m_cornerTexture = nullptr;  // made again when the text changes
    int m_cornerW = 0, m_cornerH = 0;
    bool m_cornerMade = true;
    struct Buffers;
    std::unique_ptr<Buffers> m_buffers;  // the triangles of one call, kept between frames
    size_t m_drawCalls = 0;
    size_t m_quadsDrawn = 0;
    size_t m_textureBytes = 0;
    size_t m_labelRenders = 0;
    uint64_t m_draws = 0;
};

}  // namespace eng::sdl
