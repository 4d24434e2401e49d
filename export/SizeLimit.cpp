#include "export/SizeLimit.h"

#include <QLocale>
#include <algorithm>
#include <array>
#include <cmath>
#include <stdexcept>

#include "export/ColourScience.h"
#include "export/PageText.h"
#include "platform/Exceptions.h"

namespace {

// Linear light in fixed point, 1.0 is 2^24: fine enough that a run of one
// colour keeps it exactly.
constexpr int kLinearBits = 24;
constexpr double kLinearOne = double(1 << kLinearBits);

const std::array<uint32_t, 256>& LinearTable()
{
    static const std::array<uint32_t, 256> table = [] {
        std::array<uint32_t, 256> t{};
        for (int c = 0; c < 256; ++c)
            t[size_t(c)] = uint32_t(std::lround(SrgbToLinear(uint8_t(c)) * kLinearOne));
        return t;
    }();
    return table;
}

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
            const double v = (k - 0.5) / 255;
            const double linear = v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
            up_[size_t(k)] = uint32_t(std::ceil(linear * kLinearOne));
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

// A tolerance no two colours are apart by: every cell in one run.
constexpr double kEveryCell = 512;
// How close the tolerance found is to the smallest that fits.
constexpr double kTolerancePrecision = 0.01;

std::string Grouped(int64_t value)
{
    static const QLocale japanese(QLocale::Japanese, QLocale::Japan);
    return japanese.toString(qlonglong(value)).toStdString();
}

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

TRunMerge::TRunMerge(const std::vector<TColor>& cells) : lab_(cells.size() * 3), linear_(cells.size() * 3)
{
    const auto& linear = LinearTable();
    for (size_t i = 0; i < cells.size(); ++i) {
        const TColor c = cells[i];
        const TLab lab = ColorToLab(c);
        lab_[3 * i] = float(lab.L);
        lab_[3 * i + 1] = float(lab.a);
        lab_[3 * i + 2] = float(lab.b);
        linear_[3 * i] = linear[c.Red()];
        linear_[3 * i + 1] = linear[c.Green()];
        linear_[3 * i + 2] = linear[c.Blue()];
    }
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
    const size_t count = linear_.size() / 3;
    if (count == 0)
        return;
    const TEncoder& encode = Encoder();
    const double t2 = t * t;
    const float* lab = lab_.data();
    const uint32_t* linear = linear_.data();

    size_t first = 0;
    double n = 1;
    double sumL = lab[0], sumA = lab[1], sumB = lab[2];
    uint64_t sumR = linear[0], sumG = linear[1], sumBlue = linear[2];
    const auto colour = [&] {
        const uint64_t cells = uint64_t(n);
        const uint64_t half = cells / 2;
        return TColor::FromRgb(encode(uint32_t((sumR + half) / cells)),
                               encode(uint32_t((sumG + half) / cells)),
                               encode(uint32_t((sumBlue + half) / cells)));
    };
    for (size_t i = 1; i < count; ++i) {
        const float* c = lab + 3 * i;
        // |cell - sum / n| <= t, times n.
        const double dL = c[0] * n - sumL;
        const double da = c[1] * n - sumA;
        const double db = c[2] * n - sumB;
        const uint32_t* l = linear + 3 * i;
        if (dL * dL + da * da + db * db <= t2 * n * n) {
            n += 1;
            sumL += c[0];
            sumA += c[1];
            sumB += c[2];
            sumR += l[0];
            sumG += l[1];
            sumBlue += l[2];
            continue;
        }
        if (!runDone(first, i, colour()))
            return;
        first = i;
        n = 1;
        sumL = c[0];
        sumA = c[1];
        sumB = c[2];
        sumR = l[0];
        sumG = l[1];
        sumBlue = l[2];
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

std::vector<TColor> TRunMerge::Colours(double t) const
{
    std::vector<TColor> colours(linear_.size() / 3);
    Merge(t, [&](size_t first, size_t end, TColor c) {
        std::fill(colours.begin() + ptrdiff_t(first), colours.begin() + ptrdiff_t(end), c);
        return true;
    });
    return colours;
}

TTextArtPage LimitPageSize(TTextArtPage exact, const std::vector<TColor>& cells, int64_t maxBytes,
                           const TBuildFromCells& build, TLimitReport* report)
{
    const int64_t exactSize = PageByteCount(exact);
    if (exactSize <= maxBytes) {
        if (report) {
            report->cells = cells;
            report->difference = {};
        }
        return exact;
    }
    // Only the run tags change with the colours: the rest of the page, its
    // characters, row ends, header and footer, is the same for every
    // tolerance.
    const int64_t fixed = exactSize - kRunTagBytes * RunCount(cells);
    const int64_t smallest = fixed + kRunTagBytes;
    if (maxBytes < smallest)
        throw Exception(SizeLimitMessage(maxBytes, smallest));
    const int64_t maxRuns = (maxBytes - fixed) / kRunTagBytes;

    const TRunMerge merge(cells);
    const auto fits = [&](double t) { return merge.RunCount(t, maxRuns) <= maxRuns; };
    // t = 0 is the exact page, which does not fit; kEveryCell makes one run,
    // which does.
    double lo = 0;
    double hi = 4;
    while (hi < kEveryCell && !fits(hi)) {
        lo = hi;
        hi = std::min(hi * 2, kEveryCell);
    }
    while (hi - lo > kTolerancePrecision) {
        const double mid = (lo + hi) / 2;
        (fits(mid) ? hi : lo) = mid;
    }

    std::vector<TColor> colours = merge.Colours(hi);
    TTextArtPage page = build(colours);
    if (PageByteCount(page) > maxBytes)
        throw std::logic_error("the limited page's size was counted wrong");
    if (report) {
        report->difference = ColourDifference(colours, cells);
        report->cells = std::move(colours);
    }
    return page;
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

std::string SizeLimitMessage(int64_t maxBytes, int64_t smallest)
{
    return "上限 " + Grouped(maxBytes) + " バイトに収まりません (最小 " + Grouped(smallest) + " バイト)";
}

QString LimitedByteCountText(int64_t bytes, const TColourDifference& difference)
{
    return ByteCountText(bytes) + QStringLiteral(" (平均色差 %1, 最大 %2)")
                                      .arg(difference.mean, 0, 'f', 1)
                                      .arg(difference.largest, 0, 'f', 1);
}
