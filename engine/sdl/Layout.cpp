#include "engine/sdl/Layout.h"

#include <algorithm>
#include <cmath>

#include "engine/Director.h"

namespace eng::sdl {

Letterbox Letterbox::fit(Size frame, Size output) {
    Letterbox b;
    b.frame = frame;
    if (frame.width <= 0 || frame.height <= 0 || output.width <= 0 || output.height <= 0) return b;
    b.scale = std::min(output.width / frame.width, output.height / frame.height);
    b.offset = {(output.width - frame.width * b.scale) * 0.5f,
                (output.height - frame.height * b.scale) * 0.5f};
    return b;
}

Vec2 Letterbox::outputToFrame(Vec2 pixel) const {
    if (scale <= 0) return {};
    Vec2 p{(pixel.x - offset.x) / scale, (pixel.y - offset.y) / scale};
    // A finger that slides into the bars stays on the frame's edge.
    return {std::clamp(p.x, 0.0f, frame.width), std::clamp(p.y, 0.0f, frame.height)};
}

DesignToOutput DesignToOutput::make(const View& view, const Letterbox& box) {
    Size design = view.designSize();
    float w = design.width > 0 ? design.width : 1;
    float h = design.height > 0 ? design.height : 1;
    // The view's own conversion, so drawing agrees with how touches are read back.
    Vec2 f0 = view.designToFrame({0, 0});
    Vec2 f1 = view.designToFrame({w, h});
    DesignToOutput m;
    m.ax = (f1.x - f0.x) / w * box.scale;
    m.bx = f0.x * box.scale + box.offset.x;
    m.ay = (f1.y - f0.y) / h * box.scale;
    m.by = f0.y * box.scale + box.offset.y;
    return m;
}

void planPasses(const DrawList& list, std::vector<Pass>& out) {
    out.clear();
    const size_t n = list.quads.size();
    auto batches = [&](size_t from, size_t to) {
        std::vector<Batch> b;
        for (size_t i = from; i < to; ++i) {
            if (i > from && sameBatch(list.quads[i - 1], list.quads[i])) {
                ++b.back().count;
            } else {
                b.push_back({i, 1});
            }
        }
        return b;
    };
    auto addPlain = [&](size_t from, size_t to) {
        if (from < to) out.push_back(Pass{false, 0, {}, batches(from, to)});
    };
    size_t next = 0;
    for (const DrawGroup& g : list.groups) {
        if (g.kind != DrawGroup::Kind::RadialClip || g.count == 0) continue;
        size_t first = std::max(g.first, next);
        size_t end = std::min(g.first + g.count, n);
        if (first >= end) continue;
        addPlain(next, first);
        out.push_back(Pass{true, g.progress, g.center, batches(first, end)});
        next = end;
    }
    addPlain(next, n);
}

std::vector<Vec2> unsweptFan(const Rect& rect, Vec2 center, float progress) {
    std::vector<Vec2> fan;
    if (!(progress < 1) || rect.size.width <= 0 || rect.size.height <= 0) return fan;
    progress = std::max(progress, 0.0f);
    const float twoPi = 6.28318530718f;
    Vec2 c{std::clamp(center.x, rect.minX(), rect.maxX()), std::clamp(center.y, rect.minY(), rect.maxY())};
    // Angles run clockwise from twelve o'clock; with y up the direction of angle a is (sin a, cos a).
    auto angleOf = [&](Vec2 p) {
        float a = std::atan2(p.x - c.x, p.y - c.y);
        return a < 0 ? a + twoPi : a;
    };
    auto edgePoint = [&](float a) {
        Vec2 d{std::sin(a), std::cos(a)};
        float t = INFINITY;
        if (d.x > 1e-6f) t = std::min(t, (rect.maxX() - c.x) / d.x);
        if (d.x < -1e-6f) t = std::min(t, (rect.minX() - c.x) / d.x);
        if (d.y > 1e-6f) t = std::min(t, (rect.maxY() - c.y) / d.y);
        if (d.y < -1e-6f) t = std::min(t, (rect.minY() - c.y) / d.y);
        if (!std::isfinite(t)) t = 0;
        return Vec2{c.x + d.x * t, c.y + d.y * t};
    };
    const float from = progress * twoPi;
    Vec2 corners[4] = {{rect.maxX(), rect.maxY()},
                       {rect.maxX(), rect.minY()},
                       {rect.minX(), rect.minY()},
                       {rect.minX(), rect.maxY()}};
    std::vector<std::pair<float, Vec2>> inside;
    for (Vec2 k : corners) {
        float a = angleOf(k);
        if (a > from && a < twoPi) inside.push_back({a, k});
    }
    std::sort(inside.begin(), inside.end(), [](const auto& l, const auto& r) { return l.first < r.first; });
    fan.push_back(c);
    fan.push_back(edgePoint(from));
    for (const auto& k : inside) fan.push_back(k.second);
    fan.push_back(edgePoint(twoPi));
    return fan;
}

}  // namespace eng::sdl

