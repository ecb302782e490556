// Chosen so the distortion shows everywhere: a smooth sky, a sun with sharp stripes, a
// jagged mountain line, a checkered floor that turns into fine texture towards the
// horizon, hard shadows, and glossy balls that mirror all of it.
#include "tool/sample_scene.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

// Ray-traces a fixed scene of balls on a floor under a sunset sky into RGBA bytes. For each pixel
// a grid of eye rays goes to trace, which finds the nearest ball or the floor and otherwise
// returns the sky. The floor and the balls call trace again for their reflections, and the depth
// argument ends that recursion. Directions must stay unit length throughout, because hit_ball
// relies on it. Shared state is constant and nothing is random, so repeated calls in a program
// draw the same picture.
struct Vec {
    double x, y, z;
};
Vec operator+(Vec a, Vec b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
Vec operator-(Vec a, Vec b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
Vec operator*(Vec a, double s) {
    return {a.x * s, a.y * s, a.z * s};
}
Vec operator*(Vec a, Vec b) {
    return {a.x * b.x, a.y * b.y, a.z * b.z};
}
double dot(Vec a, Vec b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
Vec normalise(Vec a) {
    return a * (1.0 / std::sqrt(dot(a, a)));
}
Vec mix(Vec a, Vec b, double t) {
    return a * (1 - t) + b * t;
}

// Fully saturated colour of hue h (0..1 around the wheel).
Vec hue(double h) {
    // Each channel is the same trapezoid wave, shifted by its offset. For h = 0 the offsets 0, 4
    // and 2 give 2, 0 and 0 before clamping, which is pure red. h must not be negative, since fmod
    // keeps the sign.
    auto channel = [&](double offset) {
        const double t = std::fabs(std::fmod(h * 6 + offset, 6.0) - 3) - 1;
        return std::clamp(t, 0.0, 1.0);
    };
    return {channel(0), channel(4), channel(2)};
}

enum class Finish { mirror, glossy, striped };

struct Ball {
    Vec centre;
    double radius;
    Vec colour;
    Finish finish;
};

// Each centre's y equals its radius, so the balls rest on the floor plane y = 0. Their order does
// not matter, because trace keeps the nearest hit.
const Ball balls[] = {
    {{0.0, 1.25, 1.0}, 1.25, {0.9, 0.92, 1.0}, Finish::mirror},
    {{-2.7, 0.75, -0.4}, 0.75, {0.95, 0.12, 0.18}, Finish::glossy},
    {{2.6, 0.95, 0.2}, 0.95, {0.2, 0.85, 0.3}, Finish::striped},
    {{-1.25, 0.4, -2.2}, 0.4, {0.15, 0.35, 1.0}, Finish::glossy},
    {{1.35, 0.32, -2.5}, 0.32, {1.0, 0.75, 0.05}, Finish::glossy},
    {{-4.6, 0.6, 3.2}, 0.6, {0.75, 0.2, 0.95}, Finish::glossy},
};

const Vec sun_direction = normalise({-0.36, 0.16, 1.0});
const Vec sun_light = {1.0, 0.86, 0.66};
const Vec horizon_colour = {1.0, 0.55, 0.32};

// Pseudo-random value from 0 up to 1 that depends on the inputs alone, so a lattice point gets the
// same value from every cell that shares it.
double hash(double x, double y) {
    const double n = std::sin(x * 12.9898 + y * 78.233) * 43758.5453;
    return n - std::floor(n);
}

// Smooth value noise with a few octaves, 0..1.
double noise(double x, double y) {
    double sum = 0, weight = 0.5, total = 0;
    for (int octave = 0; octave < 4; octave++) {
        const double ix = std::floor(x), iy = std::floor(y);
        double fx = x - ix, fy = y - iy;
        // Smoothstep flattens the blend at both cell edges, so no creases show along the lattice.
        fx = fx * fx * (3 - 2 * fx);
        fy = fy * fy * (3 - 2 * fy);
        const double top = hash(ix, iy) + (hash(ix + 1, iy) - hash(ix, iy)) * fx;
        const double bottom = hash(ix, iy + 1) + (hash(ix + 1, iy + 1) - hash(ix, iy + 1)) * fx;
        sum += weight * (top + (bottom - top) * fy);
        total += weight;
        weight *= 0.5;
        // A factor slightly off 2 keeps the lattices of successive octaves from lining up.
        x *= 2.03;
        y *= 2.03;
    }
    return sum / total;
}

// Solves t*t + 2bt + c = 0, which has no leading factor because dir is unit length. Returns the
// near root, or -1 for a miss; a start inside the ball also counts as a miss. From 8 units away,
// aimed at the centre of a ball of radius 1.25, b = -8 and d = 1.5625, so t = 6.75.
double hit_ball(const Ball& ball, Vec from, Vec dir) {
    const Vec to = from - ball.centre;
    const double b = dot(to, dir);
    const double c = dot(to, to) - ball.radius * ball.radius;
    const double d = b * b - c;
    if (d < 0)
        return -1;
    const double t = -b - std::sqrt(d);
    return t > 1e-6 ? t : -1;
}

// Height of the mountain line (as a ray's upward slope) in direction azimuth.
double mountain_slope(double azimuth) {
    double h = 0.055 + 0.035 * std::sin(azimuth * 5.0 + 1.0) + 0.02 * std::sin(azimuth * 13.0);
    h += 0.012 * std::sin(azimuth * 41.0 + 2.0) + 0.006 * std::sin(azimuth * 97.0);
    // Sharp peaks rather than round hills.
    h += 0.03 * std::fabs(std::sin(azimuth * 7.3 + 0.4));
    return h;
}

Vec sky(Vec dir) {
    const double up = std::max(dir.y, 0.0);
    const Vec zenith = {0.07, 0.03, 0.22};
    const Vec middle = {0.55, 0.18, 0.55};
    Vec colour = up < 0.18 ? mix(horizon_colour, middle, up / 0.18)
                           : mix(middle, zenith, std::min((up - 0.18) / 0.3, 1.0));
    // Long thin clouds, lit from below by the low sun.
    if (up > 0.07) {
        const double azimuth = std::atan2(dir.x, dir.z);
        // Azimuth is scaled far less than height, which stretches the noise sideways. Cloud
        // appears where the noise exceeds about 0.51.
        const double density = noise(azimuth * 4.0 + 3.0, up * 42.0) * 1.6 - 0.82;
        if (density > 0) {
            const double edge = std::min(density * 9.0, 1.0);
            const Vec lit =
                mix(Vec{1.0, 0.62, 0.42}, Vec{0.42, 0.16, 0.42}, std::min(up * 2.6, 1.0));
            colour = mix(colour, lit * (1.0 - density * 0.6), edge);
        }
    }
    // The sun: a sharp disc cut by bands of sky that widen towards its bottom.
    const double toward_sun = dot(dir, sun_direction);
    colour = colour + Vec{1.0, 0.5, 0.2} * (0.3 * std::pow(std::max(toward_sun, 0.0), 300));
    if (toward_sun > 0.9935) {
        const double below = sun_direction.y - dir.y; // -0.114 .. 0.114 across the disc
        // Adding 100 keeps the fmod argument positive. Bands repeat every 3 units, and the cut
        // share grows with below: at 0.05 it is 1.1 of 3, near the bottom edge about 2.5 of 3.
        const double band = std::fmod(below * 160.0 + 100.0, 3.0);
        const bool cut = below > 0.0 && band < below * 22.0;
        if (!cut)
            colour = mix(Vec{1.0, 0.98, 0.6}, Vec{1.0, 0.55, 0.05}, (below + 0.114) / 0.228);
    }
    // Stars high up, where the sky is dark.
    if (up > 0.24) {
        // Projects the ray onto a flat plane overhead and splits it into small cells, of which
        // roughly 0.7% hold a star. The test on up rules out division by zero.
        const double sx = std::floor(dir.x / dir.y * 260.0), sz = std::floor(dir.z / dir.y * 260.0);
        const double n = std::sin(sx * 12.9898 + sz * 78.233) * 43758.5453;
        if (n - std::floor(n) > 0.993)
            colour = mix(colour, Vec{1, 1, 0.9}, std::min((up - 0.24) * 8, 1.0));
    }
    const double azimuth = std::atan2(dir.x, dir.z);
    const double peak = mountain_slope(azimuth);
    // Drawn last so that the ridge covers sun and clouds. Passing this test means peak is above
    // zero, so the divisions by it are valid.
    if (dir.y >= 0 && dir.y < peak) {
        // Far ridges fade into the haze at their feet.
        const Vec rock = mix(Vec{0.2, 0.06, 0.28}, Vec{0.32, 0.1, 0.35}, dir.y / peak);
        // Snow needs a peak above 0.115 and covers the top 70% of the part above that height. A
        // peak of 0.145 is white from 0.124 up.
        const bool snow = peak > 0.115 && dir.y > 0.115 + (peak - 0.115) * 0.3;
        colour =
            snow ? Vec{0.95, 0.8, 0.85} : mix(horizon_colour * 0.8, rock, std::sqrt(dir.y / peak));
    }
    return colour;
}

bool in_shadow(Vec point) {
    for (const Ball& ball : balls)
        if (hit_ball(ball, point, sun_direction) > 0)
            return true;
    return false;
}

// Declared early because trace and the two surface functions call each other.
Vec trace(Vec from, Vec dir, int depth);

// The reflected ray only flips y, so it stays unit length. It starts at depth 2, where trace no
// longer draws the floor but balls still reflect once more.
Vec floor_colour(Vec point, Vec dir) {
    const int ix = static_cast<int>(std::floor(point.x)),
              iz = static_cast<int>(std::floor(point.z));
    const bool light_tile = ((ix + iz) & 1) == 0;
    Vec colour =
        light_tile ? hue(std::fmod(ix * 0.083 + iz * 0.061 + 10.0, 1.0)) * 0.9 + Vec{0.1, 0.1, 0.1}
                   : Vec{0.05, 0.04, 0.12};
    // Thin grout lines between tiles.
    const double fx = point.x - ix, fz = point.z - iz;
    if (fx < 0.03 || fz < 0.03)
        colour = {0.85, 0.85, 0.8};
    // With this sun the lit level comes to about 0.56, against 0.22 in shadow.
    double light = 0.35 + 0.65 * std::max(sun_direction.y, 0.0) * 2.2;
    if (in_shadow(point))
        light = 0.22;
    colour = colour * light;
    // A faint mirror image of the sky and balls on the polished floor.
    colour = mix(colour, trace(point, Vec{dir.x, -dir.y, dir.z}, 2), 0.12);
    // Haze towards the horizon.
    const double distance = std::sqrt(point.x * point.x + point.z * point.z);
    // Distance is measured from the world origin, not from the eye. At 30 units the haze makes up
    // about 48%.
    return mix(colour, horizon_colour * 0.85, 1 - std::exp(-distance * 0.022));
}

Vec ball_colour(const Ball& ball, Vec point, Vec dir, int depth) {
    const Vec normal = normalise(point - ball.centre);
    Vec base = ball.colour;
    if (ball.finish == Finish::striped) {
        const double angle = std::atan2(normal.x, normal.z);
        // The angle term spans 12 units around the ball, a whole number of periods of 2, so the
        // stripes meet without a seam at the back. The normal.y term slants them, and adding 20
        // keeps fmod's argument positive.
        const bool stripe = std::fmod(angle * 6 / std::numbers::pi + normal.y * 4 + 20, 2.0) < 1.0;
        base = stripe ? Vec{1.0, 0.95, 0.2} : ball.colour;
    }
    // The small step outwards keeps rounding from making the ball shadow itself.
    const bool shadowed = in_shadow(point + normal * 1e-4);
    const double diffuse = shadowed ? 0 : std::max(dot(normal, sun_direction), 0.0);
    const Vec reflected = dir - normal * (2 * dot(dir, normal));
    const double highlight =
        shadowed ? 0 : std::pow(std::max(dot(reflected, sun_direction), 0.0), 60);
    const Vec ambient = Vec{0.25, 0.18, 0.35};
    Vec colour = base * (ambient + sun_light * diffuse) + Vec{1, 1, 1} * highlight;
    if (depth < 3) {
        const double mirror = ball.finish == Finish::mirror ? 0.85 : 0.18;
        const Vec seen = trace(point + normal * 1e-4, reflected, depth + 1);
        // The mirror finish replaces the shaded colour, so the highlight is added again; in the
        // glossy blend it is already part of colour.
        colour = ball.finish == Finish::mirror
                     ? seen * ball.colour * mirror + Vec{1, 1, 1} * highlight
                     : mix(colour, seen, mirror);
    }
    return colour;
}

Vec trace(Vec from, Vec dir, int depth) {
    double nearest = 1e30;
    const Ball* hit = nullptr;
    for (const Ball& ball : balls) {
        const double t = hit_ball(ball, from, dir);
        if (t > 0 && t < nearest) {
            nearest = t;
            hit = &ball;
        }
    }
    // Solves from.y + t * dir.y = 0 for the floor plane. From the eye at height 1.6, dir.y = -0.2
    // gives t = 8. Level and rising rays never reach it.
    const double floor_t = dir.y < 0 ? -from.y / dir.y : -1;
    if (floor_t > 1e-6 && floor_t < nearest && depth < 2)
        return floor_colour(from + dir * floor_t, dir);
    if (hit)
        return ball_colour(*hit, from + dir * nearest, dir, depth);
    return sky(dir);
}

// Dividing by the curve's value at 1 makes v = 1 land exactly on 255; brighter values clamp there.
// An input of 0.5 gives 191.
uint8_t to_byte(double v) {
    // A gentle curve: keeps the highlights from clipping to flat white.
    const double mapped = 1 - std::exp(-2.2 * std::max(v, 0.0));
    return static_cast<uint8_t>(
        std::lround(std::clamp(mapped / (1 - std::exp(-2.2)), 0.0, 1.0) * 255));
}

} // namespace

std::vector<uint8_t> draw_sample_scene() {
    const Vec eye = {0.0, 1.6, -7.0};
    const Vec forward = normalise(Vec{0.0, -0.06, 1.0});
    // Has no y part, so the horizon stays level. The cross product below is already unit length,
    // as forward and right are perpendicular unit vectors.
    const Vec right = normalise(Vec{forward.z, 0, -forward.x});
    const Vec up = {forward.y * right.z - forward.z * right.y,
                    forward.z * right.x - forward.x * right.z,
                    forward.x * right.y - forward.y * right.x};
    const double half_height = 0.42; // tangent of half the vertical field of view
    const int grid = 4;
    std::vector<uint8_t> rgba(320 * 200 * 4);
    for (int y = 0; y < 200; y++)
        for (int x = 0; x < 320; x++) {
            Vec sum = {0, 0, 0};
            for (int sy = 0; sy < grid; sy++)
                for (int sx = 0; sx < grid; sx++) {
                    // The screen is 4:3 however many pixels it has.
                    const double u =
                        ((x + (sx + 0.5) / grid) / 320.0 - 0.5) * 2 * half_height * 4 / 3;
                    // Row 0 is the top, so v falls from about 0.42 to -0.42 as y grows, while u
                    // spans about 0.56 to either side.
                    const double v = (0.5 - (y + (sy + 0.5) / grid) / 200.0) * 2 * half_height;
                    const Vec dir = normalise(forward + right * u + up * v);
                    sum = sum + trace(eye, dir, 0);
                }
            // Averaging comes before to_byte, so samples are blended as light rather than as
            // curved byte values.
            sum = sum * (1.0 / (grid * grid));
            uint8_t* p = &rgba[(y * 320 + x) * 4];
            p[0] = to_byte(sum.x);
            p[1] = to_byte(sum.y);
            p[2] = to_byte(sum.z);
            p[3] = 255;
        }
    return rgba;
}
