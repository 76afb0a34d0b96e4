// What a frame draws, in order: world-space quads that a backend replays. Tests read the same list.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/Base.h"

namespace eng {

class Node;

// One textured or solid quad in window coordinates (design points, origin bottom left).
struct DrawQuad {
    int picture = -1;     // PictureCache id; -1 for a solid colour
    int text = -1;        // index into DrawList::texts for label text, else -1
    Vec2 corners[4];      // bottom-left, bottom-right, top-right, top-left
    float u0 = 0, v0 = 0, u1 = 1, v1 = 1;  // picture rectangle, v0 at the top of the picture
    Color4B color;        // tint, alpha is the node's opacity
    BlendFunc blend;
    const Node* node = nullptr;  // who drew it
};

// The text of a label quad; valid until the scene graph changes.
struct DrawText {
    std::string_view text;
    float fontSize = 0;
    uint64_t labelId = 0;   // stable per label, for caching rendered text
    uint32_t version = 0;   // changes whenever the label's text or size changes
    size_t shownBytes = SIZE_MAX;  // how much of the text shows, where it stands in the whole text
};

// A run of quads drawn together. A radial clip draws only the part of the window that a clockwise
// sweep from twelve o'clock around `center` has not yet covered (`progress` from 0 to 1).
struct DrawGroup {
    enum class Kind { Plain, RadialClip };
    Kind kind = Kind::Plain;
    size_t first = 0, count = 0;
    float progress = 0;
    Vec2 center;
};

// The frame's draw list; cleared and refilled every frame, keeping its capacity.
class DrawList {
public:
    void clear() { quads.clear(); texts.clear(); groups.clear(); }
    // Starts a new group; quads added afterwards belong to it.
    void beginGroup(DrawGroup::Kind kind, float progress = 0, Vec2 center = {});
    void endGroup();
    // What can be seen, in window coordinates; quads wholly outside it are left out. Unset (empty),
    // nothing is left out for where it is.
    void setVisibleArea(const Rect& area) { m_visible = area; }
    const Rect& visibleArea() const { return m_visible; }
    // Adds a quad unless it would draw nothing: a corner that is not finite, no area, fully
    // transparent under a blend that then leaves the frame as it is, or (with `whereItIs`) wholly
    // outside the visible area. True when it was added.
    bool addQuad(const DrawQuad& q, bool whereItIs = true);
    // True when the quad would draw nothing wherever it is.
    static bool drawsNothing(const DrawQuad& q);

    std::vector<DrawQuad> quads;
    std::vector<DrawText> texts;
    std::vector<DrawGroup> groups;

private:
    Rect m_visible;
};

// Inline: particle systems add hundreds of quads a frame.
inline bool DrawList::drawsNothing(const DrawQuad& q) {
    const Vec2* c = q.corners;
    // x - x is 0 for every finite x, and not a number for infinities and for not-a-number.
    float sum = 0;
    for (int k = 0; k < 4; ++k) sum += (c[k].x - c[k].x) + (c[k].y - c[k].y);
    if (sum != 0) return true;
    // Both triangles the quad is drawn as have no area. (Huge corners may overflow to infinity,
    // which is not zero: such a quad is kept, and the renderer clips it.)
    const Vec2 e1 = c[1] - c[0], e2 = c[2] - c[0], e3 = c[3] - c[0];
    if (e1.x * e2.y - e1.y * e2.x == 0 && e2.x * e3.y - e2.y * e3.x == 0) return true;
    // With the source weighed by its alpha and the destination kept in full, alpha 0 adds nothing.
    const bool keepsWhatIsThere = q.blend.src == 0x302 && (q.blend.dst == 0x303 || q.blend.dst == 1);
    return q.color.a == 0 && keepsWhatIsThere;
}

inline bool DrawList::addQuad(const DrawQuad& q, bool whereItIs) {
    if (drawsNothing(q)) return false;
    if (whereItIs && m_visible.size.width > 0) {
        const Vec2* c = q.corners;
        const float x0 = std::min(std::min(c[0].x, c[1].x), std::min(c[2].x, c[3].x));
        const float x1 = std::max(std::max(c[0].x, c[1].x), std::max(c[2].x, c[3].x));
        const float y0 = std::min(std::min(c[0].y, c[1].y), std::min(c[2].y, c[3].y));
        const float y1 = std::max(std::max(c[0].y, c[1].y), std::max(c[2].y, c[3].y));
        // A quad that only touches the edge covers none of it.
        if (x1 <= m_visible.minX() || x0 >= m_visible.maxX() || y1 <= m_visible.minY() || y0 >= m_visible.maxY())
            return false;
    }
    quads.push_back(q);
    return true;
}

}  // namespace eng
