#include "engine/internal/LookAlike.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/ColourScience.h"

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

    double Difference(const TRgb& ink) const { return DeltaE2000(Lab(Mix(ink)), target_); }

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
        // Every ink tried is no better than the best since, so the one just
        // left, which a move's way back often meets, is not tried again.
        TRgb left = best;
        for (double step = 1.0 / 8; step >= 1.0 / 2048; step /= 2) {
            for (bool moved = true; moved;) {
                moved = false;
                for (size_t k = 0; k < 3; ++k)
                    for (const double sign : {-1.0, 1.0}) {
                        TRgb trial = best;
                        trial[k] = std::clamp(trial[k] + sign * step, 0.0, 1.0);
                        if (trial[k] == best[k] || trial == left)
                            continue;
                        if (const double d = Difference(trial); d < bestDifference) {
                            left = best;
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

// The ink of a block within reach: exact, per channel; nothing when some
// channel is out of reach.
std::optional<TRgb> ExactInk(const TRgb& block, const TRgb& background, double c)
{
    TRgb ink;
    for (size_t k = 0; k < 3; ++k) {
        ink[k] = (block[k] - background[k] * (1 - c)) / c;
        if (ink[k] < -1e-9 || ink[k] > 1 + 1e-9)
            return std::nullopt;
    }
    return ink;
}

// The ink of grid node (r, g, b) (levels of kInkGridStep sRGB steps) for
// one background and coverage: exact where within reach, else searched.
std::array<float, 3> NodeInk(const TRgb& background, double c, int r, int g, int b)
{
    const TRgb block = Linear(
        TColor::FromRgb(uint8_t(r * kInkGridStep), uint8_t(g * kInkGridStep), uint8_t(b * kInkGridStep)));
    TRgb ink;
    if (const auto exact = ExactInk(block, background, c)) {
        ink = *exact;
    } else {
        for (size_t k = 0; k < 3; ++k)
            ink[k] = (block[k] - background[k] * (1 - c)) / c;
        ink = TNearestMix(block, background, c).Search(ink);
    }
    return {float(ink[0]), float(ink[1]), float(ink[2])};
}

double GridCoverage(uint32_t steps)
{
    return steps / kCoverageSteps;
}

#ifdef KORINA_PREPARED_INK_GRIDS
// The grids of ● (the default glyph) and ■ on white and on black, searched
// at build time by this same code (engine/internal/InkGridsGen.cpp).
#include "engine/internal/PreparedInkGrids.inc"
#else
constexpr TPreparedInkGrid kPreparedInkGrids[] = {{0xFFFFFFFF, 0, nullptr}};
#endif

// The inks of blocks out of reach for one background and coverage, from a
// grid of blocks 17 sRGB steps apart (0, 17, ..., 255 a channel) whose inks
// are searched when first needed and then interpolated: the search takes
// tens of microseconds, too long for each of the ten thousand cells of a
// preview during a drag, and the nearest ink changes smoothly with the block.
// One grid serves every thread (a batch's pages share their background and
// glyph): each node is searched once, by the first thread that needs it.
class TInkGrid {
public:
    static constexpr int kStep = kInkGridStep;
    static constexpr int kLevels = kInkGridLevels;

    TInkGrid(const TRgb& background, double c, const float* prepared) : background_(background), c_(c)
    {
        if (prepared) {
            for (size_t i = 0; i < kNodes; ++i) {
                nodes_[i] = {prepared[3 * i], prepared[3 * i + 1], prepared[3 * i + 2]};
                state_[i].store(kKnown, std::memory_order_relaxed);
            }
        }
    }

    TRgb Ink(TColor block)
    {
        const uint8_t v[3] = {block.Red(), block.Green(), block.Blue()};
        int at[3];
        double t[3];
        for (size_t k = 0; k < 3; ++k) {
            at[k] = std::min(v[k] / kStep, kLevels - 2);
            t[k] = (v[k] - at[k] * kStep) / double(kStep);
        }
        TRgb ink{};
        for (int corner = 0; corner < 8; ++corner) {
            double weight = 1;
            int index[3];
            for (size_t k = 0; k < 3; ++k) {
                const int up = (corner >> k) & 1;
                index[k] = at[k] + up;
                weight *= up ? t[k] : 1 - t[k];
            }
            if (weight == 0)
                continue;
            const std::array<float, 3>& node = Node(index[0], index[1], index[2]);
            for (size_t k = 0; k < 3; ++k)
                ink[k] += weight * node[k];
        }
        return ink;
    }

private:
    const std::array<float, 3>& Node(int r, int g, int b)
    {
        const size_t i = (size_t(r) * kLevels + size_t(g)) * kLevels + size_t(b);
        std::atomic<uint8_t>& state = state_[i];
        uint8_t now = state.load(std::memory_order_acquire);
        if (now != kKnown) {
            // The first thread to need the node searches it; the others wait
            // for that search instead of repeating it.
            if (now == kUnknown &&
                state.compare_exchange_strong(now, kSearching, std::memory_order_acquire)) {
                nodes_[i] = NodeInk(background_, c_, r, g, b);
                {
                    const std::lock_guard hold(searched_);
                    state.store(kKnown, std::memory_order_release);
                }
                found_.notify_all();
            } else {
                // Asleep, not spinning: a search takes tens of microseconds,
                // and a batch's threads often need the same node at once.
                std::unique_lock hold(searched_);
                found_.wait(hold, [&] { return state.load(std::memory_order_acquire) == kKnown; });
            }
        }
        return nodes_[i];
    }

    static constexpr size_t kNodes = size_t(kLevels) * kLevels * kLevels;

    TRgb background_;
    double c_;
    std::array<std::array<float, 3>, kNodes> nodes_{};
    static constexpr uint8_t kUnknown = 0, kSearching = 1, kKnown = 2;
    std::array<std::atomic<uint8_t>, kNodes> state_{};
    std::mutex searched_;
    std::condition_variable found_;
};

// The grid of a background and coverage, made once for the process. A few
// grids are kept: a page has one background and, per character, one
// coverage. Each thread keeps the grids it used, so that a cell takes no lock.
TInkGrid& GridFor(TColor background, uint32_t steps)
{
    const uint64_t gridKey = uint64_t(background.Value()) | uint64_t(steps) << 24;
    constexpr size_t kKept = 16;
    thread_local std::unordered_map<uint64_t, std::shared_ptr<TInkGrid>> used;
    if (const auto at = used.find(gridKey); at != used.end())
        return *at->second;
    static std::mutex lock;
    static std::unordered_map<uint64_t, std::shared_ptr<TInkGrid>> grids;
    std::shared_ptr<TInkGrid> grid;
    {
        const std::lock_guard hold(lock);
        auto at = grids.find(gridKey);
        if (at == grids.end()) {
            if (grids.size() >= kKept)
                grids.clear();
            at = grids
                     .emplace(gridKey, std::make_shared<TInkGrid>(Linear(background), GridCoverage(steps),
                                                                  PreparedInkNodes(background, steps)))
                     .first;
        }
        grid = at->second;
    }
    if (used.size() >= kKept)
        used.clear();
    used.emplace(gridKey, grid);
    return *grid;
}

TColor Solve(TColor block, TColor background, uint32_t steps)
{
    const TRgb b = Linear(block);
    const TRgb g = Linear(background);
    if (const auto exact = ExactInk(b, g, GridCoverage(steps)))
        return Encode(*exact);
    return Encode(GridFor(background, steps).Ink(block));
}

}  // namespace

const float* PreparedInkNodes(TColor background, uint32_t steps)
{
    for (const TPreparedInkGrid& grid : kPreparedInkGrids)
        if (grid.nodes && grid.background == background.Value() && grid.steps == steps)
            return grid.nodes;
    return nullptr;
}

std::vector<float> SearchedInkNodes(TColor background, uint32_t steps)
{
    const TRgb g = Linear(ResolveColor(background));
    const double c = GridCoverage(steps);
    std::vector<float> nodes;
    nodes.reserve(size_t(kInkGridLevels) * kInkGridLevels * kInkGridLevels * 3);
    for (int r = 0; r < kInkGridLevels; ++r)
        for (int gr = 0; gr < kInkGridLevels; ++gr)
            for (int b = 0; b < kInkGridLevels; ++b)
                for (const float v : NodeInk(g, c, r, gr, b))
                    nodes.push_back(v);
    return nodes;
}

uint32_t CoverageSteps(double coverage)
{
    return uint32_t(std::round(std::clamp(coverage, 0.0, 1.0) * kCoverageSteps));
}

TColor LookAlikeColour(TColor block, TColor background, double coverage)
{
    const TColor b = ResolveColor(block);
    const TColor g = ResolveColor(background);
    const uint32_t steps = CoverageSteps(coverage);
    if (GridCoverage(steps) < kNoInk)
        return b;
    return Solve(b, g, steps);
}

TColor SearchedLookAlikeColour(TColor block, TColor background, double coverage)
{
    const TColor b = ResolveColor(block);
    const double c = std::round(std::clamp(coverage, 0.0, 1.0) * kCoverageSteps) / kCoverageSteps;
    if (c < kNoInk)
        return b;
    const TRgb bl = Linear(b);
    const TRgb g = Linear(ResolveColor(background));
    if (const auto exact = ExactInk(bl, g, c))
        return Encode(*exact);
    TRgb ink;
    for (size_t k = 0; k < 3; ++k)
        ink[k] = (bl[k] - g[k] * (1 - c)) / c;
    return Encode(TNearestMix(bl, g, c).Search(ink));
}

TReadPixel LookAlikeCells(TReadPixel cells, int32_t x0, int32_t y0, TColor background, TCellCoverage coverage)
{
    return [cells = std::move(cells), x0, y0, background, coverage = std::move(coverage)](int32_t x,
                                                                                          int32_t y) {
        const TColor c = cells(x, y);
        return LookAlikeColour(c, background, coverage(int32_t(int64_t(x) - x0), int32_t(int64_t(y) - y0)));
    };
}
