// The SDL backend's arithmetic, kept free of SDL so tests can check it: where the frame sits in a
// window, how design points become output pixels, which quads share a draw call, and the shape
// of the part a radial sweep has not yet covered.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/Base.h"
#include "engine/DrawList.h"

namespace eng {
class View;
}

namespace eng::sdl {

// The game's frame scaled to fit an output (a window, a screen) with its aspect kept, centred.
struct Letterbox {
    // Output pixels per frame pixel.
    float scale = 1;
    // Top-left corner of the frame in output pixels.
    Vec2 offset;
    // The frame's size in frame pixels.
    Size frame;

    // The largest scale at which the frame fits the output, centred.
    static Letterbox fit(Size frame, Size output);
    // Output pixel (origin top left) to frame pixel (origin top left); clamped into the frame.
    Vec2 outputToFrame(Vec2 pixel) const;
    // Frame pixel to output pixel, both with the origin top left.
    Vec2 frameToOutput(Vec2 pixel) const { return {offset.x + pixel.x * scale, offset.y + pixel.y * scale}; }
};

// Design point (origin bottom left) to output pixel (origin top left): an axis-aligned affine map.
struct DesignToOutput {
    // out.x = ax * x + bx, out.y = ay * y + by.
    float ax = 1, bx = 0, ay = -1, by = 0;

    // Follows the view (viewport, scales, flip) and then the letterbox.
    static DesignToOutput make(const View& view, const Letterbox& box);
    // The output pixel of a design point.
    Vec2 apply(Vec2 p) const { return {ax * p.x + bx, ay * p.y + by}; }
    bool operator==(const DesignToOutput&) const = default;
};

// Whether `in` lies wholly within `out` (edges may touch).
bool inside(const Rect& in, const Rect& out);

// A run of consecutive quads drawn by one call: same picture (or label, or solid), same blend.
struct Batch {
    // Index of the first quad in the draw list, and how many follow it.
    size_t first = 0, count = 0;
};

// A stretch of the draw list: plain quads, or a radial-clip group.
struct Pass {
    // A radial clip, with its sweep and its centre in window coordinates.
    bool radial = false;
    float progress = 0;
    Vec2 center;
    // The pass's quads as runs, in draw order.
    std::vector<Batch> batches;
};

// Splits the list into passes and each pass into batches. Quads outside every group count as plain.
// Returns how many passes there are; `out` keeps any further entries (and their room) for later.
size_t planPasses(const DrawList& list, std::vector<Pass>& out);

// True when two quads can share one draw call.
inline bool sameBatch(const DrawQuad& a, const DrawQuad& b) {
    return a.picture == b.picture && a.text == b.text && a.blend == b.blend;
}

// One corner of a triangle as the renderer hands it on: output pixel, colour, texture coordinate.
struct Vertex {
    Vec2 pos;
    Color4B color;
    Vec2 uv;
};

// Collects one draw call's triangles in output pixels. Whatever would draw nothing or cannot be drawn
// is left out (a corner that is not finite, no area, nothing on the canvas); what reaches past the
// canvas is clipped to it first, so no piece is larger than the canvas. For the software renderer
// big triangles are cut into pieces, and the number of pieces a quad can need is bounded.
class TriangleBatch {
public:
    // Starts an empty batch clipped to `clip` (output pixels). `software` cuts big triangles of a
    // picture and keeps to the quads the software renderer draws right; `picture` tells whether the
    // batch draws one (a solid colour, even drawn with a single white pixel, needs no cutting).
    void begin(const Rect& clip, bool software, bool picture = true);
    // Adds a quad whose corners run round the picture from its bottom left (as draw quads do); false
    // when nothing of it is drawn.
    bool addQuad(const Vertex (&corners)[4]);
    // Adds one triangle, clipped and cut like the quads' triangles.
    void addTriangle(const Vertex& a, const Vertex& b, const Vertex& c);
    // Keeps, of everything added from now on (across begin()), only what lies on the side of the line
    // through `a` and `b` that `inside` lies on (output pixels). It stays until keepAll().
    void keepSide(Vec2 a, Vec2 b, Vec2 inside);
    void keepAll() { m_side = false; }
    const std::vector<Vertex>& vertices() const { return m_vertices; }
    const std::vector<int>& indices() const { return m_indices; }
    bool empty() const { return m_indices.empty(); }
    // Longest edge a software triangle keeps; longer ones are cut.
    float maxEdge() const { return m_maxEdge; }

private:
    void addPiece(const Vertex& a, const Vertex& b, const Vertex& c);

    // Of a point, how far it lies on the kept side of keepSide()'s line (times the line's length).
    double side(Vec2 p) const;

