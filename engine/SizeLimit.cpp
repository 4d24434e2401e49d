#include "engine/SizeLimit.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <stdexcept>

#include "engine/ColourScience.h"
#include "engine/PageUtf8.h"
#include "engine/Exceptions.h"
#include "engine/PixelLimit.h"
#include "engine/Srgb.h"

namespace {

// Encodes a fixed-point linear value to the nearest 8-bit sRGB value, as
// LinearToSrgb does, without a power per call: the linear values where the
// rounding goes up, and for each of 4096 equal parts of the linear range
// the value at its start.
class TEncoder {
public:
    TEncoder()
    {
        up_[0] = 0;
        for (int k = 1; k < 256; ++k) {
            up_[size_t(k)] = uint32_t(std::ceil(SrgbDecode((k - 0.5) / 255) * kLinearOne));
        }
        up_[256] = UINT32_MAX;
        int k = 0;
        for (size_t part = 0; part < start_.size(); ++part) {
            const uint32_t linear = uint32_t(part << kPartShift);
            while (k < 255 && linear >= up_[size_t(k) + 1])
                ++k;
            start_[part] = uint8_t(k);
        }
    }

    uint8_t operator()(uint32_t linear) const
    {
        const size_t part = std::min<size_t>(linear >> kPartShift, start_.size() - 1);
        size_t k = start_[part];
        while (linear >= up_[k + 1])
            ++k;
        return uint8_t(k);
    }

private:
    static constexpr int kPartShift = kLinearBits - 12;
    std::array<uint32_t, 257> up_{};
    std::array<uint8_t, 4096> start_{};
};

const TEncoder& Encoder()
{
    static const TEncoder encoder;
    return encoder;
}

// Lab for the merge's distances, without a cube root per cell: the cube
// root part of Lab from a table over 0..1 with linear interpolation, within
// 0.04 of the true value, which the tolerance's hundredths do not feel.
class TFastLab {
public:
    TFastLab()
    {
        for (size_t i = 0; i < f_.size(); ++i)
            f_[i] = float(F(double(i) / kSteps));
        for (int c = 0; c < 256; ++c)
            linear_[size_t(c)] = float(SrgbToLinear(uint8_t(c)));
    }

    void operator()(TColor c, float* lab) const
    {
        const float r = linear_[c.Red()], g = linear_[c.Green()], b = linear_[c.Blue()];
        // sRGB to XYZ over the D65 white.
        const float fx = Lookup((0.4124564f * r + 0.3575761f * g + 0.1804375f * b) / 0.95047f);
        const float fy = Lookup(0.2126729f * r + 0.7151522f * g + 0.0721750f * b);
        const float fz = Lookup((0.0193339f * r + 0.1191920f * g + 0.9503041f * b) / 1.08883f);
        lab[0] = 116 * fy - 16;
        lab[1] = 500 * (fx - fy);
        lab[2] = 200 * (fy - fz);
    }

private:
    static constexpr int kSteps = 2048;

    static double F(double t)
    {
        constexpr double delta = 6.0 / 29.0;
        return t > delta * delta * delta ? std::cbrt(t) : t / (3 * delta * delta) + 4.0 / 29.0;
    }

    float Lookup(float t) const
    {
        const float x = std::clamp(t, 0.0f, 1.0f) * kSteps;
        const int i = std::min(int(x), kSteps - 1);
        return f_[size_t(i)] + (f_[size_t(i) + 1] - f_[size_t(i)]) * (x - float(i));
    }

    std::array<float, kSteps + 1> f_{};
    std::array<float, 256> linear_{};
};

const TFastLab& FastLab()
{
    static const TFastLab lab;
    return lab;
}

// A tolerance no two colours are apart by: every cell in one run.
constexpr double kEveryCell = 512;
// How close the tolerance found is to the smallest that fits: a hundredth,
// or 2 % of it, whichever is more. Every try is a pass over all cells, and
// closer than that changes the page by a few runs.
constexpr double kTolerancePrecision = 0.01;
constexpr double kRelativePrecision = 0.02;

}  // namespace

int64_t RunCount(const std::vector<TColor>& cells)
{
    int64_t runs = 0;
    TColor run = TColor::Invalid();
    for (TColor c : cells) {
        if (c != run)
            ++runs;
        run = c;
    }
    return runs;
}

TRunMerge::TRunMerge(const std::vector<TColor>& cells, std::vector<float> store)
    : lab_(std::move(store)), cells_(cells)
{
    lab_.resize(cells.size() * 3);
    const TFastLab& lab = FastLab();
    for (size_t i = 0; i < cells.size(); ++i)
        lab(cells[i], &lab_[3 * i]);
}

