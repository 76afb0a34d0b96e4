#include "engine/sdl/Layout.h"

#include <algorithm>
#include <cmath>

#include "engine/Director.h"

namespace eng::sdl {

bool inside(const Rect& in, const Rect& out) {
    return in.minX() >= out.minX() && in.maxX() <= out.maxX() && in.minY() >= out.minY() && in.maxY() <= out.maxY();
}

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

size_t planPasses(const DrawList& list, std::vector<Pass>& out) {
    size_t used = 0;
    const size_t n = list.quads.size();
    auto add = [&](bool radial, float progress, Vec2 center, size_t from, size_t to) {
        if (used == out.size()) out.emplace_back();
        Pass& p = out[used++];
        p.radial = radial;
        p.progress = progress;
        p.center = center;
        p.batches.clear();
        for (size_t i = from; i < to; ++i) {
            if (i > from && sameBatch(list.quads[i - 1], list.quads[i]))
                ++p.batches.back().count;
            else
                p.batches.push_back({i, 1});
        }
    };
    size_t next = 0;
    for (const DrawGroup& g : list.groups) {
        if (g.kind != DrawGroup::Kind::RadialClip || g.count == 0) continue;
        size_t first = std::max(g.first, next);
        size_t end = std::min(g.first + g.count, n);
        if (first >= end) continue;
        if (next < first) add(false, 0, {}, next, first);
        add(true, g.progress, g.center, first, end);
        next = end;
    }
    if (next < n) add(false, 0, {}, next, n);
    return used;
}

std::vector<Vec2> unsweptFan(const Rect& rect, Vec2 center, float progress) {
    std::vector<Vec2> fan;
    unsweptFan(rect, center, progress, fan);
    return fan;
}

size_t unsweptQuarters(const Rect& rect, Vec2 center, float progress, Rect (&out)[4]) {
    if (!(progress < 1) || rect.size.width <= 0 || rect.size.height <= 0) return 0;
    const Vec2 c{std::clamp(center.x, rect.minX(), rect.maxX()), std::clamp(center.y, rect.minY(), rect.maxY())};
    // Clockwise from twelve o'clock: top right, bottom right, bottom left, top left, each reached
    // once the sweep passes its first quarter turn.
    const Rect quarters[4] = {Rect(c.x, c.y, rect.maxX() - c.x, rect.maxY() - c.y),
                              Rect(c.x, rect.minY(), rect.maxX() - c.x, c.y - rect.minY()),
                              Rect(rect.minX(), rect.minY(), c.x - rect.minX(), c.y - rect.minY()),
                              Rect(rect.minX(), c.y, c.x - rect.minX(), rect.maxY() - c.y)};
    size_t n = 0;
    for (int k = 0; k < 4; ++k)
        if (progress * 4 < static_cast<float>(k) && quarters[k].size.width > 0 && quarters[k].size.height > 0)
            out[n++] = quarters[k];
    return n;
}

void unsweptFan(const Rect& rect, Vec2 center, float progress, std::vector<Vec2>& fan) {
    fan.clear();
    if (!(progress < 1) || rect.size.width <= 0 || rect.size.height <= 0) return;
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
    std::pair<float, Vec2> inside[4];
    size_t count = 0;
    for (Vec2 k : corners) {
        float a = angleOf(k);
        if (a > from && a < twoPi) inside[count++] = {a, k};
    }
    // By angle; four at most.
    for (size_t i = 1; i < count; ++i)
        for (size_t j = i; j > 0 && inside[j].first < inside[j - 1].first; --j) std::swap(inside[j], inside[j - 1]);
    fan.push_back(c);
    fan.push_back(edgePoint(from));
    for (size_t i = 0; i < count; ++i) fan.push_back(inside[i].second);
    fan.push_back(edgePoint(twoPi));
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

// Keeps the part of a convex polygon where `distance` of a vertex (how far it lies on the kept side)
// is not negative; `place` puts a vertex made on the boundary exactly on it.
template <class Distance, class Place>
void clipBy(const std::vector<Vertex>& in, std::vector<Vertex>& out, Distance distance, Place place) {
    out.clear();
    for (size_t i = 0; i < in.size(); ++i) {
        const Vertex& cur = in[i];
        const Vertex& next = in[(i + 1) % in.size()];
        const double d0 = distance(cur), d1 = distance(next);
        if (d0 >= 0) out.push_back(cur);
        if ((d0 >= 0) != (d1 >= 0)) {
            Vertex v = lerp(cur, next, d0 / (d0 - d1));
            place(v);
            out.push_back(v);
        }
    }
}

// Keeps the part of a convex polygon on the inner side of one edge of the clip rectangle.
// `axis` 0 is x, 1 is y; `keepBelow` keeps coordinates up to `limit`, else from it. The clipped
// coordinate is set exactly so pieces meet without gaps.
void clipEdge(const std::vector<Vertex>& in, std::vector<Vertex>& out, int axis, bool keepBelow, float limit) {
    clipBy(
        in, out,
        [&](const Vertex& v) {
            const double c = axis == 0 ? v.pos.x : v.pos.y;
            return keepBelow ? limit - c : c - limit;
        },
        [&](Vertex& v) { (axis == 0 ? v.pos.x : v.pos.y) = limit; });
}

double cross(Vec2 o, Vec2 a, Vec2 b) {
    return (static_cast<double>(a.x) - o.x) * (static_cast<double>(b.y) - o.y) -
           (static_cast<double>(a.y) - o.y) * (static_cast<double>(b.x) - o.x);
}

}  // namespace

void TriangleBatch::begin(const Rect& clip, bool software, bool picture) {
    m_clip = clip;
    m_software = software;
    m_cut = software && picture;
    // Cut to 256 pixels, or coarser on an output so large that this would take more than about
    // 64 pieces along a side: the number of pieces stays bounded whatever the quad.
    m_maxEdge = software ? std::max(256.0f, std::max(clip.size.width, clip.size.height) / 64) : 0;
    m_vertices.clear();
    m_indices.clear();
}

void TriangleBatch::keepSide(Vec2 a, Vec2 b, Vec2 inside) {
    m_side = true;
    m_sideFrom = a;
    m_sideDir = b - a;
    m_sideSign = 1;
    m_sideSign = side(inside) < 0 ? -1 : 1;
}

double TriangleBatch::side(Vec2 p) const {
    return m_sideSign * (static_cast<double>(m_sideDir.x) * (static_cast<double>(p.y) - m_sideFrom.y) -
                         static_cast<double>(m_sideDir.y) * (static_cast<double>(p.x) - m_sideFrom.x));
}

bool TriangleBatch::addQuad(const Vertex (&c)[4]) {
    for (const Vertex& v : c)
        if (!finite(v)) return false;
    if (!m_software && (m_indices.size() / 3) % 2 == 1) {
        // Mesa's rasteriser takes the triangles of a draw call in pairs when it looks for upright
        // rectangles: an odd one before (a piece of a cut quad) would pair every quad after it
        // across two quads. An empty triangle keeps the pairs.
        const int last = m_indices.back();
        m_indices.insert(m_indices.end(), {last, last, last});
    }
    if (m_side) {
        int kept = 0;
        for (const Vertex& v : c) kept += side(v.pos) >= 0;
        if (kept == 0) return false;
        if (kept < 4) {
            // Cut along the line: as two triangles, each clipped.
            const size_t before = m_indices.size();
            addTriangle(c[0], c[1], c[2]);
            addTriangle(c[0], c[2], c[3]);
            return m_indices.size() > before;
        }
    }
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
    if (inside && m_cut) {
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
    if (m_side) {
        // The same against keepSide()'s line.
        clipBy(m_polygon, m_scratch, [this](const Vertex& v) { return side(v.pos); }, [](Vertex&) {});
        m_polygon.swap(m_scratch);
    }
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
    if (!m_cut) {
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

namespace eng::sdl {

PictureShape pictureShape(const uint8_t* alpha, int width, int height, int pitch, int step) {
    PictureShape s;
    s.width = width;
    s.height = height;
    if (!alpha || width <= 0 || height <= 0) return s;
    bool opaque = true;
    int x0 = width, x1 = -1, y0 = height, y1 = -1;
    for (int y = 0; y < height; ++y) {
        const uint8_t* row = alpha + static_cast<ptrdiff_t>(y) * pitch;
        int first = -1, last = -1;
        for (int x = 0; x < width; ++x) {
            uint8_t a = row[static_cast<ptrdiff_t>(x) * step];
            if (a != 255) opaque = false;
            if (a == 0) continue;
            if (first < 0) first = x;
            last = x;
        }
        if (first < 0) continue;
        x0 = std::min(x0, first);
        x1 = std::max(x1, last);
        y0 = std::min(y0, y);
        y1 = y;
    }
    s.opaque = opaque;
    if (opaque) {
        s.inner[0] = {0, 0, width, height};
        s.innerCount = 1;
    } else {
        // The largest rectangle of opaque pixels (per row, the run of opaque pixels above each
        // column as a histogram, and the largest rectangle under it); then the largest of what is
        // left, while they stay worth it.
        std::vector<uint8_t> solid(static_cast<size_t>(width) * static_cast<size_t>(height));
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                solid[size_t(y) * size_t(width) + size_t(x)] = alpha[static_cast<ptrdiff_t>(y) * pitch + x * step] == 255;
        std::vector<int> run(static_cast<size_t>(width)), stack;
        stack.reserve(static_cast<size_t>(width) + 1);
        const long worth = std::max(64L, static_cast<long>(width) * height / 50);
        while (s.innerCount < PictureShape::kMaxInner) {
            long best = 0;
            PictureShape::Box box;
            std::fill(run.begin(), run.end(), 0);
            for (int y = 0; y < height; ++y) {
                for (int x = 0; x < width; ++x)
                    run[size_t(x)] = solid[size_t(y) * size_t(width) + size_t(x)] ? run[size_t(x)] + 1 : 0;
                stack.clear();
                for (int x = 0; x <= width; ++x) {
                    int h = x < width ? run[size_t(x)] : 0;
                    while (!stack.empty() && run[size_t(stack.back())] >= h) {
                        int top = run[size_t(stack.back())];
                        stack.pop_back();
                        int left = stack.empty() ? 0 : stack.back() + 1;
                        long a = static_cast<long>(top) * (x - left);
                        if (a > best) {
                            best = a;
                            box = {left, y - top + 1, x, y + 1};
                        }
                    }
                    stack.push_back(x);
                }
            }
            if (best < worth) break;
            for (int y = box.y0; y < box.y1; ++y)
                std::fill_n(solid.begin() + static_cast<ptrdiff_t>(size_t(y) * size_t(width) + size_t(box.x0)),
                            box.x1 - box.x0, uint8_t{0});
            // Narrowed where the box meets pixels that are not opaque; its edges on the picture's
            // border stay, as filtering there repeats the border.
            PictureShape::Box in{box.x0 > 0 ? box.x0 + 1 : 0, box.y0 > 0 ? box.y0 + 1 : 0,
                                 box.x1 < width ? box.x1 - 1 : width, box.y1 < height ? box.y1 - 1 : height};
            if (in.x0 < in.x1 && in.y0 < in.y1) s.inner[s.innerCount++] = in;
        }
    }
    if (x1 < 0) return s;  // nothing shows
    s.x0 = std::max(0, x0 - 1);
    s.y0 = std::max(0, y0 - 1);
    s.x1 = std::min(width, x1 + 2);
    s.y1 = std::min(height, y1 + 2);
    return s;
}

namespace {

bool near(float a, float b, float tolerance = 1e-3f) { return std::fabs(a - b) <= tolerance; }

bool whole(float v) { return near(v, std::round(v)); }

}  // namespace

bool prepareQuad(const DrawQuad& q, const DesignToOutput& map, const PictureShape* shape, PreparedQuad& out,
                 const Shortcuts& shortcuts) {
    Vec2 c[4];
    for (int k = 0; k < 4; ++k) {
        c[k] = map.apply(q.corners[k]);
        if (!std::isfinite(c[k].x) || !std::isfinite(c[k].y)) return false;
    }
    float u0 = q.u0, u1 = q.u1, v0 = q.v0, v1 = q.v1;
    const bool standard = q.blend.src == 0x302 && (q.blend.dst == 0x303 || q.blend.dst == 1);
    const bool opaque = !shape || shape->opaque;
    out.blend = !(shortcuts.opaque && opaque && q.color.a == 255 &&
                  (q.blend.dst == 0x303 && (q.blend.src == 0x302 || q.blend.src == 1)));
    out.nearest = false;

    // Corner 0 is the picture's (u0, v1), corner 1 (u1, v1), corner 3 (u0, v0).
    const Vec2 U = c[1] - c[0], V = c[3] - c[0];
    const bool parallelogram = near(c[0].x + c[2].x, c[1].x + c[3].x, 0.01f) &&
                               near(c[0].y + c[2].y, c[1].y + c[3].y, 0.01f);
    if (shape && parallelogram && u1 != u0 && v1 != v0) {
        if (shortcuts.trim && standard && !shape->opaque) {
            // Where the picture is fully transparent these blends leave the output as it was.
            const float w = static_cast<float>(shape->width), h = static_cast<float>(shape->height);
            const float tu0 = static_cast<float>(shape->x0) / w, tu1 = static_cast<float>(shape->x1) / w;
            const float tv0 = static_cast<float>(shape->y0) / h, tv1 = static_cast<float>(shape->y1) / h;
            const float lo = std::min(u0, u1), hi = std::max(u0, u1);
            const float top = std::min(v0, v1), bottom = std::max(v0, v1);
            const float nlo = std::max(lo, tu0), nhi = std::min(hi, tu1);
            const float ntop = std::max(top, tv0), nbottom = std::min(bottom, tv1);
            if (nlo >= nhi || ntop >= nbottom) return false;  // only transparent pixels
            auto keep = [](float from, float to, float a, float b) {
                // Moves the end `from` of the range towards `to` as far as [a, b] allows.
                return from <= to ? std::max(from, a) : std::min(from, b);
            };
            const float nu0 = keep(u0, u1, nlo, nhi), nu1 = keep(u1, u0, nlo, nhi);
            const float nv0 = keep(v0, v1, ntop, nbottom), nv1 = keep(v1, v0, ntop, nbottom);
            const Vec2 base = c[0];
            auto at = [&](float u, float v) {
                return base + U * ((u - u0) / (u1 - u0)) + V * ((v1 - v) / (v1 - v0));
            };
            c[0] = at(nu0, nv1);
            c[1] = at(nu1, nv1);
            c[2] = at(nu1, nv0);
            c[3] = at(nu0, nv0);
            u0 = nu0, u1 = nu1, v0 = nv0, v1 = nv1;
        }
        // 1:1: each side of the quad lies along an axis and is as long as the picture pixels it shows.
        const float pw = std::fabs(u1 - u0) * static_cast<float>(shape->width);
        const float ph = std::fabs(v1 - v0) * static_cast<float>(shape->height);
        const Vec2 nU = c[1] - c[0], nV = c[3] - c[0];
        const bool upright = near(nU.y, 0) && near(nV.x, 0) && near(std::fabs(nU.x), pw) && near(std::fabs(nV.y), ph);
        const bool turned = near(nU.x, 0) && near(nV.y, 0) && near(std::fabs(nU.y), pw) && near(std::fabs(nV.x), ph);
        const bool onTexels = whole(u0 * static_cast<float>(shape->width)) &&
                              whole(v0 * static_cast<float>(shape->height)) && whole(pw) && whole(ph);
        if (shortcuts.nearest && (upright || turned) && onTexels) {
            const Vec2 snap{std::round(c[0].x) - c[0].x, std::round(c[0].y) - c[0].y};
            for (Vec2& p : c) p = Vec2{std::round(p.x + snap.x), std::round(p.y + snap.y)};
            out.nearest = true;
        }
    }
    const Vec2 uv[4] = {{u0, v1}, {u1, v1}, {u1, v0}, {u0, v0}};
    for (int k = 0; k < 4; ++k) out.v[k] = Vertex{c[k], q.color, uv[k]};
    return true;
}

TextureMargin TextureMargin::forPicture(int width, int height) {
    if (width <= 0 || height <= 0 || std::max(width, height) > kLargestSide) return {};
    // Turned by any angle about its middle, the upright box around a picture reaches at most half
    // its height beyond its sides and half its width beyond its top and bottom; one pixel more
    // keeps filtering at the box's edge within the clear margin.
    return {(height + 1) / 2 + 1, (width + 1) / 2 + 1};
}

void toTexture(PreparedQuad& q, const PictureShape& shape, TextureMargin margin) {
    const float w = static_cast<float>(shape.width), h = static_cast<float>(shape.height);
    const float tw = w + 2.0f * static_cast<float>(margin.x), th = h + 2.0f * static_cast<float>(margin.y);
    for (Vertex& v : q.v)
        v.uv = Vec2((v.uv.x * w + static_cast<float>(margin.x)) / tw,
                    (v.uv.y * h + static_cast<float>(margin.y)) / th);
}

bool uprightAround(PreparedQuad& q) {
    const Vertex* v = q.v;
    double x0 = v[0].pos.x, x1 = x0, y0 = v[0].pos.y, y1 = y0;
    for (int k = 1; k < 4; ++k) {
        x0 = std::min<double>(x0, v[k].pos.x);
        x1 = std::max<double>(x1, v[k].pos.x);
        y0 = std::min<double>(y0, v[k].pos.y);
        y1 = std::max<double>(y1, v[k].pos.y);
    }
    // The quad is a parallelogram: position and texture coordinate are affine along its sides.
    const double ax = v[1].pos.x - v[0].pos.x, ay = v[1].pos.y - v[0].pos.y;
    const double bx = v[3].pos.x - v[0].pos.x, by = v[3].pos.y - v[0].pos.y;
    const double det = ax * by - ay * bx;
    const double area = std::fabs(det);
    if (!(area > 0.25) || (x1 - x0) * (y1 - y0) > 2.5 * area) return false;
    if (std::fabs(ay) < 1e-3 && std::fabs(bx) < 1e-3) return false;  // upright already
    if (std::fabs(ax) < 1e-3 && std::fabs(by) < 1e-3) return false;  // a quarter turn: upright too
    // Texture coordinate per unit of x and of y: [du/dx du/dy; dv/dx dv/dy] = D * inverse([a b]).
    const double du1 = v[1].uv.x - v[0].uv.x, dv1 = v[1].uv.y - v[0].uv.y;
    const double du3 = v[3].uv.x - v[0].uv.x, dv3 = v[3].uv.y - v[0].uv.y;
    const double udx = (du1 * by - du3 * ay) / det, udy = (du3 * ax - du1 * bx) / det;
    const double vdx = (dv1 * by - dv3 * ay) / det, vdy = (dv3 * ax - dv1 * bx) / det;
    // The rasteriser takes two triangles for a rectangle only when their coordinates step exactly
    // alike along each side: the start and both steps are made multiples of 2^-20, whose sums
    // floats hold exactly.
    auto grid = [](double t) { return static_cast<float>(std::round(t * 1048576.0) / 1048576.0); };
    const float u = grid(v[0].uv.x + udx * (x0 - v[0].pos.x) + udy * (y0 - v[0].pos.y));
    const float w = grid(v[0].uv.y + vdx * (x0 - v[0].pos.x) + vdy * (y0 - v[0].pos.y));
    const float uX = grid(udx * (x1 - x0)), uY = grid(udy * (y1 - y0));
    const float vX = grid(vdx * (x1 - x0)), vY = grid(vdy * (y1 - y0));
    const Vec2 uv[4] = {{u, w}, {u + uX, w + vX}, {u + uX + uY, w + vX + vY}, {u + uY, w + vY}};
    for (const Vec2& t : uv)
        if (!(t.x >= 0 && t.x <= 1 && t.y >= 0 && t.y <= 1)) return false;
    const Vec2 pos[4] = {
        {float(x0), float(y0)}, {float(x1), float(y0)}, {float(x1), float(y1)}, {float(x0), float(y1)}};
    const Color4B color = v[0].color;
    for (int k = 0; k < 4; ++k) q.v[k] = Vertex{pos[k], color, uv[k]};
    return true;
}

}  // namespace eng::sdl

namespace eng::sdl {

namespace {

// The bounds of a quad when it is an upright rectangle (its sides along the axes), else empty.
bool uprightBounds(const PreparedQuad& q, Rect& out) {
    const Vec2 *c0 = &q.v[0].pos, *c1 = &q.v[1].pos, *c2 = &q.v[2].pos, *c3 = &q.v[3].pos;
    auto same = [](float a, float b) { return std::fabs(a - b) < 0.01f; };
    const bool along = (same(c0->y, c1->y) && same(c1->x, c2->x) && same(c2->y, c3->y) && same(c3->x, c0->x)) ||
                       (same(c0->x, c1->x) && same(c1->y, c2->y) && same(c2->x, c3->x) && same(c3->y, c0->y));
    float x0 = std::min({c0->x, c1->x, c2->x, c3->x}), x1 = std::max({c0->x, c1->x, c2->x, c3->x});
    float y0 = std::min({c0->y, c1->y, c2->y, c3->y}), y1 = std::max({c0->y, c1->y, c2->y, c3->y});
    out = Rect(x0, y0, x1 - x0, y1 - y0);
    return along;
}

bool overlap(const Rect& a, const Rect& b) {
    return a.minX() < b.maxX() && b.minX() < a.maxX() && a.minY() < b.maxY() && b.minY() < a.maxY();
}

float area(const Rect& r) { return r.size.width * r.size.height; }

// A later quad hides earlier ones under this many of the largest covers at most, and an earlier
// quad is cut into at most this many pieces: enough for the few big opaque pictures of a scene.
constexpr size_t kMaxOccluders = 16, kMaxPieces = 48;

}  // namespace

bool uprightRect(const PreparedQuad& q, Rect& bounds) {
    return uprightBounds(q, bounds);
}

Cover coveredPixels(const PreparedQuad& q, const PictureShape* shape) {
    Cover out;
    if (q.v[0].color.a != 255) return out;
    Rect bounds;
    if (!uprightBounds(q, bounds)) return out;
    auto add = [&](Rect r) {
        // Whole pixels only: those whose centres lie inside.
        float x0 = std::ceil(r.minX()), x1 = std::floor(r.maxX()), y0 = std::ceil(r.minY()), y1 = std::floor(r.maxY());
        if (x1 > x0 && y1 > y0) out.rects[out.count++] = Rect(x0, y0, x1 - x0, y1 - y0);
    };
    if (!shape || shape->opaque) {
        add(bounds);
        return out;
    }
    // The opaque boxes in the picture, through the quad's map from picture to output.
    const float w = static_cast<float>(shape->width), h = static_cast<float>(shape->height);
    const Vertex &a = q.v[0], &b = q.v[1], &d = q.v[3];  // (u0, v1), (u1, v1), (u0, v0)
    const float du = b.uv.x - a.uv.x, dv = d.uv.y - a.uv.y;
    if (du == 0 || dv == 0) return out;
    auto at = [&](float u, float v) {
        return a.pos + (b.pos - a.pos) * ((u - a.uv.x) / du) + (d.pos - a.pos) * ((v - a.uv.y) / dv);
    };
    for (size_t i = 0; i < shape->innerCount; ++i) {
        const PictureShape::Box& box = shape->inner[i];
        Vec2 p = at(static_cast<float>(box.x0) / w, static_cast<float>(box.y0) / h);
        Vec2 o = at(static_cast<float>(box.x1) / w, static_cast<float>(box.y1) / h);
        float x0 = std::max(std::min(p.x, o.x), bounds.minX()), x1 = std::min(std::max(p.x, o.x), bounds.maxX());
        float y0 = std::max(std::min(p.y, o.y), bounds.minY()), y1 = std::min(std::max(p.y, o.y), bounds.maxY());
        add(Rect(x0, y0, x1 - x0, y1 - y0));
    }
    return out;
}

void Occlusion::plan(const std::vector<PreparedQuad>& quads, const std::vector<Cover>& covers, bool cut) {
    const size_t n = quads.size();
    m_fate.assign(n, Fate::Whole);
    m_first.assign(n, 0);
    m_count.assign(n, 0);
    m_pieces.clear();
    m_occluders.clear();
    for (size_t k = n; k-- > 0;) {
        const PreparedQuad& q = quads[k];
        Rect bounds;
        const bool upright = uprightBounds(q, bounds);
        if (!m_occluders.empty() && area(bounds) > 0) {
            bool hidden = false;
            for (const Rect& o : m_occluders) hidden = hidden || inside(bounds, o);
            if (hidden) {
                m_fate[k] = Fate::Hidden;
            } else if (upright && cut) {
                // Cut away what the later covers hide, a cover at a time, while the pieces stay few.
                m_work.assign(1, bounds);
                bool cutAny = false;
                for (const Rect& o : m_occluders) {
                    m_next.clear();
                    for (const Rect& p : m_work) {
                        if (!overlap(p, o)) {
                            m_next.push_back(p);
                            continue;
                        }
                        const float top = std::max(p.minY(), o.minY()), bottom = std::min(p.maxY(), o.maxY());
                        auto keep = [&](float x0, float y0, float x1, float y1) {
                            if (x1 > x0 && y1 > y0) m_next.push_back(Rect(x0, y0, x1 - x0, y1 - y0));
                        };
                        keep(p.minX(), p.minY(), p.maxX(), top);
                        keep(p.minX(), bottom, p.maxX(), p.maxY());
                        keep(p.minX(), top, o.minX(), bottom);
                        keep(o.maxX(), top, p.maxX(), bottom);
                    }
                    if (m_next.size() > kMaxPieces) break;
                    m_work.swap(m_next);
                    cutAny = true;
                }
                if (cutAny && m_work.empty()) {
                    m_fate[k] = Fate::Hidden;
                } else if (cutAny && !(m_work.size() == 1 && m_work[0] == bounds)) {
                    m_fate[k] = Fate::Pieces;
                    m_first[k] = static_cast<uint32_t>(m_pieces.size());
                    m_count[k] = static_cast<uint8_t>(m_work.size());
                    m_pieces.insert(m_pieces.end(), m_work.begin(), m_work.end());
                }
            }
        }
        // Then this quad hides what comes before it.
        for (size_t r = 0; r < covers[k].count; ++r) {
            const Rect& c = covers[k].rects[r];
            if (area(c) <= 0) continue;
            if (m_occluders.size() < kMaxOccluders) {
                m_occluders.push_back(c);
                continue;
            }
            auto smallest = std::min_element(m_occluders.begin(), m_occluders.end(),
                                             [](const Rect& a, const Rect& b) { return area(a) < area(b); });
            if (area(*smallest) < area(c)) *smallest = c;
        }
    }
}

PreparedQuad cropQuad(const PreparedQuad& q, const Rect& r) {
    // An upright quad: corners 0 and 2 are opposite; position and texture coordinate are affine in x and y.
    PreparedQuad out = q;
    const Vertex& a = q.v[0];
    // The texture coordinate at (x, y) runs through the two corners beside corner 0: the one that
    // lies across from it in x, the other in y. Upright is taken within a hundredth of a pixel, so
    // the corner that differs in x by less is the one along y (a quarter-turned quad), and neither
    // share may leave the quad, or a coordinate a rounding away from 0 would be divided by.
    const bool along = std::fabs(q.v[1].pos.x - a.pos.x) >= std::fabs(q.v[3].pos.x - a.pos.x);
    const Vertex& ux = along ? q.v[1] : q.v[3];
    const Vertex& uy = along ? q.v[3] : q.v[1];
    for (Vertex& v : out.v) {
        const float x = std::clamp(v.pos.x, r.minX(), r.maxX()), y = std::clamp(v.pos.y, r.minY(), r.maxY());
        const float tx = ux.pos.x == a.pos.x ? 0 : std::clamp((x - a.pos.x) / (ux.pos.x - a.pos.x), 0.0f, 1.0f);
        const float ty = uy.pos.y == a.pos.y ? 0 : std::clamp((y - a.pos.y) / (uy.pos.y - a.pos.y), 0.0f, 1.0f);
        v.uv = a.uv + (ux.uv - a.uv) * tx + (uy.uv - a.uv) * ty;
        v.pos = Vec2(x, y);
    }
    return out;
}

}  // namespace eng::sdl

namespace eng::sdl {

namespace {

const DrawText* textOf(const DrawList& list, const DrawQuad& q) {
    return q.text >= 0 && static_cast<size_t>(q.text) < list.texts.size() ? &list.texts[static_cast<size_t>(q.text)]
                                                                            : nullptr;
}

bool sameDrawing(const DrawQuad& a, const DrawText* at, const DrawQuad& b, const DrawText& bt) {
    if (a.picture != b.picture || (a.text >= 0) != (b.text >= 0) || !(a.blend == b.blend) || a.u0 != b.u0 ||
        a.v0 != b.v0 || a.u1 != b.u1 || a.v1 != b.v1 || !(a.color == b.color))
        return false;
    for (int k = 0; k < 4; ++k)
        if (!(a.corners[k] == b.corners[k])) return false;
    // A label's texture follows its id and version; how much of it shows is drawn from the text.
    return !at || (at->labelId == bt.labelId && at->version == bt.version && at->shownBytes == bt.shownBytes &&
                   at->fontSize == bt.fontSize);
}

// A solid quad whose sides run along the output's axes: its bounds there.
bool tintBounds(const DrawQuad& q, const DesignToOutput& map, Rect& out) {
    if (q.picture >= 0 || q.text >= 0) return false;
    PreparedQuad p;
    if (!prepareQuad(q, map, nullptr, p, Shortcuts{})) return false;
    return uprightRect(p, out) && out.size.width > 0 && out.size.height > 0;
}

Rect intersection(const Rect& a, const Rect& b) {
    const float x0 = std::max(a.minX(), b.minX()), x1 = std::min(a.maxX(), b.maxX());
    const float y0 = std::max(a.minY(), b.minY()), y1 = std::min(a.maxY(), b.maxY());
    return x1 > x0 && y1 > y0 ? Rect(x0, y0, x1 - x0, y1 - y0) : Rect();
}

// The bounds of a quad in output pixels.
Rect outputBounds(const DrawQuad& q, const DesignToOutput& map) {
    Vec2 p = map.apply(q.corners[0]);
    float x0 = p.x, x1 = p.x, y0 = p.y, y1 = p.y;
    for (int k = 1; k < 4; ++k) {
        p = map.apply(q.corners[k]);
        x0 = std::min(x0, p.x);
        x1 = std::max(x1, p.x);
        y0 = std::min(y0, p.y);
        y1 = std::max(y1, p.y);
    }
    return Rect(x0, y0, x1 - x0, y1 - y0);
}

// Whether `r` lies over what the frame draws of a tint of `bounds` beside the part `part` of it that
// the layer holds.
bool overBeside(const Rect& r, const Rect& bounds, const Rect& part) {
    Rect strips[4];
    for (size_t k = 0, n = besidePart(bounds, part, strips); k < n; ++k)
        if (overlap(r, strips[k])) return true;
    return false;
}

}  // namespace

size_t besidePart(const Rect& bounds, const Rect& part, Rect (&out)[4]) {
    size_t n = 0;
    auto add = [&](float x0, float y0, float x1, float y1) {
        if (x1 > x0 && y1 > y0) out[n++] = Rect(x0, y0, x1 - x0, y1 - y0);
    };
    if (part.size.width <= 0 || part.size.height <= 0) {
        add(bounds.minX(), bounds.minY(), bounds.maxX(), bounds.maxY());
        return n;
    }
    add(bounds.minX(), bounds.minY(), bounds.maxX(), part.minY());
    add(bounds.minX(), part.maxY(), bounds.maxX(), bounds.maxY());
    add(bounds.minX(), part.minY(), part.minX(), part.maxY());
    add(part.maxX(), part.minY(), bounds.maxX(), part.maxY());
    return n;
}

size_t StillLayer::watch(const DrawList& list, size_t count, const DesignToOutput& map, bool tints) {
    count = std::min(count, list.quads.size());
    const size_t before = map == m_map ? m_last.size() : 0;
    m_map = map;
    size_t stayed = 0;
    bool staying = true;
    m_last.resize(count);
    for (size_t i = 0; i < count; ++i) {
        const DrawQuad& q = list.quads[i];
        const DrawText* text = textOf(list, q);
        Seen& seen = m_last[i];
        Rect bounds;
        const bool tint = tints && tintBounds(q, map, bounds);
        const bool same = i < before && sameDrawing(q, text, seen.quad, seen.text);
        // A tint that only changed its size keeps what it has covered all along.
        const bool grew = !same && i < before && tint && seen.tint && q.color == seen.quad.color &&
                          q.blend == seen.quad.blend;
        staying = staying && (same || grew);
        if (staying) ++stayed;
        seen.kept = same || grew ? (tint ? intersection(seen.kept, bounds) : Rect()) : bounds;
        seen.tint = tint;
        seen.quad = q;
        seen.text = text ? *text : DrawText{};
    }
    const size_t steady = std::min(stayed, m_stayed);
    m_stayed = stayed;
    return steady;
}

void StillLayer::takePart(Seen& h) const {
    if (!h.tint) return;
    // Whole pixels only, so what the frame draws beside it meets it without a seam.
    const float x0 = std::ceil(h.kept.minX() + m_margin), x1 = std::floor(h.kept.maxX() - m_margin);
    const float y0 = std::ceil(h.kept.minY() + m_margin), y1 = std::floor(h.kept.maxY() - m_margin);
    h.part = x1 > x0 && y1 > y0 ? Rect(x0, y0, x1 - x0, y1 - y0) : Rect();
}

size_t StillLayer::standing(size_t from) const {
    // What the frame draws of a tint beside its part goes over the copy: a quad held after the
    // tint must not lie there, or the layer would not stand even for the frame it was made in.
    for (size_t j = std::max<size_t>(from, 1); j < m_held.size(); ++j) {
        const Rect later = outputBounds(m_held[j].quad, m_map);
        for (size_t i = 0; i < j; ++i) {
            Rect bounds;
            if (m_held[i].tint && tintBounds(m_held[i].quad, m_map, bounds) &&
                overBeside(later, bounds, m_held[i].part))
                return j;
        }
    }
    return m_held.size();
}

void StillLayer::hold(size_t count, const DesignToOutput& map) {
    count = std::min(count, m_last.size());
    m_map = map;
    m_held.assign(m_last.begin(), m_last.begin() + static_cast<std::ptrdiff_t>(count));
    for (Seen& h : m_held) takePart(h);
    m_held.resize(standing(1));
}

bool StillLayer::grow(size_t count, const DesignToOutput& map) {
    const size_t before = m_held.size();
    count = std::min(count, m_last.size());
    if (before == 0 || count <= before || map != m_map) return false;
    for (size_t i = before; i < count; ++i) {
        m_held.push_back(m_last[i]);
        takePart(m_held.back());
    }
    m_held.resize(standing(before));
    return m_held.size() > before;
}

bool StillLayer::stands(const DrawList& list, const DesignToOutput& map) const {
    if (m_held.empty() || map != m_map || list.quads.size() < m_held.size()) return false;
    for (size_t i = 0; i < m_held.size(); ++i) {
        const Seen& h = m_held[i];
        const DrawQuad& q = list.quads[i];
        if (!h.tint) {
            if (!sameDrawing(q, textOf(list, q), h.quad, h.text)) return false;
            continue;
        }
        Rect bounds;
        if (!tintBounds(q, map, bounds) || !(q.color == h.quad.color) || !(q.blend == h.quad.blend) ||
            !inside(h.part, bounds))
            return false;
        // What of the tint the frame draws over the copy must not lie under a later held quad.
        for (size_t j = i + 1; j < m_held.size(); ++j)
            if (overBeside(outputBounds(list.quads[j], map), bounds, h.part)) return false;
    }
    return true;
}

bool SameQuads::compare(const DrawList& list, size_t first, size_t count) {
    const size_t end = std::min(list.quads.size(), first + count);
    first = std::min(first, end);
    bool same = m_known && m_quads.size() == end - first;
    for (size_t i = first; same && i < end; ++i) {
        const DrawQuad& q = list.quads[i];
        same = sameDrawing(q, textOf(list, q), m_quads[i - first], m_texts[i - first]);
    }
    m_quads.assign(list.quads.begin() + static_cast<std::ptrdiff_t>(first),
                   list.quads.begin() + static_cast<std::ptrdiff_t>(end));
    m_texts.resize(m_quads.size());
    for (size_t i = first; i < end; ++i) {
        const DrawText* t = textOf(list, list.quads[i]);
        m_texts[i - first] = t ? *t : DrawText{};
    }
    m_known = true;
    return same;
}

}  // namespace eng::sdl
