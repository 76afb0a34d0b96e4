/*
 * Splits the frame's quads into consecutive groups; beginning a group first closes the previous
 * one, so groups do not nest.
 */
#include "engine/DrawList.h"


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

}  // namespace eng
