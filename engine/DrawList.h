// What a frame draws, in order: world-space quads that a backend replays. Tests read the same list.
#pragma once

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

}  // namespace eng
