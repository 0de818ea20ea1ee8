// labels: core threads
// Delphi's formatting and rounding rules, independent of the process locale and of the thread.

#include "Lib.Rtl.h"

#include <gtest/gtest.h>

#include <clocale>
#include <thread>

namespace {

// One Format case: the format text, its arguments and the exact text expected.
struct FormatRow {
    const char* Fmt;
    TVarRecs Args;
    const char* Expected;
};

// %u and %x show -1 as its 32-bit two's-complement value. %f defaults to two decimals. 1.005 and
// -2.675 are stored just below their halves, yet give 1.01 and -2.68. -0.0001 at three decimals
// loses its minus. %e shows 15 digits and a three-digit exponent. "%1:s" picks an argument by
// index, and %* takes the width from an argument.
const FormatRow kFormatRows[] = {
    {"n=%d", {5}, "n=5"},
    {"%.2d:%.2d", {7, 5}, "07:05"},
    {"%.3d", {-5}, "-005"},
    {"%5d|%-5d|", {42, 42}, "   42|42   |"},
    {"%u", {-1}, "4294967295"},
    {"%x", {255}, "FF"},
    {"%.4x", {0xAB}, "00AB"},
    {"%.2X", {10}, "0A"},
    {"%x", {-1}, "FFFFFFFF"},
    {"%f", {1.5}, "1.50"},
    {"%.1f", {0.25}, "0.3"},
    {"%.2f", {1.005}, "1.01"},
    {"%.2f", {-2.675}, "-2.68"},
    {"%.0f", {2.5}, "3"},
    {"%.3f", {-0.0001}, "0.000"},
    {"%8.2f|", {3.14159}, "    3.14|"},
    {"%n", {1234567.891}, "1,234,567.89"},
    {"%e", {1.5}, "1.50000000000000E+000"},
    {"%.3e", {-0.00012345}, "-1.23E-004"},
    {"%g", {0.1}, "0.1"},
    {"%s=%s", {"a", QStringLiteral("b")}, "a=b"},
    {"%.3s", {"abcdef"}, "abc"},
    {"%1:s %0:s", {"x", "y"}, "y x"},
    {"%*d", {4, 7}, "   7"},
    {"100%%", {}, "100%"},
};

TEST(Format, BehavesLikeDelphi) {
    for (const auto& row : kFormatRows) {
        EXPECT_EQ(Format(QString::fromUtf8(row.Fmt), row.Args).toStdString(), row.Expected) << row.Fmt;
    }
}

// Each case raises EConvertError: an integer given to %f or a float to %d, a number for %s, too
// few arguments, a lone % and an unknown specifier.
TEST(Format, RejectsMismatchedArguments) {
    EXPECT_THROW(Format("%d", {1.5}), EConvertError);
    EXPECT_THROW(Format("%f", {1}), EConvertError);
    EXPECT_THROW(Format("%s", {1}), EConvertError);
    EXPECT_THROW(Format("%d %d", {1}), EConvertError);
    EXPECT_THROW(Format("%", {1}), EConvertError);
    EXPECT_THROW(Format("%q", {1}), EConvertError);
}

// Halves go to the even neighbour here, so Round(2.5) is 2 while Format "%.0f" of 2.5 gives 3.
// 1e300 is outside the 64-bit range and raises.
TEST(Round, HalvesGoToTheEvenNeighbour) {
    const std::pair<double, std::int64_t> rows[] = {
        {0.5, 0}, {1.5, 2}, {2.5, 2}, {-0.5, 0}, {-1.5, -2}, {-2.5, -2}, {2.4999, 2}, {2.5001, 3}, {-7.6, -8}, {0, 0},
    };
    for (const auto& [value, expected] : rows) {
        EXPECT_EQ(Round(value), expected) << value;
    }
    // Trunc drops the fraction toward zero, where Round(-7.6) gives -8.
    EXPECT_EQ(Trunc(-7.9), -7);
    EXPECT_THROW(Round(1e300), EConvertError);
}

// Fifteen significant digits hide the binary error, so 0.1 + 0.2 gives "0.3". 0.000015 switches to
// exponent form while 0.0001 stays fixed.
TEST(FloatToStr, ShortestTextWithDot) {
    const std::pair<double, const char*> rows[] = {
        {0, "0"}, {1.5, "1.5"}, {-0.25, "-0.25"}, {100, "100"}, {0.1 + 0.2, "0.3"}, {1.0 / 3, "0.333333333333333"},
        {0.000015, "1.5E-5"}, {0.0001, "0.0001"}, {1e20, "1E20"}, {123456789012345.0, "123456789012345"},
    };
    for (const auto& [value, expected] : rows) {
        EXPECT_EQ(FloatToStr(value).toStdString(), expected) << value;
    }
    EXPECT_EQ(FloatToStrFixed(12.345, 1), QStringLiteral("12.3"));
}

TEST(StrToFloat, DotOnlyAndStrict) {
    double v = 0;
    // Surrounding spaces and a sign are accepted. A comma, a bare exponent, inf and nan are
    // refused.
    EXPECT_TRUE(TryStrToFloat(" 12.5 ", v));
    EXPECT_DOUBLE_EQ(v, 12.5);
    EXPECT_TRUE(TryStrToFloat("-1e-3", v));
    EXPECT_DOUBLE_EQ(v, -0.001);
    EXPECT_TRUE(TryStrToFloat("+3", v));
    EXPECT_DOUBLE_EQ(v, 3);
    for (const char* bad : {"", "12,5", "1.2.3", "abc", "+-1", "1e", "inf", "nan"}) {
        EXPECT_FALSE(TryStrToFloat(bad, v)) << bad;
    }
    std::int64_t i = 0;
    // A leading $ reads the rest as hexadecimal: $1F is 31.
    EXPECT_TRUE(TryStrToInt("$1F", i));
    EXPECT_EQ(i, 31);
    EXPECT_FALSE(TryStrToInt("1.0", i));
    EXPECT_EQ(IntToHex(0x2A, 4), QStringLiteral("002A"));
}

// The process locale (which Qt sets from the environment) must not change a single character,
// whichever thread formats.
TEST(Format, SameUnderAnyLocaleAndThread) {
    const QString before = Format("%.2f %g %e", {1234.5, 0.5, 2.0}) + FloatToStr(-3.75);
    double parsed = 0;
    for (const char* name : {"pl_PL.UTF-8", "de_DE.UTF-8", "C.UTF-8"}) {
        // Polish and German locales use a decimal comma, but every result must keep the dot.
        std::setlocale(LC_ALL, name);
        EXPECT_EQ(Format("%.2f %g %e", {1234.5, 0.5, 2.0}) + FloatToStr(-3.75), before);
        EXPECT_TRUE(TryStrToFloat("0.5", parsed));
    }
    // Puts the C locale back so the tests that follow do not run under German.
    std::setlocale(LC_ALL, "C");
    QString results[2];
    // Both threads format at once. Their last value, n = 1999, is 1999 / 7 = 285.5714285714…,
    // which gives 285.571 with three decimals and 285.571428571429 with 15 significant digits.
    std::thread a([&] {
        for (int n = 0; n < 2000; ++n) results[0] = Format("%.3f", {n / 7.0});
    });
    std::thread b([&] {
        for (int n = 0; n < 2000; ++n) results[1] = FloatToStr(n / 7.0);
    });
    a.join();
    b.join();
    EXPECT_EQ(results[0], QStringLiteral("285.571"));
    EXPECT_EQ(results[1], QStringLiteral("285.571428571429"));
}

}  // namespace
