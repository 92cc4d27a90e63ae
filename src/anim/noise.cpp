// Noise computed on the fly from one 512-entry permutation table: Perlin 2-D and 3-D, simplex, value and
// Worley noise, and their fractal sums.
//
// Index of this file:
// [SECTION] Tables and helpers
// [SECTION] Basis noises
// [SECTION] Fractal noise

#include "anim/anim_internal.h"

#include <cmath>

//-----------------------------------------------------------------------------
// [SECTION] Tables and helpers
//-----------------------------------------------------------------------------

namespace {

// Perlin's reference permutation, stored twice so that an index plus 255 needs no wrap.
struct PermutationTable
{
    int p[512];

    constexpr PermutationTable() : p()
    {
        constexpr int kReference[256] = {
            151, 160, 137, 91,  90,  15,  131, 13,  201, 95,  96,  53,  194, 233, 7,   225, 140, 36,  103, 30,  69,
            142, 8,   99,  37,  240, 21,  10,  23,  190, 6,   148, 247, 120, 234, 75,  0,   26,  197, 62,  94,  252,
            219, 203, 117, 35,  11,  32,  57,  177, 33,  88,  237, 149, 56,  87,  174, 20,  125, 136, 171, 168, 68,
            175, 74,  165, 71,  134, 139, 48,  27,  166, 77,  146, 158, 231, 83,  111, 229, 122, 60,  211, 133, 230,
            220, 105, 92,  41,  55,  46,  245, 40,  244, 102, 143, 54,  65,  25,  63,  161, 1,   216, 80,  73,  209,
            76,  132, 187, 208, 89,  18,  169, 200, 196, 135, 130, 116, 188, 159, 86,  164, 100, 109, 198, 173, 186,
            3,   64,  52,  217, 226, 250, 124, 123, 5,   202, 38,  147, 118, 126, 255, 82,  85,  212, 207, 206, 59,
            227, 47,  16,  58,  17,  182, 189, 28,  42,  223, 183, 170, 213, 119, 248, 152, 2,   44,  154, 163, 70,
            221, 153, 101, 155, 167, 43,  172, 9,   129, 22,  39,  253, 19,  98,  108, 110, 79,  113, 224, 232, 178,
            185, 112, 104, 218, 246, 97,  228, 251, 34,  242, 193, 238, 210, 144, 12,  191, 179, 162, 241, 81,  51,
            145, 235, 249, 14,  239, 107, 49,  192, 214, 31,  181, 199, 106, 157, 184, 84,  204, 176, 115, 121, 50,
            45,  127, 4,   150, 254, 138, 236, 205, 93,  222, 114, 67,  29,  24,  72,  243, 141, 128, 195, 78,  66,
            215, 61,  156, 180};
        for (int i = 0; i < 512; i++)
            p[i] = kReference[i & 255];
    }
};

constexpr PermutationTable kPerm;

inline int Perm(int i)
{
    return kPerm.p[i];
}

// Eight unit directions of the simplex corners (hash & 7).
constexpr float kSimplexGrad[8][2] = {
    {1.0f, 0.0f},         {-1.0f, 0.0f},         {0.0f, 1.0f},          {0.0f, -1.0f},
    {0.70710677f, 0.70710677f}, {-0.70710677f, 0.70710677f}, {0.70710677f, -0.70710677f}, {-0.70710677f, -0.70710677f},
};

// floor(v) as an int (saturated; NaN gives 0), so huge or broken coordinates never convert out of range.
inline int FloorToInt(float v)
{
    return iam_float_to_int(std::floor(v), 0);
}

// A broken (infinite or NaN) coordinate is read as 0, so the noise stays a finite value in its range.
inline float FiniteOr0(float v)
{
    return std::isfinite(v) ? v : 0.0f;
}

// The lattice cell of floor(v), masked to the table.
inline int Cell(float v)
{
    return (int)((unsigned)FloorToInt(v) & 255u);
}

inline float Fade(float t)
{
    return t * t * t * (t * (t * 6.0f - 15.0f) + 10.0f);
}

inline float Lerp(float a, float b, float t)
{
    return a + t * (b - a);
}

// The seed's shift of the coordinates on one axis (factor 12.9898 for x, 78.233 for y, 37.719 for z). A float
// added to a large shift keeps few bits of fraction, so sample coordinates that lie close together land on the
// same or far-apart values and the field turns into stairs (and goes flat once the shift reaches 2^23). While
// the largest shift (y) stays below 4096, a float still resolves 1/4096 of a lattice cell and the plain product
// is used, so seeds 0 to 52 keep their fields bit for bit. Larger seeds shift by the product modulo 256, the
// lattice's period: that moves Perlin and Worley noise exactly as the whole product would, with the precision
// of a coordinate near the origin (simplex noise has no such period: those seeds give it another, equally
// smooth field).
inline float SeedOffset(ImU32 seed, float factor)
{
    constexpr float kLargestFactor = 78.233f;
    constexpr float kFineShiftLimit = 4096.0f;
    if ((float)seed * kLargestFactor < kFineShiftLimit)
        return (float)seed * factor;
    return (float)std::fmod((double)seed * (double)factor, 256.0);
}

// Value noise hashes (x + seed) & 255 into the permutation, so seeds above 255 would repeat the field of their
// low byte. Their higher bits therefore also pick one of 255 row shifts of the hash (and remix the low byte):
// seeds 0 to 255 keep their fields, and no higher seed repeats one of them.
struct ValueSeed
{
    unsigned column = 0; // added to the lattice x before the first permutation
    unsigned row = 0;    // added to the lattice y before the second
};

inline ValueSeed SplitValueSeed(ImU32 seed)
{
    if (seed <= 255u)
        return ValueSeed{seed, 0u};
    ImU32 h = seed >> 8; // (a 32-bit finaliser: every bit of the high part reaches both outputs)
    h ^= h >> 16;
    h *= 0x85EBCA6Bu;
    h ^= h >> 13;
    h *= 0xC2B2AE35u;
    h ^= h >> 16;
    return ValueSeed{(seed ^ h) & 255u, 1u + (h >> 8) % 255u};
}

float Grad2(int h, float x, float y)
{
    const float p = (h & 4) ? y : x;
    const float q = (h & 4) ? x : y;
    return ((h & 1) ? -p : p) + ((h & 2) ? -2.0f * q : 2.0f * q);
}

// The reference 12-edge gradient of improved noise.
float Grad3(int h, float x, float y, float z)
{
    h &= 15;
    const float u = h < 8 ? x : y;
    const float v = h < 4 ? y : (h == 12 || h == 14) ? x : z;
    return ((h & 1) ? -u : u) + ((h & 2) ? -v : v);
}

} // namespace

