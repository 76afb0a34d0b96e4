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
