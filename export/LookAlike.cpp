#include "export/LookAlike.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <unordered_map>
#include <utility>

#include "export/ColourScience.h"

namespace {

using TRgb = std::array<double, 3>;

// Coverage is taken in steps of 1/65535, so that the same cell always gets
// the same answer, whatever was asked before.
constexpr double kCoverageSteps = 65535;
// Below this coverage a glyph shows nothing of its colour.
constexpr double kNoInk = 1e-3;

TRgb Linear(TColor c)
{
    return {SrgbToLinear(c.Red()), SrgbToLinear(c.Green()), SrgbToLinear(c.Blue())};
}

TColor Encode(const TRgb& ink)
{
    return TColor::FromRgb(LinearToSrgb(ink[0]), LinearToSrgb(ink[1]), LinearToSrgb(ink[2]));
}

double Luminance(const TRgb& v)
{
    return 0.2126729 * v[0] + 0.7151522 * v[1] + 0.0721750 * v[2];
}

// The nearest reachable mix to a block out of reach: the CIEDE2000
// difference of the mix of ink and background from the block, minimised
// over the unit cube of inks.
class TNearestMix {
public:
    TNearestMix(const TRgb& block, const TRgb& background, double c) : c_(c), target_(Lab(block))
    {
        for (size_t k = 0; k < 3; ++k)
            base_[k] = background[k] * (1 - c);
    }

    double Difference(const TRgb& ink) const
    {
        TRgb mix;
        for (size_t k = 0; k < 3; ++k)
            mix[k] = base_[k] + c_ * ink[k];
        return DeltaE2000(Lab(mix), target_);
    }

    // From the better of two starts, a pattern search over the cube: moves
    // of one channel by a step, the step halved when no move helps, down
    // to well below an 8-bit step of the ink.
    TRgb Search(const TRgb& exact) const
    {
        TRgb best = Clamped(exact);
        double bestDifference = Difference(best);
        const TRgb lightness = SameLuminance(exact);
        if (const double d = Difference(lightness); d < bestDifference) {
            best = lightness;
            bestDifference = d;
        }
        for (double step = 1.0 / 8; step >= 1.0 / 2048; step /= 2) {
            for (bool moved = true; moved;) {
                moved = false;
                for (size_t k = 0; k < 3; ++k)
                    for (const double sign : {-1.0, 1.0}) {
                        TRgb trial = best;
                        trial[k] = std::clamp(trial[k] + sign * step, 0.0, 1.0);
                        if (trial[k] == best[k])
                            continue;
                        if (const double d = Difference(trial); d < bestDifference) {
                            best = trial;
                            bestDifference = d;
                            moved = true;
                        }
                    }
            }
        }
        return best;
    }

private:
    static TLab Lab(const TRgb& v) { return LinearRgbToLab(v[0], v[1], v[2]); }

    static TRgb Clamped(TRgb v)
    {
        for (double& x : v)
            x = std::clamp(x, 0.0, 1.0);
        return v;
    }

    // The exact ink moved by the same amount in every channel until, clamped,
    // its mix has the block's luminance where it can: lightness kept,
    // colourfulness given up.
    TRgb SameLuminance(const TRgb& exact) const
    {
        const double want = (Luminance(Mix(exact)) - Luminance(base_)) / c_;
        double lo = -1, hi = 1;
        for (int i = 0; i < 40; ++i) {
            const double mid = (lo + hi) / 2;
            if (Luminance(Clamped(Shifted(exact, mid))) < want)
                lo = mid;
            else
                hi = mid;
        }
        return Clamped(Shifted(exact, (lo + hi) / 2));
    }

    static TRgb Shifted(TRgb v, double by)
    {
        for (double& x : v)
            x += by;
        return v;
    }

    TRgb Mix(const TRgb& ink) const
    {
        TRgb mix;
        for (size_t k = 0; k < 3; ++k)
            mix[k] = base_[k] + c_ * ink[k];
        return mix;
    }

    double c_;
    TLab target_;
    TRgb base_{};
};

TColor Solve(TColor block, TColor background, double c)
{
    const TRgb b = Linear(block);
    const TRgb g = Linear(background);
    TRgb ink;
    bool reachable = true;
    for (size_t k = 0; k < 3; ++k) {
        ink[k] = (b[k] - g[k] * (1 - c)) / c;
        // Within half an 8-bit step of the cube counts as reached: the
        // block's own rounding put it there.
        if (ink[k] < -1e-9 || ink[k] > 1 + 1e-9)
            reachable = false;
    }
    if (reachable)
        return Encode(ink);
    return Encode(TNearestMix(b, g, c).Search(ink));
}

}  // namespace

TColor LookAlikeColour(TColor block, TColor background, double coverage)
{
    const TColor b = ResolveColor(block);
    const TColor g = ResolveColor(background);
    const double steps = std::round(std::clamp(coverage, 0.0, 1.0) * kCoverageSteps);
    const double c = steps / kCoverageSteps;
    if (c < kNoInk)
        return b;
    const uint64_t key = uint64_t(b.Value()) | uint64_t(g.Value()) << 24 | uint64_t(steps) << 48;
    thread_local std::unordered_map<uint64_t, TColor> remembered;
    if (const auto at = remembered.find(key); at != remembered.end())
        return at->second;
    if (remembered.size() >= (size_t(1) << 20))
        remembered.clear();
    const TColor ink = Solve(b, g, c);
    remembered.emplace(key, ink);
    return ink;
}

TReadPixel LookAlikeCells(TReadPixel cells, int32_t x0, int32_t y0, TColor background, TCellCoverage coverage)
{
    return [cells = std::move(cells), x0, y0, background, coverage = std::move(coverage)](int32_t x,
                                                                                          int32_t y) {
        const TColor c = cells(x, y);
        return LookAlikeColour(c, background, coverage(int32_t(int64_t(x) - x0), int32_t(int64_t(y) - y0)));
    };
}