// Calls runDone(first, end, colour) for each run in order; stops when it
// gives false. A cell joins the run when its distance in Lab from the run's
// colour is at most t. The run's colour in Lab is taken as the mean of its
// cells' Lab values, which for colours this close lies within a small
// fraction of t of the Lab of their linear average, and costs no cube root
// per cell; its written colour is the linear average.
template <typename TRunDone>
void TRunMerge::Merge(double t, TRunDone&& runDone) const
{
    const size_t count = cells_.size();
    if (count == 0)
        return;
    const TEncoder& encode = Encoder();
    const uint32_t* linear = LinearTable().data();
    const float t2 = float(t * t);
    const float* lab = lab_.data();
    const TColor* cells = cells_.data();

    size_t first = 0;
    float n = 1;
    float sumL = lab[0], sumA = lab[1], sumB = lab[2];
    uint64_t sumR = linear[cells[0].Red()], sumG = linear[cells[0].Green()],
             sumBlue = linear[cells[0].Blue()];
    const auto colour = [&] {
        // A cell alone keeps its colour: the linear table's values encode
        // back to it. Most runs near the tolerance found are such.
        if (n == 1)
            return cells[first];
        const uint64_t k = uint64_t(n);
        const uint64_t half = k / 2;
        return TColor::FromRgb(encode(uint32_t((sumR + half) / k)), encode(uint32_t((sumG + half) / k)),
                               encode(uint32_t((sumBlue + half) / k)));
    };
    for (size_t i = 1; i < count; ++i) {
        const float* c = lab + 3 * i;
        // |cell - sum / n| <= t, times n.
        const float dL = c[0] * n - sumL;
        const float da = c[1] * n - sumA;
        const float db = c[2] * n - sumB;
        const uint32_t r = linear[cells[i].Red()], g = linear[cells[i].Green()], b = linear[cells[i].Blue()];
        if (dL * dL + da * da + db * db <= t2 * n * n) {
            n += 1;
            sumL += c[0];
            sumA += c[1];
            sumB += c[2];
            sumR += r;
            sumG += g;
            sumBlue += b;
            continue;
        }
        if (!runDone(first, i, colour()))
            return;
        first = i;
        n = 1;
        sumL = c[0];
        sumA = c[1];
        sumB = c[2];
        sumR = r;
        sumG = g;
        sumBlue = b;
    }
    runDone(first, count, colour());
}

int64_t TRunMerge::RunCount(double t, int64_t atMost) const
{
    // Neighbouring runs that come out the same colour are one run of the
    // page.
    int64_t runs = 0;
    TColor last = TColor::Invalid();
    Merge(t, [&](size_t, size_t, TColor c) {
        if (c != last)
            ++runs;
        last = c;
        return runs <= atMost;
    });
    return runs;
}

int64_t TRunMerge::EstimatedRunCount(double t, int64_t atMost) const
{
    // The merge's runs, without their colours: neighbouring runs that come
    // out the same colour are rare, so the count is the page's or a little
    // more, at half the work.
    const size_t count = cells_.size();
    if (count == 0)
        return 0;
    const float t2 = float(t * t);
    const float* lab = lab_.data();
    int64_t runs = 1;
    float n = 1;
    float sumL = lab[0], sumA = lab[1], sumB = lab[2];
    for (size_t i = 1; i < count; ++i) {
        const float* c = lab + 3 * i;
        const float dL = c[0] * n - sumL;
        const float da = c[1] * n - sumA;
        const float db = c[2] * n - sumB;
        if (dL * dL + da * da + db * db <= t2 * n * n) {
            n += 1;
            sumL += c[0];
            sumA += c[1];
            sumB += c[2];
            continue;
        }
        if (++runs > atMost)
            return int64_t(double(runs) * double(count) / double(i + 1));
        n = 1;
        sumL = c[0];
        sumA = c[1];
        sumB = c[2];
    }
    return runs;
}

std::vector<TColor> TRunMerge::Colours(double t) const
{
    std::vector<TColor> colours;
    Colours(t, colours);
    return colours;
}

void TRunMerge::Colours(double t, std::vector<TColor>& colours) const
{
    colours.resize(cells_.size());
    Merge(t, [&](size_t first, size_t end, TColor c) {
        std::fill(colours.begin() + ptrdiff_t(first), colours.begin() + ptrdiff_t(end), c);
        return true;
    });
}

