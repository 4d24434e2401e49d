#include "engine/GlyphShapes.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <map>
#include <mutex>
#include <utility>

#include "engine/ColourScience.h"
#include "engine/Exceptions.h"
#include "engine/PhraseText.h"
#include "engine/UnicodeText.h"
#include "engine/Utf8.h"

namespace {

std::atomic<TGlyphInkMap> mapSource{nullptr};

// The choice's sums go in this many lanes at once.
constexpr size_t kLanes = 4;
// and for this many candidates at a time, each of the block's values
// loaded once for all of them: with the lanes, twelve sums in as many
// registers of the baseline's vectors.
constexpr size_t kGroup = 4;
// The largest grid, padded: 10 x 11.
constexpr size_t kMostPixels = 112;

// The block elements (▀▄▌▐ and kin) are not among them: code page 932 lacks
// them, and the page's Japanese font too, so browsers draw them from a
// Latin font at half a cell's width.
constexpr TGlyphPreset kPresets[] = {
    // Shapes first by how much they cover, the blank last: a flat block
    // ties every candidate with cell backgrounds, and the first wins.
    {"図形", "■●◆▲▼★◎□○◇△▽☆◯・　"},
    {"罫線", "┼─│┌┐└┘├┤┬┴╋━┃┏┓┗┛┣┫┳┻┿╂┠┨┯┷┝┥┰┸　"},
    // Kana and kanji from most ink to least.
    {"濃淡", "鬱驫麗圖國黒畫田国目回日口言工三二ニ人ノ一・　"},
};

std::string CharacterText(char32_t ch)
{
    std::string shown;
    AppendUtf8(shown, ch);
    return shown;
}

}  // namespace

TBlockGrid InkGridOf(TCellShape shape)
{
    return shape == TCellShape::Square ? TBlockGrid{10, 10} : TBlockGrid{10, 11};
}

void SetGlyphInkMapSource(TGlyphInkMap source)
{
    mapSource = source;
}

bool HasGlyphInkMapSource()
{
    return mapSource.load() != nullptr;
}

const std::vector<float>& GlyphInkMap(char32_t ch, TCellShape shape)
{
    static std::mutex mutex;
    // Never erased, so a reference stays good.
    static std::map<std::pair<char32_t, TCellShape>, std::vector<float>> maps;
    const std::lock_guard lock(mutex);
    const auto key = std::make_pair(ch, shape);
    if (const auto at = maps.find(key); at != maps.end())
        return at->second;
    const TGlyphInkMap source = mapSource.load();
    if (!source)
        throw Exception("字形を選ぶ: the glyph of " + CodePointName(ch) +
                        " needs its outline, and the outline needs the window library");
    const TBlockGrid grid = InkGridOf(shape);
    std::vector<float> map(size_t(grid.Width) * size_t(grid.Height));
    if (!source(ch, grid.Width, grid.Height, map.data()))
        throw Exception("字形を選ぶ: 「" + CharacterText(ch) + "」(" + CodePointName(ch) +
                        ") はどのフォントにも字形がありません");
    // In 255ths, as a table of bytes holds them: the web page's maps are
    // then the desktop's exactly.
    for (float& m : map)
        m = float(std::lround(std::clamp(m, 0.0f, 1.0f) * 255.0f)) / 255.0f;
    return maps.emplace(key, std::move(map)).first->second;
}

std::span<const TGlyphPreset> GlyphPresets()
{
    return kPresets;
}

namespace {

// The set's characters once normalised, each once, in the order typed; a
// character of several code points kept whole, for the caller to refuse.
std::vector<std::u32string> DistinctCharacters(std::string_view typed)
{
    for (const TGlyphPreset& preset : kPresets)
        if (typed == preset.name) {
            std::vector<std::u32string> set;
            for (const char32_t c : Utf8ToUtf32(preset.characters))
                set.emplace_back(1, c);
            return set;
        }
    std::vector<std::u32string> set;
    for (std::u32string& character : NormalisedPhrase(Utf8ToUtf32(typed)).characters)
        if (std::find(set.begin(), set.end(), character) == set.end())
            set.push_back(std::move(character));
    return set;
}

}  // namespace

int32_t GlyphSetLength(std::string_view typed)
{
    return int32_t(DistinctCharacters(typed).size());
}

