// The SDL backend's arithmetic, kept free of SDL so tests can check it: where the frame sits in a
// window, how design points become output pixels, which quads share a draw call, and the shape
// of the part a radial sweep has not yet covered.
#pragma once

#include <cstddef>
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
};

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
void planPasses(const DrawList& list, std::vector<Pass>& out);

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
    // Starts an empty batch clipped to `clip` (output pixels). `software` cuts big triangles and
    // keeps to the quads the software renderer draws right.
    void begin(const Rect& clip, bool software);
    // Adds a quad whose corners run round the picture from its bottom left (as draw quads do); false
    // when nothing of it is drawn.
    bool addQuad(const Vertex (&corners)[4]);
    // Adds one triangle, clipped and cut like the quads' triangles.
    void addTriangle(const Vertex& a, const Vertex& b, const Vertex& c);
    const std::vector<Vertex>& vertices() const { return m_vertices; }
    const std::vector<int>& indices() const { return m_indices; }
    bool empty() const { return m_indices.empty(); }
    // Longest edge a software triangle keeps; longer ones are cut.
    float maxEdge() const { return m_maxEdge; }

private:
    void addPiece(const Vertex& a, const Vertex& b, const Vertex& c);

    Rect m_clip;
    bool m_software = false;
    float m_maxEdge = 0;
    std::vector<Vertex> m_vertices;
    std::vector<int> m_indices;
    std::vector<Vertex> m_polygon, m_scratch, m_todo;  // kept between calls: no allocation per frame
};

// The part of `rect` that a clockwise sweep from twelve o'clock around `center` has not covered
// after `progress` (0 to 1), as a triangle fan: the first point is the centre, then the outline.
// Empty when nothing is left. Works in window coordinates (y up); the centre is kept inside `rect`.
std::vector<Vec2> unsweptFan(const Rect& rect, Vec2 center, float progress);

}  // namespace eng::sdl