TTextArtPage LimitPageSize(const std::vector<TColor>& cells, int64_t fixed, int64_t maxBytes,
                           const TBuildFromCells& build, TLimitReport* report)
{
    // The page is built once, as the one it gives: its size is counted
    // first, and the builder's size checked against the count.
    const auto built = [&build, fixed, maxBytes](const std::vector<TColor>& colours, int64_t runs) {
        TTextArtPage page = build(colours);
        if (PageByteCount(page) != fixed + kRunTagBytes * runs || PageByteCount(page) > maxBytes)
            throw std::logic_error("the limited page's size was counted wrong");
        return page;
    };
    const int64_t exactRuns = RunCount(cells);
    if (fixed + kRunTagBytes * exactRuns <= maxBytes) {
        if (report) {
            report->cells = cells;
            report->difference = {};
        }
        return built(cells, exactRuns);
    }
    const int64_t smallest = fixed + kRunTagBytes;
    if (maxBytes < smallest)
        throw Exception(SizeLimitMessage(maxBytes, smallest));
    const int64_t maxRuns = (maxBytes - fixed) / kRunTagBytes;

    // Its Lab values' memory is kept for the next page: fresh memory costs
    // as much again as a pass, in page faults.
    static thread_local std::vector<float> labStore;
    TRunMerge merge(cells, std::move(labStore));
    // The smallest tolerance that fits, to the precision: a bracket of a
    // tolerance lo that does not fit and one hi that does, narrowed by
    // tries each of a pass over the cells. t = 0 is the exact page, which
    // does not fit; kEveryCell makes one run, which does.
    double lo = 0;
    double hi = kEveryCell;
    const auto precision = [](double t) { return std::max(kTolerancePrecision, kRelativePrecision * t); };
    // The run count falls with the tolerance roughly as a power of it: the
    // next try is where the power through the bracket's ends (while one end
    // is still untried, through the last two tries) meets the runs that
    // fit, just below it when the last try fitted and just above when it did
    // not, so that a try on each side closes the bracket; tries that keep
    // landing on one side step further past it each time. The first try is 2.
    int64_t runsLo = 0;
    int64_t runsHi = 0;
    double lastT = 0;
    int64_t lastRuns = 0;
    double next = 2;
    bool lastFits = true;
    int sameSide = 0;
    while (hi - lo > precision(hi)) {
        // Once both ends are tried, each try narrows the bracket by at least
        // a 64th.
        const double margin = runsLo > 0 && runsHi > 0 ? (hi - lo) / 64 : (hi - lo) / 4096;
        const double t = std::clamp(next, lo + margin, hi - margin);
        const int64_t runs = std::max<int64_t>(merge.EstimatedRunCount(t, maxRuns), 1);
        const bool fits = runs <= maxRuns;
        sameSide = fits == lastFits ? std::min(sameSide + 1, 20) : 1;
        lastFits = fits;
        (fits ? hi : lo) = t;
        (fits ? runsHi : runsLo) = runs;
        double power = -1;
        if (runsLo > 0 && runsHi > 0 && runsLo != runsHi)
            power = std::log(double(runsHi) / double(runsLo)) / std::log(hi / lo);
        else if (lastRuns > 0 && lastRuns != runs)
            power = std::log(double(runs) / double(lastRuns)) / std::log(t / lastT);
        power = std::isfinite(power) ? std::clamp(power, -3.0, -0.2) : -1;
        lastT = t;
        lastRuns = runs;
        const double crossing = t * std::exp(std::log(double(maxRuns) / double(runs)) / power);
        // Past a try that fitted, one just within the precision below it
        // would close the bracket when it does not fit, and the same above
        // one that did not.
        const double step = 0.45 * precision(lo) * double(1 << (sameSide - 1));
        next = fits ? std::min(crossing - step, hi - 0.9 * precision(lo))
                    : std::max(crossing + step, lo + 0.9 * precision(lo));
        // A bracket under twice the precision closes with one try within it
        // of both ends.
        const double within = 0.95 * precision(lo);
        if (runsLo > 0 && runsHi > 0 && hi - lo < 2 * within)
            next = std::clamp(crossing, hi - within, lo + within);
    }

    // The merged colours' memory too, unless the report keeps them.
    static thread_local std::vector<TColor> colourStore;
    std::vector<TColor> colours = report ? std::vector<TColor>() : std::move(colourStore);
    merge.Colours(hi, colours);
    TTextArtPage page = built(colours, RunCount(colours));
    if (report) {
        report->difference = ColourDifference(colours, cells);
        report->tolerance = hi;
        report->cells = std::move(colours);
    } else {
        colourStore = std::move(colours);
    }
    labStore = std::move(merge).TakeStore();
    return page;
}

