// Photographs drawn by the program, for the benchmarks that judge colours:
// portraits, landscapes, dark and bright scenes, each a smooth scene with
// soft light, edges, fine texture and sensor noise, so that neighbouring
// blocks differ as in a photograph. Nothing is read from disk.
#pragma once

#include <QImage>
#include <QString>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <vector>

namespace drawn {

struct TPhotograph {
    QString name;
    QImage image;  // RGB32
};

// Unsigned products wrap modulo 2^32, so negative or large coordinates are well defined here. The
// result depends on nothing but the arguments, which makes noise, and so whole pictures, the same
// on each run.
inline uint32_t Hash(int x, int y, uint32_t seed)
{
    uint32_t h = uint32_t(x) * 73856093u ^ uint32_t(y) * 19349663u ^ seed * 83492791u;
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    h ^= h >> 15;
    return h;
}

// Smooth value noise in 0..1 at a scale of `cell` pixels.
inline double ValueNoise(double x, double y, double cell, uint32_t seed)
{
    // Floor rather than a plain cast, so that negative coordinates fall in the lattice cell to
    // their left: x = -0.5 with cell 1 gives ix = -1 and tx = 0.5. The cell must not be zero.
    const double fx = x / cell, fy = y / cell;
    const int ix = int(std::floor(fx)), iy = int(std::floor(fy));
    const double tx = fx - ix, ty = fy - iy;
    const auto v = [&](int dx, int dy) { return (Hash(ix + dx, iy + dy, seed) & 0xFFFF) / 65535.0; };
    // This weight has zero slope at 0 and 1, so neighbouring lattice cells join without a crease;
    // tx = 0.25 gives 0.15625. It stays within 0..1, which keeps the blend of the four corners
    // there too.
    const double sx = tx * tx * (3 - 2 * tx), sy = ty * ty * (3 - 2 * ty);
    const double top = v(0, 0) + (v(1, 0) - v(0, 0)) * sx;
    const double bottom = v(0, 1) + (v(1, 1) - v(0, 1)) * sx;
    return top + (bottom - top) * sy;
}

// Several octaves of it, 0..1.
inline double Fractal(double x, double y, double cell, uint32_t seed, int octaves = 4)
{
    // Each octave has half the weight and half the cell of the one before: cell 200 gives 200,
    // 100, 50 and 25. Four octaves weigh 1 + 0.5 + 0.25 + 0.125 = 1.875, and dividing by that sum
    // brings the result back to 0..1. At least one octave is needed, or the division is 0 / 0.
    double sum = 0, weight = 0, w = 1;
    for (int o = 0; o < octaves; ++o) {
        // A seed of its own gives each octave a different lattice, not a shrunken copy of the last
        // one.
        sum += w * ValueNoise(x, y, cell, seed + uint32_t(o));
        weight += w;
        w *= 0.5;
        cell /= 2;
    }
    return sum / weight;
}

// Values may leave the range between steps, as when skin is lit by a factor above 1; Draw clamps
// them at the end.
struct TRgb {
    double r, g, b;  // 0..255
};

inline TRgb Mix(TRgb a, TRgb b, double t)
{
    // Callers rely on this clamp and pass sums that overshoot: the forest's leaves * 1.3 - 0.15
    // runs from -0.15 to 1.15, so its extremes become flat end colours.
    t = std::clamp(t, 0.0, 1.0);
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

inline TRgb Scale(TRgb c, double f)
{
    return {c.r * f, c.g * f, c.b * f};
}

// The edges may be given in falling order to reverse the step: Smooth(1.0, 0.94, r) is 0 at r = 1
// and 1 from r = 0.94 inwards. They must differ, since their difference is the divisor.
inline double Smooth(double edge0, double edge1, double x)
{
    const double t = std::clamp((x - edge0) / (edge1 - edge0), 0.0, 1.0);
    return t * t * (3 - 2 * t);
}

// Draws a picture from a colour function, with a little sensor noise.
inline QImage Draw(int width, int height, uint32_t seed, double noise,
                   const std::function<TRgb(double, double)>& scene)
{
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const TRgb c = scene(double(x) / width, double(y) / height);
            // One hash serves the three channels, each taking a different byte of it, so the noise
            // is coloured rather than grey.
            const uint32_t h = Hash(x, y, seed);
            const auto channel = [&](double v, int shift) {
                // The byte becomes -0.5..0.5 before scaling, so `noise` is the full width of the
                // spread: 10 moves a channel by at most 5 either way.
                const double n = (double((h >> shift) & 0xFF) / 255.0 - 0.5) * noise;
                // The clamp must come before qRgb, which keeps the low eight bits: 260 would turn
                // into 4, a dark speck in a bright area. The bounds are long to match what lround
                // returns.
                return int(std::clamp(std::lround(v + n), 0L, 255L));
            };
            row[x] = qRgb(channel(c.r, 0), channel(c.g, 8), channel(c.b, 16));
        }
    }
    return image;
}

