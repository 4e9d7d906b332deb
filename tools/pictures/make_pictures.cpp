// Makes the program's own pictures and prologue: Welcome.bmp, Ending.bmp, Tiles_1.bmp and
// Prologue.txt, written into the directory given on the command line.
//
//   make_pictures <directory>
//
// Everything is integer arithmetic with a fixed pseudo-random sequence, so every run gives
// the same bytes on every machine; the files under assets/ are this program's output.
//
// The two 800 x 600 pictures are shown stretched over a 1680 x 1050 display: a picture pixel
// becomes 2.1 display pixels wide and 1.75 high. Shapes are drawn 5/6 as wide as they are
// high in picture pixels so that circles and letters look round on that display.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "bmp_write.h"
#include "pixel_font.h"
#include "show_plan.h"
#include "tool_cli.h"

namespace {

constexpr int PIC_W = 800;
constexpr int PIC_H = 600;
constexpr int HORIZON = 400;  // the floor of both pictures starts at this row

// Picture width of a shape that should look `h` high on the stretched display.
constexpr int aspect_w(int h) {
    return h * 5 / 6;
}

using rgb = uint32_t;  // 0x00RRGGBB

constexpr int red_of(rgb c) {
    return static_cast<int>((c >> 16) & 0xFF);
}
constexpr int green_of(rgb c) {
    return static_cast<int>((c >> 8) & 0xFF);
}
constexpr int blue_of(rgb c) {
    return static_cast<int>(c & 0xFF);
}
constexpr rgb make_rgb(int r, int g, int b) {
    r = std::clamp(r, 0, 255);
    g = std::clamp(g, 0, 255);
    b = std::clamp(b, 0, 255);
    return static_cast<rgb>((r << 16) | (g << 8) | b);
}

// a + (b - a) * t / n per channel, rounded to nearest.
rgb mix(rgb a, rgb b, int t, int n) {
    auto ch = [&](int ca, int cb) { return (ca * (n - t) + cb * t + n / 2) / n; };
    return make_rgb(ch(red_of(a), red_of(b)), ch(green_of(a), green_of(b)),
                    ch(blue_of(a), blue_of(b)));
}

// Light added on top, channel by channel, weight 0 to 255.
rgb add_light(rgb a, rgb light, int weight) {
    return make_rgb(red_of(a) + red_of(light) * weight / 255,
                    green_of(a) + green_of(light) * weight / 255,
                    blue_of(a) + blue_of(light) * weight / 255);
}

struct stop {
    int at;  // 0 to 1000
    rgb color;
};

rgb gradient(std::span<const stop> stops, int t) {
    if (t <= stops.front().at) {
        return stops.front().color;
    }
    for (size_t i = 1; i < stops.size(); i++) {
        if (t <= stops[i].at) {
            return mix(stops[i - 1].color, stops[i].color, t - stops[i - 1].at,
                       stops[i].at - stops[i - 1].at);
        }
    }
    return stops.back().color;
}

// A fixed pseudo-random sequence, the same everywhere.
struct lcg {
    uint32_t state;
    int next(int n) {
        state = state * 1103515245u + 12345u;
        return static_cast<int>((state >> 16) & 0x7FFF) % n;
    }
};

int64_t isqrt(int64_t v) {
    if (v <= 0) {
        return 0;
    }
    int64_t r = 0;
    int64_t bit = int64_t{1} << 62;
    while (bit > v) {
        bit >>= 2;
    }
    while (bit != 0) {
        if (v >= r + bit) {
            v -= r + bit;
            r = (r >> 1) + bit;
        } else {
            r >>= 1;
        }
        bit >>= 2;
    }
    return r;
}

struct canvas {
    int w, h;
    std::vector<rgb> px;
    canvas(int width, int height, rgb fill = 0)
        : w(width), h(height), px(static_cast<size_t>(width) * height, fill) {}
    rgb& at(int x, int y) { return px[static_cast<size_t>(y) * w + x]; }
};

// Coverage 0 (nothing) to 255 (full), one value per picture pixel.
struct mask {
    int w, h;
    std::vector<int> a;
    mask(int width, int height) : w(width), h(height), a(static_cast<size_t>(width) * height) {}
    int& at(int x, int y) { return a[static_cast<size_t>(y) * w + x]; }
    int get(int x, int y) const {
        if (x < 0 || y < 0 || x >= w || y >= h) {
            return 0;
        }
        return a[static_cast<size_t>(y) * w + x];
    }
};

// Three passes of a box blur of the given radius: close to a Gaussian, all in integers.
mask blurred(const mask& m, int radius, int passes = 3) {
    mask cur = m;
    mask tmp(m.w, m.h);
    const int n = 2 * radius + 1;
    for (int p = 0; p < passes; p++) {
        for (int y = 0; y < m.h; y++) {
            int sum = 0;
            for (int x = -radius; x <= radius; x++) {
                sum += cur.get(x, y);
            }
            for (int x = 0; x < m.w; x++) {
                tmp.at(x, y) = sum / n;
                sum += cur.get(x + radius + 1, y) - cur.get(x - radius, y);
            }
        }
        for (int x = 0; x < m.w; x++) {
            int sum = 0;
            for (int y = -radius; y <= radius; y++) {
                sum += tmp.get(x, y);
            }
            for (int y = 0; y < m.h; y++) {
                cur.at(x, y) = sum / n;
                sum += tmp.get(x, y + radius + 1) - tmp.get(x, y - radius);
            }
        }
    }
    return cur;
}

void paint(canvas& c, const mask& m, rgb color, int strength = 255) {
    for (int y = 0; y < c.h; y++) {
        for (int x = 0; x < c.w; x++) {
            const int cov = m.get(x, y) * strength / 255;
            if (cov > 0) {
                c.at(x, y) = mix(c.at(x, y), color, cov, 255);
            }
        }
    }
}

void glow(canvas& c, const mask& m, rgb color, int strength) {
    for (int y = 0; y < c.h; y++) {
        for (int x = 0; x < c.w; x++) {
            const int cov = std::min(255, m.get(x, y) * strength / 255);
            if (cov > 0) {
                c.at(x, y) = add_light(c.at(x, y), color, cov);
            }
        }
    }
}

// --- Text ---------------------------------------------------------------------------------

// Text in the pixel font, each font cell cell_w x cell_h picture pixels, a blank cell column
// between letters. Outer corners are rounded and inner ones filleted, so the letters look
// moulded rather than blocky; 4 x 4 samples per pixel smooth the edges.
struct text_layout {
    std::string_view text;
    int cell_w, cell_h;
    int width() const { return (static_cast<int>(text.size()) * 6 - 1) * cell_w; }
    int height() const { return 7 * cell_h; }