//-----------------------------------------------------------------------------
// [SECTION] Basis noises
//-----------------------------------------------------------------------------

float iam_noise_perlin_2d(float x, float y, ImU32 seed)
{
    x = FiniteOr0(x);
    y = FiniteOr0(y);
    x += SeedOffset(seed, 12.9898f);
    y += SeedOffset(seed, 78.233f);
    const int X = Cell(x);
    const int Y = Cell(y);
    x -= std::floor(x);
    y -= std::floor(y);
    const float u = Fade(x);
    const float v = Fade(y);
    const int A = Perm(X) + Y;
    const int B = Perm(X + 1) + Y;
    return 0.5f * Lerp(Lerp(Grad2(Perm(A), x, y), Grad2(Perm(B), x - 1.0f, y), u),
                       Lerp(Grad2(Perm(A + 1), x, y - 1.0f), Grad2(Perm(B + 1), x - 1.0f, y - 1.0f), u), v);
}

float iam_noise_perlin_3d(float x, float y, float z, ImU32 seed)
{
    x = FiniteOr0(x);
    y = FiniteOr0(y);
    z = FiniteOr0(z);
    x += SeedOffset(seed, 12.9898f);
    y += SeedOffset(seed, 78.233f);
    z += SeedOffset(seed, 37.719f);
    const int X = Cell(x);
    const int Y = Cell(y);
    const int Z = Cell(z);
    x -= std::floor(x);
    y -= std::floor(y);
    z -= std::floor(z);
    const float u = Fade(x);
    const float v = Fade(y);
    const float w = Fade(z);
    const int A = Perm(X) + Y;
    const int AA = Perm(A) + Z;
    const int AB = Perm(A + 1) + Z;
    const int B = Perm(X + 1) + Y;
    const int BA = Perm(B) + Z;
    const int BB = Perm(B + 1) + Z;
    const float r = Lerp(Lerp(Lerp(Grad3(Perm(AA), x, y, z), Grad3(Perm(BA), x - 1.0f, y, z), u),
                              Lerp(Grad3(Perm(AB), x, y - 1.0f, z), Grad3(Perm(BB), x - 1.0f, y - 1.0f, z), u), v),
                         Lerp(Lerp(Grad3(Perm(AA + 1), x, y, z - 1.0f), Grad3(Perm(BA + 1), x - 1.0f, y, z - 1.0f), u),
                              Lerp(Grad3(Perm(AB + 1), x, y - 1.0f, z - 1.0f),
                                   Grad3(Perm(BB + 1), x - 1.0f, y - 1.0f, z - 1.0f), u),
                              v),
                         w);
    return 0.5f * r;
}