// A face: an oval of skin with shading, hair, eyes and a mouth.
inline TRgb Face(double u, double v, TRgb background, TRgb skin, TRgb hair, uint32_t seed)
{
    // Scales the position so that the face's edge lies at r = 1; u = 0.72, v = 0.5 gives fx = 1,
    // fy = 0. Negative fy is above the centre. The layers are painted from back to front, so their
    // order decides what covers what.
    const double fx = (u - 0.5) / 0.22, fy = (v - 0.5) / 0.3;
    const double r = std::sqrt(fx * fx + fy * fy);
    TRgb c = background;
    // Shoulders.
    if (v > 0.8 && std::abs(u - 0.5) < 0.15 + (v - 0.8) * 1.6)
        c = Mix({40, 50, 80}, {70, 80, 120}, Fractal(u * 800, v * 800, 60, seed + 9));
    // Hair behind and above the face.
    const double hr = std::sqrt(std::pow((u - 0.5) / 0.27, 2) + std::pow((v - 0.44) / 0.34, 2));
    // The noise is sampled at different rates across and down to look like strands: in a 900 x
    // 1200 picture a cell of 20 covers 15 pixels across and 60 down.
    if (hr < 1)
        c = Scale(hair, 0.7 + 0.6 * Fractal(u * 1200, v * 400, 20, seed + 3));
    // Leaves the hair uncovered where it overlaps the top of the face, above v = 0.335, as a
    // hairline.
    if (r < 1 && !(fy < -0.55 && hr < 1)) {
        // Brightest at the centre, 1.10, falling to 0.75 at the left rim and 0.5 at the right one,
        // so the light comes from the left.
        const double light = 0.75 + 0.35 * (1 - r * r) - 0.25 * Smooth(0.2, 1.0, fx);
        c = Mix(c, Scale(skin, light), Smooth(1.0, 0.94, r));
        // Eyes, brows, mouth.
        for (double side : {-0.38, 0.38}) {
            // Distances in an ellipse's own half-axes: below 1 is inside. The brows and the mouth
            // are tested the same way.
            const double ex = (fx - side) / 0.16, ey = (fy + 0.12) / 0.07;
            const double e = ex * ex + ey * ey;
            // The falling edges make the middle dark up to e = 0.2 and the rim white from e = 0.5.
            if (e < 1)
                c = Mix({245, 245, 240}, {50, 35, 25}, Smooth(0.5, 0.2, e));
            const double bx = (fx - side) / 0.2, by = (fy + 0.3) / 0.04;
            if (bx * bx + by * by < 1)
                c = Scale(hair, 0.8);
        }
        const double mx = fx / 0.3, my = (fy - 0.45) / 0.06;
        if (mx * mx + my * my < 1)
            c = Mix(c, {170, 70, 70}, 0.8);
    }
    return c;
}