namespace eng::sdl {

namespace {

bool finite(const Vertex& v) {
    return std::isfinite(v.pos.x) && std::isfinite(v.pos.y) && std::isfinite(v.uv.x) && std::isfinite(v.uv.y);
}

uint8_t lerpByte(uint8_t a, uint8_t b, double t) {
    return static_cast<uint8_t>(std::lround(a + (static_cast<double>(b) - a) * t));
}

// The point at `t` from a to b; the clipped coordinate is set exactly so pieces meet without gaps.
Vertex lerp(const Vertex& a, const Vertex& b, double t) {
    auto mix = [t](float p, float q) { return static_cast<float>(p + (static_cast<double>(q) - p) * t); };
    return {{mix(a.pos.x, b.pos.x), mix(a.pos.y, b.pos.y)},
            {lerpByte(a.color.r, b.color.r, t), lerpByte(a.color.g, b.color.g, t),
             lerpByte(a.color.b, b.color.b, t), lerpByte(a.color.a, b.color.a, t)},
            {mix(a.uv.x, b.uv.x), mix(a.uv.y, b.uv.y)}};
}

// Keeps the part of a convex polygon on the inner side of one edge of the clip rectangle.
// `axis` 0 is x, 1 is y; `keepBelow` keeps coordinates up to `limit`, else from it.
void clipEdge(const std::vector<Vertex>& in, std::vector<Vertex>& out, int axis, bool keepBelow, float limit) {
    out.clear();
    auto coord = [axis](const Vertex& v) { return static_cast<double>(axis == 0 ? v.pos.x : v.pos.y); };
    auto inside = [&](const Vertex& v) { return keepBelow ? coord(v) <= limit : coord(v) >= limit; };
    for (size_t i = 0; i < in.size(); ++i) {
        const Vertex& cur = in[i];
        const Vertex& next = in[(i + 1) % in.size()];
        bool curIn = inside(cur), nextIn = inside(next);
        if (curIn) out.push_back(cur);
        if (curIn != nextIn) {
            double t = (limit - coord(cur)) / (coord(next) - coord(cur));
            Vertex v = lerp(cur, next, t);
            (axis == 0 ? v.pos.x : v.pos.y) = limit;
            out.push_back(v);
        }
    }
}

double cross(Vec2 o, Vec2 a, Vec2 b) {
    return (static_cast<double>(a.x) - o.x) * (static_cast<double>(b.y) - o.y) -
           (static_cast<double>(a.y) - o.y) * (static_cast<double>(b.x) - o.x);
}

}  // namespace

void TriangleBatch::begin(const Rect& clip, bool software) {
    m_clip = clip;
    m_software = software;
    // Cut to 256 pixels, or coarser on an output so large that this would take more than about
    // 64 pieces along a side: the number of pieces stays bounded whatever the quad.
    m_maxEdge = software ? std::max(256.0f, std::max(clip.size.width, clip.size.height) / 64) : 0;
    m_vertices.clear();
    m_indices.clear();
}

bool TriangleBatch::addQuad(const Vertex (&c)[4]) {
    for (const Vertex& v : c)
        if (!finite(v)) return false;
    float x0 = c[0].pos.x, x1 = x0, y0 = c[0].pos.y, y1 = y0;
    for (const Vertex& v : c) {
        x0 = std::min(x0, v.pos.x);
        x1 = std::max(x1, v.pos.x);
        y0 = std::min(y0, v.pos.y);
        y1 = std::max(y1, v.pos.y);
    }
    // Touching the canvas's edge covers no pixel of it.
    if (x1 <= m_clip.minX() || x0 >= m_clip.maxX() || y1 <= m_clip.minY() || y0 >= m_clip.maxY()) return false;
    if (cross(c[0].pos, c[1].pos, c[2].pos) == 0 && cross(c[0].pos, c[2].pos, c[3].pos) == 0) return false;

    const bool inside = x0 >= m_clip.minX() && x1 <= m_clip.maxX() && y0 >= m_clip.minY() && y1 <= m_clip.maxY();
    bool shared = inside;
    if (inside && m_software) {
        // The software renderer crashes on big textured triangles, so those are cut. And it draws
        // two triangles that make an axis-aligned rectangle as one stretched copy of the picture:
        // right while the picture's x runs along the screen's x (flips included), wrong for a picture
        // turned by a quarter, whose triangles are therefore sent apart.
        auto same = [](float a, float b) { return std::fabs(a - b) < 0.01f; };
        const bool quarterTurned = same(c[0].pos.x, c[1].pos.x) && same(c[1].pos.y, c[2].pos.y) &&
                                   same(c[2].pos.x, c[3].pos.x) && same(c[3].pos.y, c[0].pos.y);
        float longest = 0;
        for (auto [i, j] : {std::pair{0, 1}, {1, 2}, {2, 3}, {3, 0}, {0, 2}})
            longest = std::max(longest, (c[i].pos - c[j].pos).length());
        shared = !quarterTurned && longest <= m_maxEdge;
    }
    if (shared) {
        const int base = static_cast<int>(m_vertices.size());
        m_vertices.insert(m_vertices.end(), std::begin(c), std::end(c));
        for (int k : {0, 1, 2, 0, 2, 3}) m_indices.push_back(base + k);
        return true;
    }
    const size_t before = m_indices.size();
    addTriangle(c[0], c[1], c[2]);
    addTriangle(c[0], c[2], c[3]);
    return m_indices.size() > before;
}

void TriangleBatch::addTriangle(const Vertex& a, const Vertex& b, const Vertex& c) {
    if (!finite(a) || !finite(b) || !finite(c)) return;
    m_polygon.assign({a, b, c});
    clipEdge(m_polygon, m_scratch, 0, false, m_clip.minX());
    clipEdge(m_scratch, m_polygon, 0, true, m_clip.maxX());
    clipEdge(m_polygon, m_scratch, 1, false, m_clip.minY());
    clipEdge(m_scratch, m_polygon, 1, true, m_clip.maxY());
    for (size_t i = 1; i + 1 < m_polygon.size(); ++i) addPiece(m_polygon[0], m_polygon[i], m_polygon[i + 1]);
}

void TriangleBatch::addPiece(const Vertex& a, const Vertex& b, const Vertex& c) {
    if (cross(a.pos, b.pos, c.pos) == 0) return;
    auto emit = [this](const Vertex& p, const Vertex& q, const Vertex& r) {
        // Pieces share no vertices: two that happen to form a rectangle must not be taken for one.
        for (const Vertex* v : {&p, &q, &r}) {
            m_indices.push_back(static_cast<int>(m_vertices.size()));
            m_vertices.push_back(*v);
        }
    };
    if (!m_software) {
        emit(a, b, c);
        return;
    }
    auto len2 = [](const Vertex& p, const Vertex& q) {
        float dx = p.pos.x - q.pos.x, dy = p.pos.y - q.pos.y;
        return dx * dx + dy * dy;
    };
    const float limit = m_maxEdge * m_maxEdge;
    m_todo.clear();
    m_todo.insert(m_todo.end(), {a, b, c});
    while (!m_todo.empty()) {
        Vertex r = m_todo.back();
        m_todo.pop_back();
        Vertex q = m_todo.back();
        m_todo.pop_back();
        Vertex p = m_todo.back();
        m_todo.pop_back();
        float pq = len2(p, q), qr = len2(q, r), rp = len2(r, p);
        if (std::max({pq, qr, rp}) <= limit) {
            emit(p, q, r);
        } else if (pq >= qr && pq >= rp) {
            Vertex m = lerp(p, q, 0.5);
            m_todo.insert(m_todo.end(), {p, m, r, m, q, r});
        } else if (qr >= rp) {
            Vertex m = lerp(q, r, 0.5);
            m_todo.insert(m_todo.end(), {p, q, m, p, m, r});
        } else {
            Vertex m = lerp(r, p, 0.5);
            m_todo.insert(m_todo.end(), {p, q, m, m, q, r});
        }
    }
}

}  // namespace eng::sdl