int64_t PageBytesWithoutRuns(int64_t oneCellBytes, int32_t n, size_t glyphBytes)
{
    const int64_t cells = int64_t(n) * n;
    return oneCellBytes - kRunTagBytes + (cells - 1) * int64_t(glyphBytes) + (n - 1) * kRowEndBytes;
}

TColourDifference ColourDifference(const std::vector<TColor>& page, const std::vector<TColor>& original)
{
    TColourDifference d;
    const size_t count = std::min(page.size(), original.size());
    if (count == 0)
        return d;
    double sum = 0;
    // A run's cells share their colour: its Lab is worked out once.
    TColor lastPage = TColor::Invalid();
    TLab pageLab{};
    for (size_t i = 0; i < count; ++i) {
        if (page[i] == original[i])
            continue;
        if (page[i] != lastPage) {
            lastPage = page[i];
            pageLab = ColorToLab(page[i]);
        }
        const double e = DeltaE2000(pageLab, ColorToLab(original[i]));
        sum += e;
        d.largest = std::max(d.largest, e);
    }
    d.mean = sum / double(count);
    return d;
}

namespace {

// The runs of a page of cell backgrounds: one at each row's start and at
// each change of either colour within a row.
int64_t PairRunCount(const std::vector<TColor>& inks, const std::vector<TColor>& backgrounds, int32_t n)
{
    int64_t runs = 0;
    for (size_t k = 0; k < inks.size(); ++k)
        if (k % size_t(n) == 0 || inks[k] != inks[k - 1] || backgrounds[k] != backgrounds[k - 1])
            ++runs;
    return runs;
}

}  // namespace

TTextArtPage LimitCellBackgroundPage(const std::vector<TColor>& inks, const std::vector<TColor>& backgrounds,
                                     const TCellCharacters& characters, int32_t n, const std::string& title,
                                     TColor background, bool squareCells, int64_t maxBytes,
                                     TLimitReport* report)
{
    const auto build = [&](const std::vector<TColor>& i, const std::vector<TColor>& b) {
        return BuildCellBackgroundPage(i, b, characters, n, title, background, squareCells);
    };
    const auto reportExact = [&] {
        if (report) {
            report->cells = inks;
            report->backgrounds = backgrounds;
            report->difference = {};
            report->tolerance = 0;
        }
    };
    if (maxBytes <= 0) {
        reportExact();
        return build(inks, backgrounds);
    }
    const int64_t runBytes = int64_t(kPairRunOpen.size() + kPairRunClose.size());
    // The page less its runs' tags, from the page of the cells themselves.
    TTextArtPage exact = build(inks, backgrounds);
    const int64_t exactRuns = PairRunCount(inks, backgrounds, n);
    const int64_t fixed = PageByteCount(exact) - runBytes * exactRuns;
    if (PageByteCount(exact) <= maxBytes) {
        reportExact();
        return exact;
    }
    // Every row keeps a run of its own, whatever the tolerance.
    const int64_t smallest = fixed + runBytes * n;
    if (maxBytes < smallest)
        throw Exception(SizeLimitMessage(maxBytes, smallest));
    const TRunMerge inkMerge(inks);
    const TRunMerge backgroundMerge(backgrounds);
    std::vector<TColor> mergedInks, mergedBackgrounds;
    const auto fits = [&](double t) {
        inkMerge.Colours(t, mergedInks);
        backgroundMerge.Colours(t, mergedBackgrounds);
        return fixed + runBytes * PairRunCount(mergedInks, mergedBackgrounds, n) <= maxBytes;
    };
    double lo = 0;
    double hi = kEveryCell;
    while (hi - lo > std::max(kTolerancePrecision, kRelativePrecision * hi))
        (fits((lo + hi) / 2) ? hi : lo) = (lo + hi) / 2;
    if (!fits(hi))
        throw std::logic_error("the limited page's size was counted wrong");
    TTextArtPage page = build(mergedInks, mergedBackgrounds);
    if (PageByteCount(page) > maxBytes)
        throw std::logic_error("the limited page's size was counted wrong");
    if (report) {
        std::vector<TColor> both = mergedInks, original = inks;
        both.insert(both.end(), mergedBackgrounds.begin(), mergedBackgrounds.end());
        original.insert(original.end(), backgrounds.begin(), backgrounds.end());
        report->difference = ColourDifference(both, original);
        report->tolerance = hi;
        report->cells = std::move(mergedInks);
        report->backgrounds = std::move(mergedBackgrounds);
    }
    return page;
}