std::u32string GlyphSetCharacters(std::string_view typed)
{
    const std::vector<std::u32string> distinct = DistinctCharacters(typed);
    if (distinct.size() > size_t(GlyphSetLimits::MaxCharacters))
        throw Exception("字形を選ぶ: 字形は " + std::to_string(GlyphSetLimits::MaxCharacters) +
                        " 文字までです (" + std::to_string(distinct.size()) + " 文字)");
    std::u32string set;
    for (const std::u32string& character : distinct) {
        if (character.size() != 1) {
            std::string shown;
            for (const char32_t c : character)
                AppendUtf8(shown, c);
            throw Exception("字形を選ぶ: 「" + shown + "」は一つの字形ではありません");
        }
        set += character[0];
    }
    return set;
}

std::string GlyphSetWithPhraseMessage()
{
    return "字形を選ぶ: 文字列があるときは使えません (文字列の文字がマスの文字になります)";
}

TShapeChooser::TShapeChooser(const std::u32string& candidates, TCellShape shape, TColor pageBackground,
                             bool cellBackground)
    : grid_(InkGridOf(shape)), cellBackground_(cellBackground)
{
    if (candidates.empty())
        throw Exception("字形を選ぶ: 字形がありません");
    const TColor s = ResolveColor(pageBackground);
    surround_[0] = SrgbToLinear(s.Red());
    surround_[1] = SrgbToLinear(s.Green());
    surround_[2] = SrgbToLinear(s.Blue());
    const size_t pixels = size_t(grid_.Width) * size_t(grid_.Height);
    padded_ = (pixels + kLanes - 1) / kLanes * kLanes;
    maps_.assign(padded_ * candidates.size(), 0.0f);
    for (const char32_t ch : candidates) {
        const std::vector<float>& map = GlyphInkMap(ch, shape);
        TCandidate c{candidates_.size() * padded_, 0, 0, 0, 0, 0, 0};
        std::copy(map.begin(), map.end(), maps_.begin() + ptrdiff_t(c.map));
        for (const float m : map) {
            c.m2 += double(m) * m;
            c.x += double(m) * (1 - double(m));
            c.q += (1 - double(m)) * (1 - double(m));
        }
        const double det = c.m2 * c.q - c.x * c.x;
        c.invM2 = c.m2 > 1e-12 ? 1 / c.m2 : 0;
        c.invQ = c.q > 1e-12 ? 1 / c.q : 0;
        c.invDet = det > 1e-9 * double(pixels) * double(pixels) ? 1 / det : 0;
        candidates_.push_back(c);
    }
}

TShapeChoice TShapeChooser::Choose(const float* block) const
{
    return Choose(block, 0, candidates_.size());
}

