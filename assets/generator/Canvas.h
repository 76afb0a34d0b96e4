// A small RGBA raster with anti-aliased shape fills and text, for the placeholder pictures.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace assetgen {

// A colour with straight alpha, each channel 0..1.
struct Rgba {
    float r = 0, g = 0, b = 0, a = 1;
};

// "#rrggbb" or "#rrggbbaa"; false when malformed.
bool parseColour(const std::string& text, Rgba& out);
// Darker (k < 1) or lighter towards white (k > 1) with the same alpha.
Rgba shade(Rgba c, float k);
Rgba withAlpha(Rgba c, float a);
Rgba mix(Rgba a, Rgba b, float t);
float luminance(Rgba c);

// Axis-aligned box in pixel coordinates (x right, y down).
struct Box {
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

// A region given by a signed distance (negative inside, in pixels) and a box that holds it.
struct Shape {
    std::function<float(float, float)> dist;
    Box box;
    float operator()(float x, float y) const { return dist(x, y); }
};

Shape circle(float cx, float cy, float r);
Shape ellipse(float cx, float cy, float rx, float ry);
// Rectangle from (x0, y0) to (x1, y1) with rounded corners of radius r.
Shape rect(float x0, float y0, float x1, float y1, float r = 0);
// A stroke of radius r from a to b with round ends.
Shape capsule(float ax, float ay, float bx, float by, float r);
Shape polygon(std::vector<std::pair<float, float>> pts);
Shape star(float cx, float cy, float outer, float inner, int points, float turnDeg = 0);
Shape operator|(const Shape& a, const Shape& b);  // union
Shape operator&(const Shape& a, const Shape& b);  // intersection
Shape operator-(const Shape& a, const Shape& b);  // a without b
// Grown outwards by r (inwards when negative).
Shape grow(const Shape& s, float r);
// A band of the given width along the outline.
Shape outline(const Shape& s, float width);
// Turned by deg (clockwise on the picture) about (cx, cy).
Shape turned(const Shape& s, float cx, float cy, float deg);

// A loaded TrueType font.
class Font {
public:
    bool load(const std::string& path);
    // Width in pixels of one line at the given pixel height.
    float width(const std::string& utf8, float px) const;
    // Glyph coverage of one line, baseline at y, starting at x, into a w x h mask.
    void render(const std::string& utf8, float px, float x, float y, std::vector<float>& mask, int w, int h) const;
    float ascent(float px) const;
    float descent(float px) const;

private:
    std::vector<unsigned char> m_data;
    std::vector<unsigned char> m_info;  // stbtt_fontinfo, kept opaque here
};

// The picture being drawn. Pixels are premultiplied internally.
class Canvas {
public:
    Canvas(int w, int h);
    int width() const { return m_w; }
    int height() const { return m_h; }
    // Paints colour c over the shape, anti-aliased.
    void fill(const Shape& s, Rgba c);
    // Paints over the shape with a colour that depends on the position.
    void fillWith(const Shape& s, const std::function<Rgba(float, float)>& colourAt);
    // Makes the shape transparent again.
    void erase(const Shape& s);
    // Fills the shape with c and edges it with a darker band of the given width.
    void paint(const Shape& s, Rgba c, float edge = 3);
    // Lines of text (split at '\n') centred on (cx, cy), sized to fit maxW x maxH, at most maxPx tall.
    void label(const Font& font, const std::string& text, float cx, float cy, float maxW, float maxH,
               float maxPx, Rgba ink, Rgba halo);
    // Straight-alpha RGBA bytes, row by row from the top.
    std::vector<uint8_t> bytes() const;

private:
    void cover(const Shape& s, const std::function<void(int, float, float, float)>& apply);
    int m_w, m_h;
    std::vector<float> m_px;
};

}  // namespace assetgen