    Rect m_clip;
    bool m_side = false;  // keepSide() is on
    Vec2 m_sideFrom, m_sideDir;
    double m_sideSign = 1;
    bool m_software = false;
    bool m_cut = false;  // big triangles are cut
    float m_maxEdge = 0;
    std::vector<Vertex> m_vertices;
    std::vector<int> m_indices;
    std::vector<Vertex> m_polygon, m_scratch, m_todo;  // kept between calls: no allocation per frame
};

// Which part of a picture can show: whether every pixel is opaque, and the box outside which every
// pixel is fully transparent, widened by a pixel on each side so filtering at its edge is kept.
struct PictureShape {
    bool opaque = false;
    // In pixels of the picture, origin top left: [x0, x1) x [y0, y1); empty when nothing shows.
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    // A few large rectangles of opaque pixels, narrowed by a pixel on each side (filtering at an
    // edge mixes in the pixels around it): what the picture hides of what lies under it.
    struct Box {
        int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    };
    static constexpr size_t kMaxInner = 4;
    Box inner[kMaxInner];
    size_t innerCount = 0;
    int width = 0, height = 0;
};
// The shape of a picture from its alpha values: the byte at pixels[y * pitch + x * step].
PictureShape pictureShape(const uint8_t* alpha, int width, int height, int pitch, int step);

// The clear margin around a small picture in its texture, in pixels on each side: room for the
// renderer to draw the picture turned as the upright rectangle around it, the picture coordinates
// turned instead (see uprightAround()).
struct TextureMargin {
    static constexpr int kLargestSide = 64;  // larger pictures get none
    static constexpr int kLargestTexture = kLargestSide + 2 * (kLargestSide / 2 + 1);
    int x = 0, y = 0;
    bool any() const { return x > 0 || y > 0; }
    static TextureMargin forPicture(int width, int height);
};
// One picture or solid quad as it goes to the renderer.
struct PreparedQuad {
    Vertex v[4];
    // False when every pixel it covers is simply replaced: an opaque picture (or colour) shown fully.
    bool blend = true;
    // True when each output pixel takes one whole picture pixel (drawn 1:1 on the pixel grid), so the
    // nearest picture pixel gives exactly what filtering would.
    bool nearest = false;
    // Its picture has a clear margin and a blend that leaves the output as it is where the picture
    // is clear: turned, it may be drawn as the upright rectangle around it (see uprightAround()).
    bool turnable = false;
};
// The quad's corners take the texture coordinates of where its picture (of `shape`'s size) lies
// in its texture, within `margin`.
void toTexture(PreparedQuad& q, const PictureShape& shape, TextureMargin margin);
// Mesa's CPU rasteriser fills a tile of the window several times faster when all it draws there
// is upright rectangles, and a turned picture (a spinning star) puts every tile it touches on the
// slow path. So a turnable quad that is turned (or sheared) becomes the upright rectangle around
// it, its texture coordinates turned instead: what lies beyond the picture within the rectangle is
// the texture's clear margin, or clear pixels of the picture, and shows nothing. After toTexture().
// False, and the quad as it was, when it is upright already, when the rectangle would reach
// beyond the texture, or when it would be more than two and a half times the quad's area.
bool uprightAround(PreparedQuad& q);
// Ways of drawing fewer pixels, or cheaper ones, without changing what shows; all on by default.
// Tests turn them off to compare, benchmarks to measure each.
struct Shortcuts {
    bool trim = true;     // fully transparent margins of pictures are not drawn
    bool opaque = true;   // opaque pictures shown fully are drawn without blending
    bool nearest = true;  // pictures drawn 1:1 sit on whole pixels and take the nearest picture pixel
    bool hidden = true;   // what later opaque pictures hide is not drawn
    bool still = true;    // the leading quads, while they stay the same, are drawn once and copied
    // A radial wipe draws the outgoing scene only around what it still shows, keeps it while it
    // stays, and what it will paint over is not drawn under it.
    bool wipe = true;
    // Small turned pictures are drawn as the upright rectangles around them (see uprightAround()).
    bool upright = true;
    bool operator==(const Shortcuts&) const = default;
};

// The frame's leading quads that stay as they are from frame to frame, which the renderer draws
// once into a texture and copies while they stay. A quad stays while it draws exactly what it drew
// (the same picture or label text, corners, picture rectangle, colour and blend; who drew it does
// not matter). A tint, a solid upright quad, also stays while it only grows and shrinks: by the
// whole pixels it keeps covering, the rest of it being drawn each frame over the copy.
class StillLayer {
public:
    // Compares the first `count` quads of `list` with the last frame's (`map` takes them to output
    // pixels); returns how many leading ones have stayed over the last three frames. Without
    // `tints`, a tint stays only while it stays exactly.
    size_t watch(const DrawList& list, size_t count, const DesignToOutput& map, bool tints = true);
    // The layer now holds the first `count` quads of the frame watch() saw last, or fewer: none
    // after a quad that lies where the frame draws a held tint beside the part it holds.
    void hold(size_t count, const DesignToOutput& map);
    // The layer, as it is, takes the next quads of the frame watch() saw last, up to `count` (or
    // fewer, as hold() takes them); what it held it keeps as held. False when it takes none.
    bool grow(size_t count, const DesignToOutput& map);
    // True when the layer still shows the first quads of `list`: each held quad the same, a held
    // tint still covering the part the layer holds of it, and what the frame draws of a tint
    // beside that part under no later held quad.
    bool stands(const DrawList& list, const DesignToOutput& map) const;
    void drop() { m_held.clear(); }
    // From the next hold() or grow() on, the part held of a tint leaves this many pixels of what it
    // kept covering on each side, so a tint that shrinks by as much still covers it.
    void setTintMargin(float pixels) { m_margin = pixels; }
    size_t quads() const { return m_held.size(); }
    // Of held quad i, the part the layer holds (output pixels), when it is a tint; else empty.
    Rect part(size_t i) const { return m_held[i].tint ? m_held[i].part : Rect(); }
    bool tint(size_t i) const { return m_held[i].tint; }

private:
    struct Seen {
        DrawQuad quad;
        DrawText text;  // for a label quad
        bool tint = false;
        Rect kept;  // of a tint: what it has covered in every frame it stayed
        Rect part;  // of a held tint: the whole pixels of `kept`
    };
    // Of a tint: the whole pixels of what it kept covering, within the margin.
    void takePart(Seen& h) const;
    // How many held quads can stand, those before `from` known to.
    size_t standing(size_t from) const;
    std::vector<Seen> m_last, m_held;
    size_t m_stayed = 0;  // what watch() found the frame before
    DesignToOutput m_map;
    float m_margin = 0;
};

// What the frame draws of a tint whose bounds are `bounds` beside the part `part` of it that a still
// layer holds (output pixels): up to four strips around the part, or the whole tint when the part
// is empty. Returns how many.
size_t besidePart(const Rect& bounds, const Rect& part, Rect (&out)[4]);

// Prepares a draw quad for the output: maps it, cuts a picture's fully transparent margins away
// where that changes nothing, and puts a picture drawn 1:1 on whole pixels. `shape` is null for a
// solid quad. False when nothing of it can show.
bool prepareQuad(const DrawQuad& q, const DesignToOutput& map, const PictureShape* shape, PreparedQuad& out,
                 const Shortcuts& shortcuts = {});

// True, with its bounds, when a prepared quad is an upright rectangle (its sides along the axes).
bool uprightRect(const PreparedQuad& q, Rect& bounds);

// Output pixels a prepared quad paints over completely, as rectangles of whole pixels (origin top
// left), at most PictureShape::kMaxInner.
struct Cover {
    Rect rects[PictureShape::kMaxInner];
    size_t count = 0;
};
// What a prepared quad covers; nothing unless it is upright and fully visible. `shape` is null for
// a solid quad or an opaque picture.
Cover coveredPixels(const PreparedQuad& q, const PictureShape* shape);

// Opaque parts of later quads hide whatever earlier quads would draw under them. Given the quads of
// one pass in draw order (output pixels) and what each covers completely, tells for each quad
// whether it shows whole, not at all, or only as some upright rectangles around what hides it.
class Occlusion {
public:
    enum class Fate : uint8_t { Whole, Hidden, Pieces };
    // `quads[i]` and `covers[i]` for each quad; a quad that is not drawn has an empty cover and is
    // never hidden (its fate does not matter).
    // Without `cut`, a quad is only ever left out whole.
    void plan(const std::vector<PreparedQuad>& quads, const std::vector<Cover>& covers, bool cut = true);
    Fate fate(size_t i) const { return m_fate[i]; }
    // The rectangles of quad i that show, when its fate is Pieces.
    const Rect* pieces(size_t i) const { return m_pieces.data() + m_first[i]; }
    size_t pieceCount(size_t i) const { return m_count[i]; }

private:
    std::vector<Fate> m_fate;
    std::vector<uint32_t> m_first;
    std::vector<uint8_t> m_count;
    std::vector<Rect> m_pieces, m_work, m_next;
    std::vector<Rect> m_occluders;
};

// The part of an upright prepared quad inside `r` (output pixels), texture coordinates following.
PreparedQuad cropQuad(const PreparedQuad& q, const Rect& r);

// The part of `rect` that a clockwise sweep from twelve o'clock around `center` has not covered
// after `progress` (0 to 1), as a triangle fan: the first point is the centre, then the outline.
// Empty when nothing is left. Works in window coordinates (y up); the centre is kept inside `rect`.
std::vector<Vec2> unsweptFan(const Rect& rect, Vec2 center, float progress);
// The same into `fan`, which keeps its room.
void unsweptFan(const Rect& rect, Vec2 center, float progress, std::vector<Vec2>& fan);
// The quarters of `rect` around `center` (split there along both axes) that the sweep has not
// reached at all, into `out`; returns how many. Window coordinates, like unsweptFan().
size_t unsweptQuarters(const Rect& rect, Vec2 center, float progress, Rect (&out)[4]);

// Whether a run of a frame's quads draws exactly what the run asked about last drew (the same
// pictures or label texts, corners, picture rectangles, colours and blends).
class SameQuads {
public:
    // Compares quads [first, first + count) of `list` with those of the last call, then keeps them.
    bool compare(const DrawList& list, size_t first, size_t count);
    void forget() { m_known = false; }

private:
    std::vector<DrawQuad> m_quads;
    std::vector<DrawText> m_texts;
    bool m_known = false;
};

}  // namespace eng::sdl
