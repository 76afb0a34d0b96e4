#include "engine/DrawList.h"

#include <cmath>

namespace eng {

void DrawList::beginGroup(DrawGroup::Kind kind, float progress, Vec2 center) {
    endGroup();
    DrawGroup g;
    g.kind = kind;
    g.first = quads.size();
    g.progress = progress;
    g.center = center;
    groups.push_back(g);
}

void DrawList::endGroup() {
    if (!groups.empty()) {
        DrawGroup& g = groups.back();
        g.count = quads.size() - g.first;
    }
}

bool DrawList::drawsNothing(const DrawQuad& q) {
    const Vec2* c = q.corners;
    for (int k = 0; k < 4; ++k)
        if (!std::isfinite(c[k].x) || !std::isfinite(c[k].y)) return true;
    // Both triangles the quad is drawn as, in double: huge finite corners must not overflow.
    auto cross = [](Vec2 o, Vec2 a, Vec2 b) {
        return (double(a.x) - o.x) * (double(b.y) - o.y) - (double(a.y) - o.y) * (double(b.x) - o.x);
    };
    if (cross(c[0], c[1], c[2]) == 0 && cross(c[0], c[2], c[3]) == 0) return true;
    // With the source weighed by its alpha and the destination kept in full, alpha 0 adds nothing.
    const bool keepsWhatIsThere = q.blend.src == 0x302 && (q.blend.dst == 0x303 || q.blend.dst == 1);
    return q.color.a == 0 && keepsWhatIsThere;
}

bool DrawList::addQuad(const DrawQuad& q, bool whereItIs) {
    if (drawsNothing(q)) return false;
    if (whereItIs && m_visible.size.width > 0 && m_visible.size.height > 0) {
        float x0 = q.corners[0].x, x1 = x0, y0 = q.corners[0].y, y1 = y0;
        for (int k = 1; k < 4; ++k) {
            x0 = std::min(x0, q.corners[k].x);
            x1 = std::max(x1, q.corners[k].x);
            y0 = std::min(y0, q.corners[k].y);
            y1 = std::max(y1, q.corners[k].y);
        }
        // A quad that only touches the edge covers none of it.
        if (x1 <= m_visible.minX() || x0 >= m_visible.maxX() || y1 <= m_visible.minY() || y0 >= m_visible.maxY())
            return false;
    }
    quads.push_back(q);
    return true;
}

}  // namespace eng