// The scenes multiply u and v by the picture's size so that noise cells are mostly in pixels; a
// changed size in Draw needs the same change in its scene. The pictures are drawn anew on each
// call, so a caller should keep the result.
inline std::vector<TPhotograph> Photographs()
{
    std::vector<TPhotograph> p;
    // Portrait on a soft green background, light from the left.
    p.push_back({"portrait", Draw(900, 1200, 1, 10, [](double u, double v) {
                     const TRgb bg = Mix({70, 100, 60}, {150, 170, 120}, Fractal(u * 900, v * 900, 200, 11));
                     return Face(u, v, bg, {225, 180, 150}, {60, 40, 25}, 1);
                 })});
    // High-key portrait: a pale face on white.
    p.push_back({"portrait, bright", Draw(960, 1280, 2, 6, [](double u, double v) {
                     const TRgb bg =
                         Mix({245, 243, 238}, {225, 228, 232}, v + 0.1 * Fractal(u * 960, v * 960, 150, 21));
                     return Face(u, v, bg, {245, 215, 195}, {190, 150, 90}, 2);
                 })});
    // Landscape: sky, mountains, a field.
    p.push_back({"landscape", Draw(1600, 1200, 3, 12, [](double u, double v) {
                     // A constant y makes the noise a function of the column alone, giving one
                     // ridge height per column, between 0.30 and 0.45. The field's edge stays
                     // within 0.67..0.73, so the two never cross and v / ridge never divides by
                     // zero.
                     const double ridge = 0.45 - 0.15 * Fractal(u * 1600, 0, 300, 31, 5);
                     const double field = 0.7 + 0.03 * std::sin(u * 9);
                     if (v < ridge) {
                         const TRgb sky = Mix({80, 130, 210}, {200, 220, 240}, v / ridge);
                         const double cloud = Smooth(0.55, 0.8, Fractal(u * 1600, v * 1200, 250, 32));
                         return Mix(sky, {250, 250, 252}, cloud);
                     }
                     if (v < field) {
                         const double rock = Fractal(u * 1600, v * 1200, 40, 33);
                         return Mix({70, 80, 95}, {120, 120, 125}, rock + (v - ridge) * 2);
                     }
                     const double grass = Fractal(u * 1600, v * 1200, 25, 34);
                     return Mix({50, 110, 30}, {150, 170, 60}, grass * 0.8 + (v - field));
                 })});
    // Sunset over water: warm gradients, dark silhouettes.
    p.push_back({"sunset", Draw(1500, 1000, 4, 8, [](double u, double v) {
                     const double sun = std::hypot(u - 0.6, (v - 0.5) * 1.5);
                     if (v < 0.55) {
                         TRgb c = Mix({250, 200, 90}, {90, 40, 90}, Smooth(0.0, 0.7, sun + (0.55 - v) * 0.6));
                         if (sun < 0.05)
                             c = {255, 245, 200};
                         // A hill's silhouette.
                         if (v > 0.45 + 0.08 * std::sin(u * 7) * (u < 0.4))
                             c = {30, 15, 25};
                         return c;
                     }
                     // The factor 3000 on a height of 1000 flattens the noise into ripples 30
                     // pixels wide and 10 high.
                     const double wave = Fractal(u * 1500, v * 3000, 30, 41);
                     // The reflection fades with distance from the sun; beyond sun = 2/3 the
                     // factor is negative and Mix holds it at the dark water.
                     return Mix({50, 25, 45}, {230, 150, 80}, (1 - sun * 1.5) * (0.5 + wave));
                 })});
    // Forest: greens and much texture.
    p.push_back({"forest", Draw(1200, 1200, 5, 14, [](double u, double v) {
                     const double leaves = Fractal(u * 1200, v * 1200, 35, 51, 5);
                     // The sine nears zero along narrow upright lines, which become trunks below
                     // 0.12; the noise inside it bends them and varies their spacing.
                     const double trunk =
                         std::abs(std::sin(u * 30 + 3 * Fractal(u * 1200, v * 1200, 200, 52)));
                     TRgb c = Mix({20, 50, 15}, {120, 170, 60}, leaves * 1.3 - 0.15);
                     if (trunk < 0.12 && v > 0.3)
                         c = Mix({50, 35, 20}, {100, 80, 50}, leaves);
                     return Mix(c, {200, 230, 150},
                                Smooth(0.75, 0.95, Fractal(u * 1200, v * 1200, 120, 53)) * (1 - v));
                 })});
    // Night street: dark, a few lights and their glow.
    p.push_back({"night", Draw(1400, 1050, 6, 9, [](double u, double v) {
                     TRgb c = Mix({8, 10, 25}, {25, 22, 30}, v + 0.2 * Fractal(u * 1400, v * 1050, 80, 61));
                     const double lights[][2] = {{0.2, 0.3}, {0.45, 0.35}, {0.7, 0.28}, {0.85, 0.4}};
                     for (const auto& l : lights) {
                         // 0.75 is the picture's height over its width, 1050 / 1400, so the glow
                         // is round in pixels.
                         const double d = std::hypot(u - l[0], (v - l[1]) * 0.75);
                         c = Mix(c, {255, 190, 110}, 0.9 * std::exp(-d * 25));
                     }
                     // Buildings.
                     if (v > 0.5 && std::fmod(u * 6, 1.0) < 0.85 && v > 0.5 + 0.2 * Fractal(u * 6, 0, 1, 62))
                         c = Scale(Mix({20, 20, 28}, {40, 35, 30}, Fractal(u * 1400, v * 1050, 15, 63)), 1);
                     return c;
                 })});
    // Snow: bright, soft blue shadows.
    p.push_back({"snow", Draw(1600, 1000, 7, 6, [](double u, double v) {
                     const double drift = Fractal(u * 1600, v * 1000, 220, 71);
                     // Multiplying by v weakens the shadows towards the top; the sky then replaces
                     // the top 0.3.
                     TRgb c = Mix({250, 252, 255}, {185, 200, 225}, Smooth(0.45, 0.75, drift) * v);
                     if (v < 0.3)
                         c = Mix({190, 210, 235}, {235, 240, 248}, v / 0.3);
                     // A few dark trees far away.
                     if (v > 0.28 && v < 0.36 && Fractal(u * 1600, v * 1000, 12, 72) > 0.62)
                         c = {40, 55, 50};
                     return c;
                 })});
    // Architecture: a facade of windows in afternoon light.
    p.push_back({"facade", Draw(1300, 1300, 8, 10, [](double u, double v) {
                     const TRgb wall = Mix({190, 150, 110}, {220, 185, 140},
                                           u * 0.7 + 0.3 * Fractal(u * 1300, v * 1300, 50, 81));
                     // The remainders give the place within one of 8 x 10 bays: u = 0.3 gives 2.4,
                     // so wx = 0.4, inside a window's 0.25..0.75.
                     const double wx = std::fmod(u * 8, 1.0), wy = std::fmod(v * 10, 1.0);
                     TRgb c = wall;
                     if (wx > 0.25 && wx < 0.75 && wy > 0.2 && wy < 0.8)
                         c = Mix({40, 60, 90}, {140, 170, 200}, Smooth(0.2, 0.8, wy) * 0.6 + 0.4 * wx);
                     // A shadow across it.
                     if (v > 0.8 - u * 0.5)
                         c = Scale(c, 0.55);
                     return c;
                 })});
    return p;
}

}  // namespace drawn