TShapeChoice TShapeChooser::Choose(const float* block, size_t first, size_t count) const
{
    const size_t pixels = size_t(grid_.Width) * size_t(grid_.Height);
    // The block's sums, once: of each channel and of its squares; and the
    // block by channel, padded as the maps are.
    double b[3] = {}, b2[3] = {};
    alignas(32) float planes[3][kMostPixels];
    for (size_t p = 0; p < pixels; ++p)
        for (size_t k = 0; k < 3; ++k) {
            const double v = block[3 * p + k];
            b[k] += v;
            b2[k] += v * v;
            planes[k][p] = block[3 * p + k];
        }
    for (size_t k = 0; k < 3; ++k)
        std::fill(planes[k] + pixels, planes[k] + padded_, 0.0f);
    // A candidate replaces the best only when it is better by more than
    // rounding: a flat block fits many exactly, and the first must win.
    const double tie = 1e-9 * (1 + b2[0] + b2[1] + b2[2]);
    const double invPixels = 1 / double(pixels);
    double best = 0;
    TShapeChoice choice;
    double bestColours[2][3] = {};
    const size_t end = std::min(candidates_.size(), first + count);
    // d: the sum of m * block per channel, the one sum per candidate, in
    // lanes the compiler makes vectors, kGroup candidates at a time. Each
    // lane adds in the same order whatever the grouping, so the sums are the
    // same on every machine.
    double dots[kGroup][3];
    const auto sumLanes = [](const float* lanes) {
        double sum = 0;
        for (size_t l = 0; l < kLanes; ++l)
            sum += lanes[l];
        return sum;
    };
    for (size_t c = first; c < end; ++c) {
        const TCandidate& cand = candidates_[c];
        if ((c - first) % kGroup == 0) {
            const float* m[kGroup];
            for (size_t q = 0; q < kGroup; ++q)
                m[q] = maps_.data() + candidates_[c + q < end ? c + q : c].map;
            // The sums as vectors of the lanes, so that they stay in
            // registers (GCC's and Clang's vector types, the web build's too).
            typedef float TLanes __attribute__((vector_size(kLanes * sizeof(float))));
            const auto load = [](const float* at) {
                TLanes v;
                __builtin_memcpy(&v, at, sizeof v);
                return v;
            };
            // Twelve named sums, spelt out: in an array the compiler keeps
            // them in memory.
            static_assert(kGroup == 4);
            TLanes r0 = {}, g0 = {}, b0 = {}, r1 = {}, g1 = {}, b1 = {};
            TLanes r2 = {}, g2 = {}, b2s = {}, r3 = {}, g3 = {}, b3 = {};
            for (size_t p = 0; p < padded_; p += kLanes) {
                const TLanes r = load(planes[0] + p), g = load(planes[1] + p), bl = load(planes[2] + p);
                const TLanes a0 = load(m[0] + p), a1 = load(m[1] + p), a2 = load(m[2] + p),
                             a3 = load(m[3] + p);
                r0 += a0 * r, g0 += a0 * g, b0 += a0 * bl;
                r1 += a1 * r, g1 += a1 * g, b1 += a1 * bl;
                r2 += a2 * r, g2 += a2 * g, b2s += a2 * bl;
                r3 += a3 * r, g3 += a3 * g, b3 += a3 * bl;
            }
            const TLanes sums[kGroup][3] = {{r0, g0, b0}, {r1, g1, b1}, {r2, g2, b2s}, {r3, g3, b3}};
            for (size_t q = 0; q < kGroup; ++q)
                for (size_t k = 0; k < 3; ++k) {
                    float lanes[kLanes];
                    __builtin_memcpy(lanes, &sums[q][k], sizeof lanes);
                    dots[q][k] = sumLanes(lanes);
                }
        }
        const double* d = dots[(c - first) % kGroup];
        double error = 0;
        double ink[3], around[3];
        for (size_t k = 0; k < 3; ++k) {
            const double rest = b[k] - d[k];  // sum of (1 - m) * block
            double ci, gi;
            if (cellBackground_) {
                if (cand.invDet == 0) {
                    // One coverage everywhere: only the mix is seen, both
                    // colours the block's mean.
                    ci = gi = std::clamp(b[k] * invPixels, 0.0, 1.0);
                } else {
                    ci = (d[k] * cand.q - cand.x * rest) * cand.invDet;
                    gi = (cand.m2 * rest - cand.x * d[k]) * cand.invDet;
                    if (ci < 0 || ci > 1 || gi < 0 || gi > 1) {
                        // Out of the cube: the one clamped, the other solved
                        // for it, and back.
                        ci = std::clamp(ci, 0.0, 1.0);
                        gi = std::clamp((rest - cand.x * ci) * cand.invQ, 0.0, 1.0);
                        ci = std::clamp((d[k] - cand.x * gi) * cand.invM2, 0.0, 1.0);
                    }
                }
                error += b2[k] - 2 * ci * d[k] - 2 * gi * rest + ci * ci * cand.m2 + 2 * ci * gi * cand.x +
                         gi * gi * cand.q;
            } else {
                gi = surround_[k];
                // The mix less the ink: block - (1 - m) * surround.
                const double a = d[k] - gi * cand.x;
                const double dd = b2[k] - 2 * gi * rest + gi * gi * cand.q;
                ci = cand.invM2 != 0 ? std::clamp(a * cand.invM2, 0.0, 1.0)
                                     : std::clamp(b[k] * invPixels, 0.0, 1.0);
                error += dd - 2 * ci * a + ci * ci * cand.m2;
            }
            ink[k] = ci;
            around[k] = gi;
        }
        if (c == first || error < best - tie) {
            best = error;
            choice.index = uint32_t(c);
            std::copy(ink, ink + 3, bestColours[0]);
            std::copy(around, around + 3, bestColours[1]);
        }
    }
    choice.ink = TColor::FromRgb(LinearToSrgb(bestColours[0][0]), LinearToSrgb(bestColours[0][1]),
                                 LinearToSrgb(bestColours[0][2]));
    choice.background = TColor::FromRgb(LinearToSrgb(bestColours[1][0]), LinearToSrgb(bestColours[1][1]),
                                        LinearToSrgb(bestColours[1][2]));
    return choice;
}