    bool cell(int col, int row) const {
        if (col < 0 || row < 0 || row >= 7) {
            return false;
        }
        const size_t index = static_cast<size_t>(col / 6);
        if (index >= text.size() || col % 6 == 5) {
            return false;
        }
        const pictures::glyph* g = pictures::find_glyph(text[index]);
        return g != nullptr &&
               g->rows[static_cast<size_t>(row)][static_cast<size_t>(col % 6)] == '#';
    }

    // Sample position in 1/8 picture pixels from the text's top-left corner.
    bool inside(int64_t sx, int64_t sy) const {
        const int64_t cw = cell_w * 8;
        const int64_t ch = cell_h * 8;
        const int col = static_cast<int>(sx / cw);
        const int row = static_cast<int>(sy / ch);
        const int64_t dx = sx % cw - cw / 2;
        const int64_t dy = sy % ch - ch / 2;
        const int qx = dx < 0 ? -1 : 1;
        const int qy = dy < 0 ? -1 : 1;
        const bool in_ellipse =
            (dx * ch) * (dx * ch) + (dy * cw) * (dy * cw) <= (cw * ch / 2) * (cw * ch / 2);
        const bool side_x = cell(col + qx, row);
        const bool side_y = cell(col, row + qy);
        const bool diagonal = cell(col + qx, row + qy);
        if (cell(col, row)) {
            // An outer corner is rounded, unless a diagonal neighbour continues the stroke.
            return side_x || side_y || diagonal || in_ellipse;
        }
        // An inner corner is filled with a fillet, which also joins diagonal steps smoothly.
        return side_x && side_y && !in_ellipse;
    }
};

void check_font(std::string_view text) {
    for (char c : text) {
        if (pictures::find_glyph(c) == nullptr) {
            tool_die(std::string("no glyph for '") + c + "'");
        }
    }
}

mask text_mask(int w, int h, const text_layout& t, int x0, int y0) {
    check_font(t.text);
    mask m(w, h);
    for (int y = std::max(0, y0); y < std::min(h, y0 + t.height()); y++) {
        for (int x = std::max(0, x0); x < std::min(w, x0 + t.width()); x++) {
            int hits = 0;
            for (int j = 0; j < 4; j++) {
                for (int i = 0; i < 4; i++) {
                    hits += t.inside((x - x0) * 8 + 2 * i + 1, (y - y0) * 8 + 2 * j + 1) ? 1 : 0;
                }
            }
            m.at(x, y) = hits * 255 / 16;
        }
    }
    return m;
}

// Text centred on the picture's middle column, with its top at row y0.
struct placed_text {
    text_layout layout;
    int x0, y0;
};
placed_text centred(std::string_view text, int cell_h, int y0) {
    text_layout t{text, aspect_w(cell_h), cell_h};
    return {t, (PIC_W - t.width()) / 2, y0};
}

// A chrome logo: a wide coloured glow, a drop shadow, a dark rim, the letters filled with a
// metallic gradient (sky above a sharp horizon, warm metal below) and a bevel highlight on
// their upper-left edges.
void chrome_text(canvas& c, const placed_text& p, std::span<const stop> fill, rgb glow_color,
                 rgb rim_color) {
    const mask m = text_mask(c.w, c.h, p.layout, p.x0, p.y0);
    glow(c, blurred(m, 14), glow_color, 230);

    mask shadow(c.w, c.h);
    for (int y = 0; y < c.h; y++) {
        for (int x = 0; x < c.w; x++) {
            shadow.at(x, y) = m.get(x - 5, y - 7);
        }
    }
    paint(c, blurred(shadow, 3), 0x000000, 200);

    mask rim = blurred(m, 2, 1);
    for (int& v : rim.a) {
        v = std::min(255, v * 4);
    }
    paint(c, rim, rim_color);

    const int top = p.y0;
    const int height = p.layout.height();
    for (int y = 0; y < c.h; y++) {
        for (int x = 0; x < c.w; x++) {
            const int cov = m.get(x, y);
            if (cov == 0) {
                continue;
            }
            rgb color = gradient(fill, (y - top) * 1000 / height);
            // Light falls from the upper left: edges facing it shine.
            const int edge = std::max(0, cov - m.get(x + 2, y + 3));
            color = mix(color, 0xFFFFFF, edge * 3 / 4, 255);
            c.at(x, y) = mix(c.at(x, y), color, cov, 255);
        }
    }
}

// Plain text with a soft glow of its own colour.
void glowing_text(canvas& c, const placed_text& p, rgb color, rgb glow_color) {
    const mask m = text_mask(c.w, c.h, p.layout, p.x0, p.y0);
    glow(c, blurred(m, 4), glow_color, 300);
    paint(c, m, color);
}

// --- Scenery ------------------------------------------------------------------------------

void sky(canvas& c, std::span<const stop> stops) {
    for (int y = 0; y < HORIZON; y++) {
        const rgb color = gradient(stops, y * 1000 / HORIZON);
        for (int x = 0; x < c.w; x++) {
            c.at(x, y) = color;
        }
    }
}

// Stars thin out and dim toward the horizon; the brightest carry a small cross of light.
void stars(canvas& c, uint32_t seed, int count, int lowest) {
    lcg rng{seed};
    for (int i = 0; i < count; i++) {
        const int x = rng.next(c.w);
        const int y = rng.next(lowest);
        int bright = 60 + rng.next(196);
        bright = bright * (lowest - y / 2) / lowest;
        const rgb tint = mix(0xFFFFFF, rng.next(2) != 0 ? 0x9FC8FF : 0xFFD8F0, rng.next(128), 255);
        c.at(x, y) = add_light(c.at(x, y), tint, bright);
        if (bright > 200) {
            for (int d = 1; d <= 4; d++) {
                const int arm = bright * (5 - d) / 6;
                if (x - d >= 0)
                    c.at(x - d, y) = add_light(c.at(x - d, y), tint, arm);
                if (x + d < c.w)
                    c.at(x + d, y) = add_light(c.at(x + d, y), tint, arm);
                if (y - d >= 0)
                    c.at(x, y - d) = add_light(c.at(x, y - d), tint, arm);
                if (y + d < c.h)
                    c.at(x, y + d) = add_light(c.at(x, y + d), tint, arm);
            }
        }
    }
}

// A band of light along the horizon, strongest on it and fading with distance.
void horizon_glow(canvas& c, rgb color, int reach, int strength) {
    for (int y = 0; y < c.h; y++) {
        const int d = y < HORIZON ? HORIZON - y : (y - HORIZON) * 3;
        if (d >= reach) {
            continue;
        }
        const int w = strength * (reach - d) * (reach - d) / (reach * reach);
        for (int x = 0; x < c.w; x++) {
            c.at(x, y) = add_light(c.at(x, y), color, w);
        }
    }
}

// The floor: a dark plane below the horizon with a glowing grid in perspective. Seen from a
// height h over the plane with focal length f, screen row dy below the horizon is depth
// z = f * h / dy and screen column dx is plane position x = dx * h / dy; lines sit at whole
// multiples of the grid spacing, each about 1.5 pixels wide on screen, and fade into the
// distance.
void floor_grid(canvas& c, std::span<const stop> ground, rgb line_color, rgb glow_color) {
    for (int y = HORIZON; y < c.h; y++) {
        const rgb color = gradient(ground, (y - HORIZON) * 1000 / (c.h - HORIZON));
        for (int x = 0; x < c.w; x++) {
            c.at(x, y) = color;
        }
    }
    mask lines(c.w, c.h);
    constexpr int64_t ONE = 1 << 16;      // plane units: the eye's height above the plane
    constexpr int64_t SPACING = ONE / 2;  // grid spacing on the plane
    constexpr int64_t FOCAL = 4 * 400;    // in quarter pixels
    constexpr int64_t HALF_LINE = 3;      // half a line's width, in quarter pixels
    for (int y = HORIZON + 1; y < c.h; y++) {
        for (int x = 0; x < c.w; x++) {
            int hits = 0;
            int64_t dy = 0;
            for (int j = 0; j < 4; j++) {
                for (int i = 0; i < 4; i++) {
                    dy = (y - HORIZON) * 4 + j;
                    const int64_t dx = (x - PIC_W / 2) * 4 + i;
                    // Plane x, with the 6/5 that undoes the display's wider pixels.
                    const int64_t px = dx * ONE * 6 / 5 / dy;
                    const int64_t pz = FOCAL * ONE / dy;
                    const int64_t mx = ((px % SPACING) + SPACING) % SPACING;
                    const int64_t mz = pz % SPACING;
                    const int64_t near_x = std::min(mx, SPACING - mx);
                    const int64_t near_z = std::min(mz, SPACING - mz);
                    const bool on_x = near_x * dy < HALF_LINE * ONE * 6 / 5;
                    const bool on_z = near_z * dy < HALF_LINE * pz;
                    hits += (on_x || on_z) ? 1 : 0;
                }
            }
            // Lines fade out toward the horizon, where they crowd together.
            const int64_t fade = std::min<int64_t>(255, dy * 255 / 500);
            lines.at(x, y) = static_cast<int>(hits * fade / 16);
        }
    }
    glow(c, blurred(lines, 3), glow_color, 500);
    paint(c, lines, line_color);
}

// --- The pictures -------------------------------------------------------------------------

constexpr stop WELCOME_SKY[] = {{0, 0x03021A}, {420, 0x120A3C}, {760, 0x3A1466}, {1000, 0xB8307E}};
constexpr stop WELCOME_GROUND[] = {{0, 0x2A0838}, {300, 0x12041E}, {1000, 0x05010C}};
constexpr stop COOL_CHROME[] = {{0, 0x1E2F9A},   {300, 0x5A8CEB}, {470, 0xE6F8FF}, {500, 0x3A0E36},
                                {560, 0x8A2A62}, {800, 0xF08AB8}, {1000, 0xFFE6F4}};

canvas welcome_picture() {
    canvas c(PIC_W, PIC_H);
    sky(c, WELCOME_SKY);
    stars(c, 0x5EED1u, 420, HORIZON - 30);
    horizon_glow(c, 0xFF4FA0, 90, 150);
    floor_grid(c, WELCOME_GROUND, 0xFF6AD8, 0xC02AFF);
    horizon_glow(c, 0xFF80C0, 18, 160);

    glowing_text(c, centred("WELCOME TO", 7, 78), 0xCFEFFF, 0x3A8CFF);
    chrome_text(c, centred("fbdemo", 24, 132), COOL_CHROME, 0xB040FF, 0x0A0618);
    glowing_text(c, centred("A SOFTWARE-RENDERED SHOW", 5, 336), 0xFFD6F0, 0xFF3FA0);
    glowing_text(c, centred("for the Linux frame buffer", 4, 520), 0xB8E8FF, 0x2A9CFF);
    return c;
}

constexpr stop ENDING_SKY[] = {{0, 0x0A0420}, {350, 0x2C0C52}, {700, 0x8C2068}, {1000, 0xFF7A48}};
constexpr stop ENDING_GROUND[] = {{0, 0x3A0A30}, {300, 0x1A0420}, {1000, 0x06010A}};
constexpr stop WARM_CHROME[] = {{0, 0x4A168A},   {300, 0xB060D8}, {470, 0xFFEAF8}, {500, 0x4A1000},
                                {560, 0xA04010}, {800, 0xFFB040}, {1000, 0xFFF2B0}};
constexpr stop SUN[] = {{0, 0xFFF07A}, {450, 0xFFB040}, {1000, 0xFF2C78}};

// A setting sun, cut by bands that widen toward its lower edge.
void sun(canvas& c, int cx, int cy, int radius) {
    mask halo(c.w, c.h);
    const int rx = aspect_w(radius);
    for (int y = cy - radius; y <= cy + radius; y++) {
        if (y < 0 || y >= HORIZON) {
            continue;
        }
        const int t = (y - (cy - radius)) * 1000 / (2 * radius);
        const rgb color = gradient(SUN, t);
        // Bands in the lower 55 percent: band k starts lower and is thicker than band k - 1.
        bool cut = false;
        for (int k = 0; k < 7; k++) {
            const int start = 450 + k * 80;
            const int thick = 8 + k * 7;
            if (t >= start && t < start + thick) {
                cut = true;
            }
        }
        for (int x = cx - rx - 1; x <= cx + rx + 1; x++) {
            int hits = 0;
            for (int j = 0; j < 4; j++) {
                for (int i = 0; i < 4; i++) {
                    const int64_t dx = (x - cx) * 4 + i - 1;
                    const int64_t dy = (y - cy) * 4 + j - 1;
                    const int64_t R = radius * 4;
                    hits += (dx * 6 / 5) * (dx * 6 / 5) + dy * dy <= R * R ? 1 : 0;
                }
            }
            if (hits == 0 || x < 0 || x >= c.w) {
                continue;
            }
            halo.at(x, y) = hits * 255 / 16;
            if (!cut) {
                c.at(x, y) = mix(c.at(x, y), color, hits * 255 / 16, 255);
            }
        }
    }
    glow(c, blurred(halo, 24), 0xFF5A3C, 280);
}

canvas ending_picture() {
    canvas c(PIC_W, PIC_H);
    sky(c, ENDING_SKY);
    stars(c, 0xE2D1u, 260, HORIZON - 170);
    sun(c, PIC_W / 2, 318, 150);
    horizon_glow(c, 0xFF6A40, 70, 120);
    floor_grid(c, ENDING_GROUND, 0xFF9A50, 0xFF3C7A);
    horizon_glow(c, 0xFFB070, 14, 170);

    chrome_text(c, centred("THE END", 19, 26), WARM_CHROME, 0xFF3C9A, 0x10040A);
    glowing_text(c, centred("thanks for watching", 6, 452), 0xFFE2C8, 0xFF5A7A);
    glowing_text(c, centred("fbdemo", 4, 540), 0xFFC8E8, 0xD03CFF);
    return c;
}

// --- The tile sheet -----------------------------------------------------------------------

constexpr int TILE = 32;
constexpr rgb WHITE = 0xFFFFFF;

// A ball lit from the upper left: ambient and diffuse light on its own colour, a sharp
// specular highlight and a darker rim. It has a hard edge against the white background,
// which the loader makes transparent; no pixel of the ball itself is pure white.
void ball(canvas& c, int ox, rgb base) {
    constexpr int64_t R = 30;  // radius in half pixels: 15 pixels, one pixel of white margin
    // Light and half-way vectors, scaled to a length of 256.
    constexpr int64_t LX = -93, LY = -116, LZ = 209;
    constexpr int64_t HX = -49, HY = -61, HZ = 244;
    for (int y = 0; y < TILE; y++) {
        for (int x = 0; x < TILE; x++) {
            const int64_t dx = 2 * x + 1 - TILE;
            const int64_t dy = 2 * y + 1 - TILE;
            const int64_t d2 = dx * dx + dy * dy;
            if (d2 > R * R) {
                c.at(ox + x, y) = WHITE;
                continue;
            }
            // The depth in 1/16 steps, so that the highlight stays round.
            const int64_t dz = isqrt((R * R - d2) * 256);
            const int64_t diffuse =
                std::max<int64_t>(0, (16 * dx * LX + 16 * dy * LY + dz * LZ) / (16 * R));
            const int64_t nh =
                std::clamp<int64_t>((16 * dx * HX + 16 * dy * HY + dz * HZ) / (16 * R), 0, 256);
            int64_t specular = 256;
            for (int i = 0; i < 24; i++) {
                specular = specular * nh / 256;
            }
            // Light from below, reflected by the ground, keeps the shadow side from going flat.
            const int64_t bounce = std::max<int64_t>(0, dy * 256 / R) * 40 / 256;
            const int64_t light = 48 + diffuse * 200 / 256 + bounce;
            const bool rim = d2 > (R - 3) * (R - 3);
            auto channel = [&](int v) {
                int64_t out = v * light / 256 + specular * 235 / 256;
                if (rim) {
                    out = out * 3 / 4;
                }
                return static_cast<int>(std::min<int64_t>(out, 254));
            };
            c.at(ox + x, y) =
                make_rgb(channel(red_of(base)), channel(green_of(base)), channel(blue_of(base)));
        }
    }
}

void bricks(canvas& c, int ox) {
    lcg rng{0xB81C4u};
    for (int y = 0; y < TILE; y++) {
        for (int x = 0; x < TILE; x++) {
            const int row = y / 8;
            const int bx = (x + (row % 2) * 8) % 16;
            const bool mortar = y % 8 == 7 || bx == 15;
            rgb color = mortar ? 0x8A8478 : 0xA8402A;
            if (!mortar && (y % 8 == 0 || bx == 0)) {
                color = 0xC8664A;  // lit upper and left edges of each brick
            }
            c.at(ox + x, y) = mix(color, 0x000000, rng.next(40), 255);
        }
    }
}

void checker(canvas& c, int ox) {
    for (int y = 0; y < TILE; y++) {
        for (int x = 0; x < TILE; x++) {
            const bool dark = ((x / 16) + (y / 16)) % 2 != 0;
            c.at(ox + x, y) = dark ? 0x1A2A6A : 0x4A7ADA;
        }
    }
}

// A metal plate with a bevelled frame and four rivets.
void plate(canvas& c, int ox) {
    for (int y = 0; y < TILE; y++) {
        for (int x = 0; x < TILE; x++) {
            rgb color = mix(0xB8C0C8, 0x707880, x + y, 2 * TILE);
            const int edge = std::min(std::min(x, y), std::min(TILE - 1 - x, TILE - 1 - y));
            if (edge < 3) {
                color = (x + y < TILE) ? 0xE0E6EC : 0x40464C;
            }
            for (int rx : {6, TILE - 7}) {
                for (int ry : {6, TILE - 7}) {
                    const int d = (x - rx) * (x - rx) + (y - ry) * (y - ry);
                    if (d <= 4) {
                        color = (x + y < rx + ry) ? 0xF0F4F8 : 0x383C40;
                    }
                }
            }
            c.at(ox + x, y) = color;
        }
    }
}

// A ring on white, drawn with a hard edge like the balls.
void ring(canvas& c, int ox) {
    for (int y = 0; y < TILE; y++) {
        for (int x = 0; x < TILE; x++) {
            const int dx = 2 * x + 1 - TILE;
            const int dy = 2 * y + 1 - TILE;
            const int d2 = dx * dx + dy * dy;
            const bool on = d2 <= 28 * 28 && d2 >= 18 * 18;
            c.at(ox + x, y) = on ? mix(0xFFD040, 0xC06010, dx + dy + 2 * TILE, 4 * TILE) : WHITE;
        }
    }
}

canvas tile_sheet() {
    canvas c(8 * TILE, TILE, WHITE);
    ball(c, 0 * TILE, 0xE8302A);
    ball(c, 1 * TILE, 0x3070F0);
    ball(c, 2 * TILE, 0x30C050);
    ball(c, 3 * TILE, 0xF0B020);
    bricks(c, 4 * TILE);
    checker(c, 5 * TILE);
    plate(c, 6 * TILE);
    ring(c, 7 * TILE);
    return c;
}

// --- Output -------------------------------------------------------------------------------

// A 24-bit uncompressed BMP (bmp_write.h) of the canvas, at 72 dots per inch.
std::string bmp_bytes(canvas& c) {
    const uint32_t image = bmp_write_row_bytes(c.w) * static_cast<uint32_t>(c.h);
    std::string out = bmp_write_headers(
        c.w, c.h, {.file_size = 54 + image, .image_size = image, .pixels_per_metre = 2835});
    bmp_write_rows(out, c.w, c.h, [&](int32_t x, int32_t r) { return c.at(x, c.h - 1 - r); });
    return out;
}

// The prologue: a few words on the show and its scenes, taken from the show's plan: each scene
// that a recording or the contact sheet samples, in the order they play.
std::string prologue() {
    std::string text =
        "\n"
        "  fbdemo - a software-rendered show for the Linux frame buffer\n"
        "  ------------------------------------------------------------\n"
        "\n"
        "  Every pixel of what follows is computed by the processor, in integer\n"
        "  fixed point, and written straight to the frame-buffer device:\n"
        "\n";
    std::string_view last;
    for (const show_step& step : SHOW_PLAN) {
        if (step.sample > 0 && step.scene != last) {
            text.append("    * ").append(step.scene).append("\n");
            last = step.scene;
        }
    }
    return text.append(
        "\n"
        "  Sit back: the show plays by itself.\n"
        "\n");
}

void write_out(const std::string& dir, const char* name, std::string_view bytes) {
    const std::string path = dir + "/" + name;
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) {
        tool_die("cannot create " + path);
    }
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    if (std::fclose(f) != 0 || !ok) {
        tool_die("cannot write " + path);
    }
}

}  // namespace

int main(int argc, char** argv) {
    tool_name = "make_pictures";
    constexpr const char* USAGE =
        "usage: make_pictures DIRECTORY\n"
        "Draws Welcome.bmp, Ending.bmp, Tiles_1.bmp and Prologue.txt into DIRECTORY.\n";
    tool_answer_help(argc, argv, USAGE);
    if (argc != 2) {
        std::fputs(USAGE, stderr);
        return 2;
    }
    const std::string dir = argv[1];
    canvas welcome = welcome_picture();
    canvas ending = ending_picture();
    canvas tiles = tile_sheet();
    write_out(dir, "Welcome.bmp", bmp_bytes(welcome));
    write_out(dir, "Ending.bmp", bmp_bytes(ending));
    write_out(dir, "Tiles_1.bmp", bmp_bytes(tiles));
    write_out(dir, "Prologue.txt", prologue());
    return 0;
}
