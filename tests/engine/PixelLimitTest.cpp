// The pixel limit: its value from the process's setting, the environment
// variable or the default, its bad values, and its message.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "engine/PixelLimit.h"

namespace {

// KORINA_MAX_PIXELS for one test, put back as it was afterwards.
class TVariable {
public:
    // A null value removes the variable, while an empty string sets it to nothing; the tests need
    // both states.
    explicit TVariable(const char* value)
    {
        // Copied at once, because the setenv or unsetenv below may make getenv's pointer invalid.
        if (const char* old = std::getenv(PixelLimit::kVariable))
            old_ = old;
        if (value)
            setenv(PixelLimit::kVariable, value, 1);
        else
            unsetenv(PixelLimit::kVariable);
    }
    ~TVariable()
    {
        if (old_)
            setenv(PixelLimit::kVariable, old_->c_str(), 1);
        else
            unsetenv(PixelLimit::kVariable);
    }

private:
    // Empty when the variable was not set at all, which the destructor must tell from one set to
    // an empty text.
    std::optional<std::string> old_;
};

TEST(PixelLimit, ReadsWholeNumbersOfPixelsOnly)
{
    // Digits only, and at most 18 of them: 19 are refused although 10^18 would still fit in 64
    // bits.
    const struct {
        const char* text;
        std::optional<uint64_t> value;
    } cases[] = {
        {"0", 0},
        {"134217728", 134217728},
        {"000123", 123},
        {"999999999999999999", 999999999999999999u},
        {"", std::nullopt},
        {"-1", std::nullopt},
        {"+5", std::nullopt},
        {" 5", std::nullopt},
        {"5 ", std::nullopt},
        {"1e6", std::nullopt},
        {"134,217,728", std::nullopt},
        {"100M", std::nullopt},
        {"0x100", std::nullopt},
        {"1000000000000000000", std::nullopt},  // 19 digits
        {"abc", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PixelLimit::Parse(c.text), c.value) << "'" << c.text << "'";
}

TEST(PixelLimit, TheSettingThenTheVariableThenTheDefault)
{
    {
        // The variable may be set where the tests run, so it is removed before the default is
        // looked at.
        const TVariable unset(nullptr);
        EXPECT_EQ(PixelLimit::Current(), PixelLimit::kDefault);
        EXPECT_EQ(PixelLimit::kDefault, 134217728u);
    }
    {
        const TVariable empty("");
        // An empty variable counts as unset here, although Parse refuses an empty text.
        EXPECT_EQ(PixelLimit::Current(), PixelLimit::kDefault);
    }
    {
        const TVariable set("1000");
        EXPECT_EQ(PixelLimit::Current(), 1000u);
        // Zero is a setting like others and wins over the variable's 1000; only nullopt hands the
        // choice back to the variable.
        PixelLimit::Set(0);
        EXPECT_EQ(PixelLimit::Current(), 0u);
        PixelLimit::Set(std::nullopt);
        EXPECT_EQ(PixelLimit::Current(), 1000u);
    }
    {
        // A bad value is refused at every use, with what it holds; a set
        // limit does not read it.
        const TVariable bad("lots");
        try {
            // A single pixel already raises the error, so the variable is read before sizes are
            // compared.
            EnsurePixelsWithinLimit(1, 1);
            ADD_FAILURE() << "no error";
        } catch (const EBadPixelLimit& e) {
            EXPECT_EQ(e.Message(),
                      "環境変数 KORINA_MAX_PIXELS の値 \"lots\" は画素数ではありません (0 以上の整数, 0 "
                      "は上限なし)");
        }
        PixelLimit::Set(50);
        // The bad variable is still in place, and 5 x 10 is exactly the limit of 50.
        EXPECT_NO_THROW(EnsurePixelsWithinLimit(5, 10));
        PixelLimit::Set(std::nullopt);
    }
}

TEST(PixelLimit, RefusesOnlyWhatIsAboveIt)
{
    const TVariable unset(nullptr);
    try {
        EnsurePixelsWithinLimit(20000, 20000);
        ADD_FAILURE() << "no error";
    } catch (const EPictureTooLarge& e) {
        EXPECT_EQ(e.Message(), "画像が大きすぎます (20000 × 20000 ピクセル, 上限 134,217,728 ピクセル)");
    }
    EXPECT_NO_THROW(EnsurePixelsWithinLimit(1u << 14, 1u << 13));  // exactly 2^27
    // One column more gives 16385 x 8192 = 134,225,920 pixels, above the 134,217,728 allowed.
    EXPECT_THROW(EnsurePixelsWithinLimit((1u << 14) + 1, 1u << 13), EPictureTooLarge);
    EXPECT_THROW(EnsurePixelsWithinLimit(1, (uint64_t(1) << 27) + 1), EPictureTooLarge);
    // Sides whose product passes 64 bits.
    EXPECT_THROW(EnsurePixelsWithinLimit(uint64_t(1) << 32, uint64_t(1) << 32), EPictureTooLarge);
    PixelLimit::Set(0);
    EXPECT_NO_THROW(EnsurePixelsWithinLimit(uint64_t(1) << 32, uint64_t(1) << 32));
    PixelLimit::Set(1);
    EXPECT_NO_THROW(EnsurePixelsWithinLimit(1, 1));
    try {
        EnsurePixelsWithinLimit(1, 2);
        ADD_FAILURE() << "no error";
    } catch (const EPictureTooLarge& e) {
        EXPECT_EQ(e.Message(), "画像が大きすぎます (1 × 2 ピクセル, 上限 1 ピクセル)");
    }
    // The setting belongs to the process and would otherwise hold for the tests that run next.
    PixelLimit::Set(std::nullopt);
}

}  // namespace
