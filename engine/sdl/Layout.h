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

// The part of `rect` that a clockwise sweep from twelve o'clock around `center` has not covered
// after `progress` (0 to 1), as a triangle fan: the first point is the centre, then the outline.
// Empty when nothing is left. Works in window coordinates (y up); the centre is kept inside `rect`.
std::vector<Vec2> unsweptFan(const Rect& rect, Vec2 center, float progress);

}  // namespace eng::sdl