float iam_noise_simplex_2d(float x, float y, ImU32 seed)
{
    x = FiniteOr0(x);
    y = FiniteOr0(y);
    constexpr float F2 = 0.3660254f;
    constexpr float G2 = 0.21132487f;
    x += SeedOffset(seed, 12.9898f);
    y += SeedOffset(seed, 78.233f);
    const float s = (x + y) * F2;
    const int i = FloorToInt(x + s);
    const int j = FloorToInt(y + s);
    const float t = (float)((double)i + (double)j) * G2;
    const float x0 = x - ((float)i - t);
    const float y0 = y - ((float)j - t);
    const int i1 = x0 > y0 ? 1 : 0;
    const int j1 = x0 > y0 ? 0 : 1;
    const float x1 = x0 - (float)i1 + G2;
    const float y1 = y0 - (float)j1 + G2;
    const float x2 = x0 - 1.0f + 0.42264974f;
    const float y2 = y0 - 1.0f + 0.42264974f;
    const int ii = (int)((unsigned)i & 255u);
    const int jj = (int)((unsigned)j & 255u);
    const int hashes[3] = {Perm(ii + Perm(jj)), Perm(ii + i1 + Perm(jj + j1)), Perm(ii + 1 + Perm(jj + 1))};
    const float xs[3] = {x0, x1, x2};
    const float ys[3] = {y0, y1, y2};
    float sum = 0.0f;
    for (int c = 0; c < 3; c++)
    {
        float a = 0.5f - xs[c] * xs[c] - ys[c] * ys[c];
        if (a < 0.0f)
            continue;
        a *= a;
        const float* g = kSimplexGrad[hashes[c] & 7];
        sum += a * a * (g[0] * xs[c] + g[1] * ys[c]);
    }
    return 45.23065f * sum;
}

float iam_noise_value_2d(float x, float y, ImU32 seed)
{
    x = FiniteOr0(x);
    y = FiniteOr0(y);
    const unsigned X = (unsigned)Cell(x);
    const unsigned Y = (unsigned)Cell(y);
    const float fx = x - std::floor(x);
    const float fy = y - std::floor(y);
    const float u = Fade(fx);
    const float v = Fade(fy);
    const ValueSeed vs = SplitValueSeed(seed);
    auto corner = [vs](unsigned a, unsigned b) {
        const int h = Perm((int)((b + vs.row + (unsigned)Perm((int)((a + vs.column) & 255u))) & 255u));
        return (float)h / 255.0f * 2.0f - 1.0f;
    };
    return Lerp(Lerp(corner(X, Y), corner(X + 1, Y), u), Lerp(corner(X, Y + 1), corner(X + 1, Y + 1), u), v);
}

float iam_noise_worley_2d(float x, float y, ImU32 seed)
{
    x = FiniteOr0(x);
    y = FiniteOr0(y);
    x += SeedOffset(seed, 12.9898f);
    y += SeedOffset(seed, 78.233f);
    const int X = FloorToInt(x);
    const int Y = FloorToInt(y);
    float best = 1e10f;
    for (int dy = -1; dy <= 1; dy++)
    {
        for (int dx = -1; dx <= 1; dx++)
        {
            // (unsigned arithmetic: a cell next to the saturated edge wraps instead of overflowing)
            const unsigned cx = (unsigned)X + (unsigned)dx;
            const unsigned cy = (unsigned)Y + (unsigned)dy;
            const int h = Perm((int)(cx & 255u) + Perm((int)(cy & 255u)));
            const float px = (float)X + (float)dx + (float)Perm(h) / 255.0f;
            const float py = (float)Y + (float)dy + (float)Perm((h + 1) & 255) / 255.0f;
            const float ddx = px - x;
            const float ddy = py - y;
            best = ImMin(best, std::sqrt(ddx * ddx + ddy * ddy));
        }
    }
    // (far from the origin a float no longer tells the feature points apart: the distance is capped)
    return ImMin(best * 1.4f - 1.0f, 1.0f);
}

//-----------------------------------------------------------------------------
// [SECTION] Fractal noise
//-----------------------------------------------------------------------------

namespace {

float Basis2d(int type, float x, float y, ImU32 seed)
{
    switch (type)
    {
    case iam_noise_simplex: return iam_noise_simplex_2d(x, y, seed);
    case iam_noise_value: return iam_noise_value_2d(x, y, seed);
    case iam_noise_worley: return iam_noise_worley_2d(x, y, seed);
    default: return iam_noise_perlin_2d(x, y, seed);
    }
}

// Octaves past this add nothing a float can show (the frequency has outgrown the coordinates), so larger
// counts are cut here instead of stalling the frame.
constexpr int kMaxOctaves = 32;

// The weighted octave sum of basis(x * f, y * f, z * f) divided by the sum of the weights; 0 without octaves
// (the weight sum would be 0).
template <typename Basis>
float FractalSum(const iam_noise_opts& opts, Basis basis)
{
    if (opts.octaves <= 0)
        return 0.0f;
    const int octaves = ImMin(opts.octaves, kMaxOctaves);
    float amplitude = 1.0f;
    float frequency = 1.0f;
    float sum = 0.0f;
    float weight = 0.0f;
    for (int octave = 0; octave < octaves; octave++)
    {
        sum += basis(frequency) * amplitude;
        frequency *= opts.lacunarity;
        weight += amplitude;
        amplitude *= opts.persistence;
    }
    return sum / weight;
}

} // namespace

float iam_noise_2d(float x, float y, const iam_noise_opts& opts)
{
    return FractalSum(opts, [&](float f) { return Basis2d(opts.type, x * f, y * f, opts.seed); });
}

float iam_noise_3d(float x, float y, float z, const iam_noise_opts& opts)
{
    return FractalSum(opts, [&](float f) { return iam_noise_perlin_3d(x * f, y * f, z * f, opts.seed); });
}
