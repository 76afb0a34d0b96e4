/*
 * Draws antialiased shapes and text into a float RGBA picture. A shape is a signed distance
 * function, negative inside and in pixels, paired with a box that bounds it; operators and
 * modifiers wrap these functions into new ones, and nothing is evaluated until a canvas walks the
 * box pixel by pixel in cover. Text goes through stb_truetype into a coverage mask that is blended
 * the same way. Pixels stay premultiplied by alpha during drawing, and bytes() divides the alpha
 * out again at the end.
 */
#include "Canvas.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>

#define STB_TRUETYPE_IMPLEMENTATION
#include <stb_truetype.h>

namespace assetgen {

namespace {

float clamp01(float v) { return v < 0 ? 0 : (v > 1 ? 1 : v); }

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

Box unite(Box a, Box b) { return {std::min(a.x0, b.x0), std::min(a.y0, b.y0), std::max(a.x1, b.x1), std::max(a.y1, b.y1)}; }
// Boxes that do not overlap give one with x0 > x1 or y0 > y1, for which the loops in cover run
// over no pixels.
Box meet(Box a, Box b) { return {std::max(a.x0, b.x0), std::max(a.y0, b.y0), std::min(a.x1, b.x1), std::min(a.y1, b.y1)}; }

// Decodes one code point and advances i; malformed bytes give U+FFFD.
int nextCodepoint(const std::string& s, size_t& i) {
    unsigned char b = static_cast<unsigned char>(s[i]);
    int n = b < 0x80 ? 1 : (b >> 5) == 0x6 ? 2 : (b >> 4) == 0xE ? 3 : (b >> 3) == 0x1E ? 4 : 0;
    // A bad lead byte or a character cut off by the end uses up one byte only, so decoding resumes
    // at the next byte and the loop in the caller always advances.
    if (n == 0 || i + n > s.size()) { ++i; return 0xFFFD; }
    int cp = n == 1 ? b : n == 2 ? (b & 0x1F) : n == 3 ? (b & 0x0F) : (b & 0x07);
    for (int k = 1; k < n; ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    i += n;
    return cp;
}

std::vector<std::string> splitLines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (true) {
        // Looks for the two characters backslash and n, as written in a text list, not for a real
        // line feed; hence the step of 2 below.
        auto nl = text.find("\\n", start);
        lines.push_back(text.substr(start, nl == std::string::npos ? std::string::npos : nl - start));
        if (nl == std::string::npos) break;
        start = nl + 2;
    }
    return lines;
}

}  // namespace

bool parseColour(const std::string& text, Rgba& out) {
    if ((text.size() != 7 && text.size() != 9) || text[0] != '#') return false;
    int v[4] = {0, 0, 0, 255};
    // Each pass reads the two digits after position i: "#FF8000" gives 255, 128 and 0, and alpha
    // keeps its preset 255 unless nine characters are given.
    for (size_t i = 0; i + 1 < text.size(); i += 2) {
        int hi = hexDigit(text[i + 1]), lo = hexDigit(text[i + 2]);
        if (hi < 0 || lo < 0) return false;
        v[i / 2] = hi * 16 + lo;
    }
    out = {v[0] / 255.f, v[1] / 255.f, v[2] / 255.f, v[3] / 255.f};
    return true;
}

// Up to 1 the colour is scaled towards black; above 1 it moves towards white by k - 1. A channel
// of 0.5 becomes 0.25 at k = 0.5 and 0.65 at k = 1.3, and from k = 2 on it is white. Alpha is
// kept.
Rgba shade(Rgba c, float k) {
    if (k <= 1) return {c.r * k, c.g * k, c.b * k, c.a};
    float t = clamp01(k - 1);
    return {c.r + (1 - c.r) * t, c.g + (1 - c.g) * t, c.b + (1 - c.b) * t, c.a};
}

Rgba withAlpha(Rgba c, float a) { return {c.r, c.g, c.b, a}; }

// All four channels are interpolated, alpha included; t is not clamped, so it should lie within 0
// to 1.
Rgba mix(Rgba a, Rgba b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

float luminance(Rgba c) { return 0.299f * c.r + 0.587f * c.g + 0.114f * c.b; }

Shape circle(float cx, float cy, float r) {
    return {[=](float x, float y) { return std::hypot(x - cx, y - cy) - r; }, {cx - r, cy - r, cx + r, cy + r}};
}

Shape ellipse(float cx, float cy, float rx, float ry) {
    // The radii are divisors below, so they are kept at half a pixel or more.
    rx = std::max(rx, 0.5f);
    ry = std::max(ry, 0.5f);
    return {[=](float x, float y) {
                // A close approximation of the distance, exact on the axes and the outline.
                float px = (x - cx) / rx, py = (y - cy) / ry;
                float k0 = std::hypot(px, py);
                float k1 = std::hypot(px / rx, py / ry);
                // At the centre the quotient would be 0 / 0; the distance to the nearest outline
                // point is the smaller radius.
                if (k1 < 1e-6f) return -std::min(rx, ry);
                // With radii 10 and 5, a point 20 to the right of the centre has k0 = 2 and k1 =
                // 0.2, giving 2 * 1 / 0.2 = 10, the true distance.
                return k0 * (k0 - 1) / k1;
            },
            {cx - rx, cy - ry, cx + rx, cy + ry}};
}

Shape rect(float x0, float y0, float x1, float y1, float r) {
    float cx = (x0 + x1) / 2, cy = (y0 + y1) / 2;
    float hx = std::abs(x1 - x0) / 2, hy = std::abs(y1 - y0) / 2;
    // A corner radius cannot exceed half the shorter side: a 10 x 4 rectangle asked for r = 8 gets
    // 2 and has fully round ends.
    r = std::min({r, hx, hy});
    return {[=](float x, float y) {
                float qx = std::abs(x - cx) - (hx - r), qy = std::abs(y - cy) - (hy - r);
                float ox = std::max(qx, 0.f), oy = std::max(qy, 0.f);
                // The first term measures from outside the inner rectangle, the second from inside
                // it; one of them is zero at any point. Subtracting r then rounds the corners.
                return std::hypot(ox, oy) + std::min(std::max(qx, qy), 0.f) - r;
            },
            {cx - hx, cy - hy, cx + hx, cy + hy}};
}

Shape capsule(float ax, float ay, float bx, float by, float r) {
    return {[=](float x, float y) {
                float pax = x - ax, pay = y - ay, bax = bx - ax, bay = by - ay;
                float len2 = bax * bax + bay * bay;
                // The nearest point of the segment as a fraction of its length, held to the ends.
                // A segment of no length uses its start, which makes the shape a circle.
                float h = len2 > 0 ? std::clamp((pax * bax + pay * bay) / len2, 0.f, 1.f) : 0.f;
                return std::hypot(pax - bax * h, pay - bay * h) - r;
            },
            {std::min(ax, bx) - r, std::min(ay, by) - r, std::max(ax, bx) + r, std::max(ay, by) + r}};
}

Shape polygon(std::vector<std::pair<float, float>> pts) {
    // Starts inside out, so the first point united with it sets all four sides.
    Box b{1e9f, 1e9f, -1e9f, -1e9f};
    for (auto& p : pts) b = unite(b, {p.first, p.second, p.first, p.second});
    return {[pts](float x, float y) {
                size_t n = pts.size();
                float d = 1e30f, s = 1;
                // Edge i runs from point i to the one before it, and j starting at the last point
                // closes the outline. Neighbouring points must differ, since the squared edge
                // length is a divisor.
                for (size_t i = 0, j = n - 1; i < n; j = i++) {
                    float ex = pts[j].first - pts[i].first, ey = pts[j].second - pts[i].second;
                    float wx = x - pts[i].first, wy = y - pts[i].second;
                    float h = std::clamp((wx * ex + wy * ey) / (ex * ex + ey * ey), 0.f, 1.f);
                    float bx = wx - ex * h, by = wy - ey * h;
                    d = std::min(d, bx * bx + by * by);
                    bool c1 = y >= pts[i].second, c2 = y < pts[j].second, c3 = ex * wy > ey * wx;
                    // The sign flips at each edge that a ray from the point crosses, so an odd
                    // number of crossings means inside. Squared distances are compared, and one
                    // root is taken at the end.
                    if ((c1 && c2 && c3) || (!c1 && !c2 && !c3)) s = -s;
                }
                return s * std::sqrt(d);
            },
            b};
}

Shape star(float cx, float cy, float outer, float inner, int points, float turnDeg) {
    std::vector<std::pair<float, float>> pts;
    for (int i = 0; i < points * 2; ++i) {
        // The first tip points straight up at turnDeg 0, as y grows downwards. Tips and notches
        // alternate: five points give ten corners, 36 degrees apart.
        float a = (turnDeg - 90 + 180.f * i / points) * 3.14159265f / 180;
        float r = (i % 2) ? inner : outer;
        pts.emplace_back(cx + r * std::cos(a), cy + r * std::sin(a));
    }
    return polygon(std::move(pts));
}

Shape operator|(const Shape& a, const Shape& b) {
    return {[a, b](float x, float y) { return std::min(a(x, y), b(x, y)); }, unite(a.box, b.box)};
}

Shape operator&(const Shape& a, const Shape& b) {
    return {[a, b](float x, float y) { return std::max(a(x, y), b(x, y)); }, meet(a.box, b.box)};
}

// Inside b its negated distance is positive, and max then puts the point outside. Cutting never
// enlarges a, so its box still holds.
Shape operator-(const Shape& a, const Shape& b) {
    return {[a, b](float x, float y) { return std::max(a(x, y), -b(x, y)); }, a.box};
}

Shape grow(const Shape& s, float r) {
    Box b = s.box;
    // A negative r shrinks the shape but leaves the box as it was, which is larger than needed yet
    // still bounds it.
    float e = std::max(r, 0.f);
    return {[s, r](float x, float y) { return s(x, y) - r; }, {b.x0 - e, b.y0 - e, b.x1 + e, b.y1 + e}};
}

// The absolute distance folds the inside outwards, leaving a band with half the width on either
// side of the old edge.
Shape outline(const Shape& s, float width) {
    Box b = s.box;
    float h = width / 2;
    return {[s, h](float x, float y) { return std::abs(s(x, y)) - h; }, {b.x0 - h, b.y0 - h, b.x1 + h, b.y1 + h}};
}

Shape turned(const Shape& s, float cx, float cy, float deg) {
    float a = deg * 3.14159265f / 180, c = std::cos(a), sn = std::sin(a);
    // The box of the turned box.
    Box b{1e9f, 1e9f, -1e9f, -1e9f};
    for (float px : {s.box.x0, s.box.x1})
        for (float py : {s.box.y0, s.box.y1}) {
            float dx = px - cx, dy = py - cy;
            float x = cx + dx * c - dy * sn, y = cy + dx * sn + dy * c;
            b = unite(b, {x, y, x, y});
        }
    // The query point is turned back by the opposite angle and tested against the unturned shape,
    // while the box above is turned forwards. Positive angles appear clockwise.
    return {[s, cx, cy, c, sn](float x, float y) {
                float dx = x - cx, dy = y - cy;
                return s(cx + dx * c + dy * sn, cy - dx * sn + dy * c);
            },
            b};
}

bool Font::load(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    m_data.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    // Raw storage for stb_truetype's record, which keeps a pointer into m_data; the font bytes
    // must therefore stay in place as long as the record is used.
    m_info.assign(sizeof(stbtt_fontinfo), 0);
    auto* info = reinterpret_cast<stbtt_fontinfo*>(m_info.data());
    return !m_data.empty() && stbtt_InitFont(info, m_data.data(), stbtt_GetFontOffsetForIndex(m_data.data(), 0));
}

float Font::width(const std::string& utf8, float px) const {
    auto* info = reinterpret_cast<const stbtt_fontinfo*>(m_info.data());
    float scale = stbtt_ScaleForPixelHeight(info, px);
    float w = 0;
    int prev = 0;
    for (size_t i = 0; i < utf8.size();) {
        int cp = nextCodepoint(utf8, i);
        int adv = 0, lsb = 0;
        stbtt_GetCodepointHMetrics(info, cp, &adv, &lsb);
        // Advances and kerning are summed exactly as in render, so a width measured here matches
        // the text drawn there. A prev of 0 marks the start.
        if (prev) w += scale * stbtt_GetCodepointKernAdvance(info, prev, cp);
        w += scale * adv;
        prev = cp;
    }
    return w;
}

float Font::ascent(float px) const {
    auto* info = reinterpret_cast<const stbtt_fontinfo*>(m_info.data());
    int a = 0, d = 0, g = 0;
    stbtt_GetFontVMetrics(info, &a, &d, &g);
    return a * stbtt_ScaleForPixelHeight(info, px);
}

float Font::descent(float px) const {
    auto* info = reinterpret_cast<const stbtt_fontinfo*>(m_info.data());
    int a = 0, d = 0, g = 0;
    stbtt_GetFontVMetrics(info, &a, &d, &g);
    // stb_truetype reports the descent as negative below the baseline; the result here is
    // positive.
    return -d * stbtt_ScaleForPixelHeight(info, px);
}

void Font::render(const std::string& utf8, float px, float x, float y, std::vector<float>& mask, int w, int h) const {
    auto* info = reinterpret_cast<const stbtt_fontinfo*>(m_info.data());
    float scale = stbtt_ScaleForPixelHeight(info, px);
    int prev = 0;
    for (size_t i = 0; i < utf8.size();) {
        int cp = nextCodepoint(utf8, i);
        if (prev) x += scale * stbtt_GetCodepointKernAdvance(info, prev, cp);
        int adv = 0, lsb = 0;
        stbtt_GetCodepointHMetrics(info, cp, &adv, &lsb);
        // The fraction of x goes to the rasteriser and the whole part places the bitmap, so letter
        // spacing is not rounded to full pixels. The baseline y is rounded.
        float fx = x - std::floor(x);
        int gw = 0, gh = 0, ox = 0, oy = 0;
        unsigned char* bm = stbtt_GetCodepointBitmapSubpixel(info, scale, scale, fx, 0, cp, &gw, &gh, &ox, &oy);
        int bx = static_cast<int>(std::floor(x)) + ox, by = static_cast<int>(std::lround(y)) + oy;
        for (int r = 0; r < gh; ++r)
            for (int c = 0; c < gw; ++c) {
                int tx = bx + c, ty = by + r;
                if (tx < 0 || ty < 0 || tx >= w || ty >= h) continue;
                float& m = mask[static_cast<size_t>(ty) * w + tx];
                // Taking the larger value keeps a glyph's empty corners from wiping out a
                // neighbour it overlaps.
                m = std::max(m, bm[r * gw + c] / 255.f);
            }
        stbtt_FreeBitmap(bm, nullptr);
        x += scale * adv;
        prev = cp;
    }
}

Canvas::Canvas(int w, int h) : m_w(w), m_h(h), m_px(static_cast<size_t>(w) * h * 4, 0.f) {}

void Canvas::cover(const Shape& s, const std::function<void(int, float, float, float)>& apply) {
    // The box is widened by a pixel because coverage reaches half a pixel past the outline, then
    // cut to the canvas so that the index passed on is valid.
    int x0 = std::max(0, static_cast<int>(std::floor(s.box.x0 - 1)));
    int y0 = std::max(0, static_cast<int>(std::floor(s.box.y0 - 1)));
    int x1 = std::min(m_w, static_cast<int>(std::ceil(s.box.x1 + 1)));
    int y1 = std::min(m_h, static_cast<int>(std::ceil(s.box.y1 + 1)));
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            float px = x + 0.5f, py = y + 0.5f;
            // Coverage falls from 1 to 0 across one pixel around the outline: a distance of -0.5
            // gives 1, 0 gives 0.5 and 0.25 gives 0.25.
            float k = clamp01(0.5f - s(px, py));
            if (k > 0) apply((y * m_w + x) * 4, px, py, k);
        }
}

void Canvas::fillWith(const Shape& s, const std::function<Rgba(float, float)>& colourAt) {
    cover(s, [&](int i, float x, float y, float k) {
        Rgba c = colourAt(x, y);
        float a = c.a * k;
        float* p = &m_px[i];
        // Source-over with premultiplied colour: white at half coverage on an empty pixel stores
        // 0.5 in all four channels.
        p[0] = c.r * a + p[0] * (1 - a);
        p[1] = c.g * a + p[1] * (1 - a);
        p[2] = c.b * a + p[2] * (1 - a);
        p[3] = a + p[3] * (1 - a);
    });
}

void Canvas::fill(const Shape& s, Rgba c) {
    fillWith(s, [c](float, float) { return c; });
}

void Canvas::erase(const Shape& s) {
    cover(s, [&](int i, float, float, float k) {
        // Colour must fade together with alpha, because the stored colour is premultiplied.
        for (int j = 0; j < 4; ++j) m_px[i + j] *= 1 - k;
    });
}

void Canvas::paint(const Shape& s, Rgba c, float edge) {
    // The darker shade fills the whole shape first; the same shape shrunk by edge then covers all
    // but a rim of that width.
    fill(s, shade(c, 0.62f));
    fill(grow(s, -edge), c);
}

void Canvas::label(const Font& font, const std::string& text, float cx, float cy, float maxW, float maxH,
                   float maxPx, Rgba ink, Rgba halo) {
    if (text.empty() || text == "-") return;
    auto lines = splitLines(text);
    float widest = 0;
    for (auto& l : lines) widest = std::max(widest, font.width(l, 100));
    float px = std::min(maxPx, maxH / (lines.size() * 1.15f));
    if (widest > 0) px = std::min(px, maxW * 100 / widest);
    // The floor of 9 px wins over the limits, so a long text in a small space can spill over it.
    px = std::max(px, 9.f);
    float lineH = px * 1.15f;
    float top = cy - lineH * lines.size() / 2;
    std::vector<float> mask(static_cast<size_t>(m_w) * m_h, 0.f);
    for (size_t i = 0; i < lines.size(); ++i) {
        float w = font.width(lines[i], px);
        // Centres the span from ascent to descent in the line: with px 40, line height 46, ascent
        // 32 and descent 8, the baseline lies (46 + 32 - 8) / 2 = 35 below the line's top, leaving
        // 3 free above and below.
        float base = top + lineH * i + (lineH + font.ascent(px) - font.descent(px)) / 2;
        font.render(lines[i], px, cx - w / 2, base, mask, m_w, m_h);
    }
    // A halo (the glyphs grown by r) keeps the label readable on any colour.
    int r = std::max(1, static_cast<int>(px / 9));
    std::vector<float> grown(mask.size(), 0.f);
    for (int y = 0; y < m_h; ++y)
        for (int x = 0; x < m_w; ++x) {
            float m = mask[static_cast<size_t>(y) * m_w + x];
            if (m <= 0) continue;
            for (int dy = -r; dy <= r; ++dy)
                for (int dx = -r; dx <= r; ++dx) {
                    int tx = x + dx, ty = y + dy;
                    // The added r rounds the disc's edge: at r = 2 the limit is 6, so offset (2,
                    // 1) with 5 is in and (2, 2) with 8 is out.
                    if (tx < 0 || ty < 0 || tx >= m_w || ty >= m_h || dx * dx + dy * dy > r * r + r) continue;
                    float& g = grown[static_cast<size_t>(ty) * m_w + tx];
                    g = std::max(g, m);
                }
        }
    // Blends a finished mask in one go, so a translucent halo does not darken where the discs of
    // neighbouring pixels overlap.
    auto over = [&](const std::vector<float>& cov, Rgba c) {
        for (size_t i = 0; i < cov.size(); ++i) {
            float a = c.a * cov[i];
            if (a <= 0) continue;
            float* p = &m_px[i * 4];
            p[0] = c.r * a + p[0] * (1 - a);
            p[1] = c.g * a + p[1] * (1 - a);
            p[2] = c.b * a + p[2] * (1 - a);
            p[3] = a + p[3] * (1 - a);
        }
    };
    // The halo goes first, as it also covers the area under the glyphs.
    over(grown, halo);
    over(mask, ink);
}

std::vector<uint8_t> Canvas::bytes() const {
    std::vector<uint8_t> out(m_px.size());
    for (size_t i = 0; i < m_px.size(); i += 4) {
        float a = m_px[i + 3];
        for (int j = 0; j < 3; ++j) {
            // Divides the alpha out again: a stored 0.25 at alpha 0.5 becomes 0.5 and is written
            // as 128. Fully clear pixels come out as zeros, avoiding a division by zero.
            float v = a > 0 ? m_px[i + j] / a : 0;
            out[i + j] = static_cast<uint8_t>(std::lround(clamp01(v) * 255));
        }
        out[i + 3] = static_cast<uint8_t>(std::lround(clamp01(a) * 255));
    }
    return out;
}

}  // namespace assetgen
