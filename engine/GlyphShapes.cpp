#include "engine/GlyphShapes.h"

#include <algorithm>
#include <atomic>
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
    for (float& m : map)
        m = std::clamp(m, 0.0f, 1.0f);
    return maps.emplace(key, std::move(map)).first->second;
}

std::span<const TGlyphPreset> GlyphPresets()
{
    return kPresets;
}

std::u32string GlyphSetCharacters(std::string_view typed)
{
    for (const TGlyphPreset& preset : kPresets)
        if (typed == preset.name)
            return Utf8ToUtf32(preset.characters);
    const TPhrase phrase = NormalisedPhrase(Utf8ToUtf32(typed));
    std::u32string set;
    for (const std::u32string& character : phrase.characters) {
        if (character.size() != 1) {
            std::string shown;
            for (const char32_t c : character)
                AppendUtf8(shown, c);
            throw Exception("字形を選ぶ: 「" + shown + "」は一つの字形ではありません");
        }
        if (set.find(character[0]) == std::u32string::npos)
            set += character[0];
    }
    if (set.size() > size_t(GlyphSetLimits::MaxCharacters))
        throw Exception("字形を選ぶ: 字形は " + std::to_string(GlyphSetLimits::MaxCharacters) +
                        " 文字までです (" + std::to_string(set.size()) + " 文字)");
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
    for (const char32_t ch : candidates) {
        const std::vector<float>& map = GlyphInkMap(ch, shape);
        TCandidate c{map.data(), 0, 0, 0};
        for (const float m : map) {
            c.m2 += double(m) * m;
            c.x += double(m) * (1 - double(m));
            c.q += (1 - double(m)) * (1 - double(m));
        }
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
    // The block's sums, once: of each channel and of its squares.
    double b[3] = {}, b2[3] = {};
    for (size_t p = 0; p < pixels; ++p)
        for (size_t k = 0; k < 3; ++k) {
            const double v = block[3 * p + k];
            b[k] += v;
            b2[k] += v * v;
        }
    // A candidate replaces the best only when it is better by more than
    // rounding: a flat block fits many exactly, and the first must win.
    const double tie = 1e-9 * (1 + b2[0] + b2[1] + b2[2]);
    double best = 0;
    TShapeChoice choice;
    double bestColours[2][3] = {};
    const size_t end = std::min(candidates_.size(), first + count);
    for (size_t c = first; c < end; ++c) {
        const TCandidate& cand = candidates_[c];
        // d: the sum of m * block per channel, the one sum per candidate.
        double d[3] = {};
        for (size_t p = 0; p < pixels; ++p) {
            const double m = cand.map[p];
            d[0] += m * block[3 * p];
            d[1] += m * block[3 * p + 1];
            d[2] += m * block[3 * p + 2];
        }
        double error = 0;
        double ink[3], around[3];
        for (size_t k = 0; k < 3; ++k) {
            const double rest = b[k] - d[k];  // sum of (1 - m) * block
            double ci, gi;
            if (cellBackground_) {
                const double det = cand.m2 * cand.q - cand.x * cand.x;
                if (det <= 1e-9 * double(pixels) * double(pixels)) {
                    // One coverage everywhere: only the mix is seen, both
                    // colours the block's mean.
                    ci = gi = std::clamp(b[k] / double(pixels), 0.0, 1.0);
                } else {
                    ci = (d[k] * cand.q - cand.x * rest) / det;
                    gi = (cand.m2 * rest - cand.x * d[k]) / det;
                    if (ci < 0 || ci > 1 || gi < 0 || gi > 1) {
                        // Out of the cube: the one clamped, the other solved
                        // for it, and back.
                        ci = std::clamp(ci, 0.0, 1.0);
                        gi = std::clamp((rest - cand.x * ci) / cand.q, 0.0, 1.0);
                        ci = std::clamp((d[k] - cand.x * gi) / cand.m2, 0.0, 1.0);
                    }
                }
                error += b2[k] - 2 * ci * d[k] - 2 * gi * rest + ci * ci * cand.m2 + 2 * ci * gi * cand.x +
                         gi * gi * cand.q;
            } else {
                gi = surround_[k];
                // The mix less the ink: block - (1 - m) * surround.
                const double a = d[k] - gi * cand.x;
                const double dd = b2[k] - 2 * gi * rest + gi * gi * cand.q;
                ci = cand.m2 > 1e-12 ? std::clamp(a / cand.m2, 0.0, 1.0)
                                     : std::clamp(b[k] / double(pixels), 0.0, 1.0);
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
