// labels: core threads
// Delphi's formatting and rounding rules, independent of the process locale and of the thread.

#include "Lib.Rtl.h"

#include <gtest/gtest.h>

#include <atomic>
#include <clocale>
#include <thread>
#include <tuple>

namespace {

// One row holds a format string, its arguments and the exact text Format must return. Args is
// built from a braced list, so ints, doubles, C strings and QStrings can be mixed in one row.
struct FormatRow {
    const char* Fmt;
    TVarRecs Args;
    const char* Expected;
};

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

// The format string is streamed into the failure message, so a failing row names itself. The
// comparison is on std::string, so the expected text is checked byte for byte.
TEST(Format, BehavesLikeDelphi) {
    for (const auto& row : kFormatRows) {
        EXPECT_EQ(Format(QString::fromUtf8(row.Fmt), row.Args).toStdString(), row.Expected) << row.Fmt;
    }
}

// Each call must throw EConvertError. The cases are a double for %d, an int for %f or %s, fewer
// arguments than specifiers, a lone "%" at the end, and an unknown conversion letter.
TEST(Format, RejectsMismatchedArguments) {
    EXPECT_THROW(Format("%d", {1.5}), EConvertError);
    EXPECT_THROW(Format("%f", {1}), EConvertError);
    EXPECT_THROW(Format("%s", {1}), EConvertError);
    EXPECT_THROW(Format("%d %d", {1}), EConvertError);
    EXPECT_THROW(Format("%", {1}), EConvertError);
    EXPECT_THROW(Format("%q", {1}), EConvertError);
}

// Round sends exact halves to the even neighbour for both signs (2.5 -> 2, -1.5 -> -2) and
// everything else to the nearest integer (2.5001 -> 3, -7.6 -> -8). Trunc cuts toward zero, so
// -7.9 gives -7.
TEST(Round, HalvesGoToTheEvenNeighbour) {
    const std::pair<double, std::int64_t> rows[] = {
        {0.5, 0},   {1.5, 2},    {2.5, 2},    {-0.5, 0},  {-1.5, -2},
        {-2.5, -2}, {2.4999, 2}, {2.5001, 3}, {-7.6, -8}, {0, 0},
    };
    for (const auto& [value, expected] : rows) {
        EXPECT_EQ(Round(value), expected) << value;
    }
    EXPECT_EQ(Trunc(-7.9), -7);
    // 1e300 is far outside std::int64_t, so Round must raise EConvertError rather than return a
    // wrapped value.
    EXPECT_THROW(Round(1e300), EConvertError);
}

// FloatToStr keeps at most 15 significant digits, so 0.1 + 0.2 reads "0.3" and 1/3 stops after 15
// threes. 0.000015 and 1e20 switch to an exponent with no "+" and no leading zeros. 0.0001 and a
// 15-digit integer stay plain.
TEST(FloatToStr, ShortestTextWithDot) {
    const std::pair<double, const char*> rows[] = {
        {0, "0"},
        {1.5, "1.5"},
        {-0.25, "-0.25"},
        {100, "100"},
        {0.1 + 0.2, "0.3"},
        {1.0 / 3, "0.333333333333333"},
        {0.000015, "1.5E-5"},
        {0.0001, "0.0001"},
        {1e20, "1E20"},
        {123456789012345.0, "123456789012345"},
    };
    for (const auto& [value, expected] : rows) {
        EXPECT_EQ(FloatToStr(value).toStdString(), expected) << value;
    }
    // FloatToStrFixed writes a set number of decimals, so 12.345 with 1 becomes "12.3".
    EXPECT_EQ(FloatToStrFixed(12.345, 1), QStringLiteral("12.3"));
}

// Without settings, parsing accepts surrounding spaces, a sign and an exponent. It rejects a
// comma, a second dot, a double sign, a bare "e", inf and nan. On failure only the return value is
// checked, never v.
TEST(StrToFloat, DotOnlyAndStrict) {
    double v = 0;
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
    // A leading "$" marks hexadecimal, so "$1F" is 1*16 + 15 = 31. A decimal point makes the
    // integer parse fail.
    EXPECT_TRUE(TryStrToInt("$1F", i));
    EXPECT_EQ(i, 31);
    EXPECT_FALSE(TryStrToInt("1.0", i));
    // IntToHex pads with zeros up to the requested width and writes uppercase digits.
    EXPECT_EQ(IntToHex(0x2A, 4), QStringLiteral("002A"));
}

// The process locale (which Qt sets from the environment) must not change a single character,
// whichever thread formats.
TEST(Format, SameUnderAnyLocaleAndThread) {
    // The reference text is taken first, under the locale the process starts with. Each locale in
    // the loop must reproduce it exactly and still parse "0.5" with a dot.
    const QString before = Format("%.2f %g %e", {1234.5, 0.5, 2.0}) + FloatToStr(-3.75);
    double parsed = 0;
    for (const char* name : {"pl_PL.UTF-8", "de_DE.UTF-8", "C.UTF-8"}) {
        // ASSERT ends the test when a locale cannot be set, so no later comparison runs under an
        // unchanged locale.
        ASSERT_NE(std::setlocale(LC_ALL, name), nullptr) << name << " (scripts/setup.sh installs it)";
        EXPECT_EQ(Format("%.2f %g %e", {1234.5, 0.5, 2.0}) + FloatToStr(-3.75), before);
        EXPECT_TRUE(TryStrToFloat("0.5", parsed));
    }
    // Returning to the C locale keeps the last locale of the loop from affecting later tests in
    // the process.
    std::setlocale(LC_ALL, "C");
    QString results[2];
    // The two threads write separate array slots, so they share no result while formatting at the
    // same time. Only each thread's last value, for n = 1999, is checked.
    std::thread a([&] {
        for (int n = 0; n < 2000; ++n)
            results[0] = Format("%.3f", {n / 7.0});
    });
    std::thread b([&] {
        for (int n = 0; n < 2000; ++n)
            results[1] = FloatToStr(n / 7.0);
    });
    a.join();
    b.join();
    // 1999 / 7 = 285.5714285714285..., so "%.3f" keeps 285.571. FloatToStr keeps 15 significant
    // digits and rounds the final 8 up to 9 because the next digit is 5.
    EXPECT_EQ(results[0], QStringLiteral("285.571"));
    EXPECT_EQ(results[1], QStringLiteral("285.571428571429"));
}

// These are the invariant settings with the decimal and thousands separators swapped. The
// comma-decimal rows and the thread-safety test use them.
TFormatSettings GermanSettings() {
    TFormatSettings s = TFormatSettings::Invariant();
    s.DecimalSeparator = QLatin1Char(',');
    s.ThousandSeparator = QLatin1Char('.');
    return s;
}

// FloatToStrF takes Precision as significant digits. Digits means decimals for ffFixed and
// ffNumber, and exponent digits for ffExponent.
TEST(FloatToStrF, FixedNumberGeneralExponent) {
    const TFormatSettings en = TFormatSettings::Invariant();
    const TFormatSettings de = GermanSettings();
    struct Row {
        double Value;
        TFloatFormat Format;
        int Precision;
        int Digits;
        const TFormatSettings* Settings;
        const char* Expected;
    };
    // 1234.5678 at precision 4 becomes 1235, then two decimals give "1235.00". 123456789 needs
    // nine integer digits, more than precision 8, so ffFixed falls back to an exponent with three
    // exponent digits. ffExponent with Digits 2 writes "E+00". -0.005 rounds away from zero to
    // "-0.01", while -0.0001 loses its sign at "0.00". ffNumber groups with the given settings'
    // thousands separator.
    const Row rows[] = {
        {3.14159, ffFixed, 8, 2, &en, "3.14"},
        {1234.5678, ffFixed, 4, 2, &en, "1235.00"},  // precision limits the digits first
        {123456789.0, ffFixed, 8, 2, &en, "1.2345679E+008"},
        {-0.005, ffFixed, 8, 2, &en, "-0.01"},
        {-0.0001, ffFixed, 8, 2, &en, "0.00"},
        {2.5, ffFixed, 8, 0, &en, "3"},
        {2.5, ffFixed, 8, 1, &de, "2,5"},
        {1234567.891, ffNumber, 15, 2, &en, "1,234,567.89"},
        {1234567.891, ffNumber, 15, 2, &de, "1.234.567,89"},
        {0.1, ffGeneral, 15, 0, &de, "0,1"},
        {1.5, ffExponent, 4, 2, &en, "1.500E+00"},
    };
    for (const Row& row : rows) {
        // Each row points to its settings, so a row can use either the invariant or the
        // comma-decimal set without copying it.
        EXPECT_EQ(FloatToStrF(row.Value, row.Format, row.Precision, row.Digits, *row.Settings).toStdString(),
                  row.Expected)
            << row.Value;
    }
}

// In patterns, "0" forces a digit and "#" prints one only when significant. A "," in the integer
// part turns on grouping. ";" separates the positive, negative and zero sections, and quoted text
// is copied as it stands.
TEST(FormatFloat, Patterns) {
    const TFormatSettings en = TFormatSettings::Invariant();
    // 12.04 under "#,##0.#" rounds to 12.0, and both the trailing zero and the dot vanish.
    // -0.00001 under "0.####" rounds to zero and prints "0" with no sign. A negative section
    // prints the absolute value, so -5 gives "(5.00)". "#" alone turns 0 into an empty string, and
    // an empty pattern falls back to general formatting.
    const std::tuple<const char*, double, const char*> rows[] = {
        {"0.00", 3.14159, "3.14"},
        {"#,##0.##", 1234567.891, "1,234,567.89"},
        {"#,##0.##", 0.5, "0.5"},
        {"#,##0.#", 12.04, "12"},
        {"#,##0", 999, "999"},
        {"#,##0", -1000, "-1,000"},
        {"0.####", 2, "2"},
        {"0.####", -1.23456, "-1.2346"},
        {"0.####", -0.00001, "0"},
        {"0.###", 1.0005, "1.001"},
        {"00", 5, "05"},
        {"#", 0, ""},
        {"0.00;(0.00)", -5, "(5.00)"},
        {"0.00;(0.00);'zero'", 0, "zero"},
        {"0.00E+00", 1234, "1.23E+03"},
        {"0.0E-0", 0.00012, "1.2E-4"},
        {"\"$\"0.00", 5, "$5.00"},
        {"", 0.25, "0.25"},
    };
    for (const auto& [pattern, value, expected] : rows) {
        EXPECT_EQ(FormatFloat(QString::fromLatin1(pattern), value, en).toStdString(), expected) << pattern;
    }
    // The pattern always uses "," and "." as placeholders. The settings decide which characters
    // are written, here "." for groups and "," for decimals.
    EXPECT_EQ(FormatFloat("#,##0.000", 1234.5, GermanSettings()), QStringLiteral("1.234,500"));
}

// Dates are day serials with day 0 at 1899-12-30, so 1900-01-01 is 2 and 1899-12-29 is -1. Each
// row is encoded, then decoded back to its parts.
TEST(DateTime, EncodeDecodeRoundTrip) {
    const std::tuple<int, int, int, double> dates[] = {
        {1899, 12, 30, 0}, {1900, 1, 1, 2}, {2014, 3, 9, 41707}, {1899, 12, 29, -1}, {9999, 12, 31, 2958465},
    };
    for (const auto& [y, m, d, serial] : dates) {
        EXPECT_DOUBLE_EQ(EncodeDate(y, m, d), serial);
        std::uint16_t yy = 0, mm = 0, dd = 0;
        DecodeDate(serial, yy, mm, dd);
        EXPECT_EQ(yy, y);
        EXPECT_EQ(mm, m);
        EXPECT_EQ(dd, d);
    }
    // The time of day is stored as a fraction of a day. Decoding must return 23:59:59.999 without
    // rounding into the next second.
    const TDateTime t = EncodeDateTime(2014, 3, 9, 23, 59, 59, 999);
    std::uint16_t h = 0, n = 0, sec = 0, ms = 0;
    DecodeTime(t, h, n, sec, ms);
    EXPECT_EQ((std::vector<int>{h, n, sec, ms}), (std::vector<int>{23, 59, 59, 999}));
    // DayOfWeek counts Sunday as 1.
    EXPECT_EQ(DayOfWeek(t), 1);  // a Sunday
    TDateTime out = 0;
    // 2014 is not a leap year, so 29 February is refused. Hour 24 is out of range. Year 0 makes
    // EncodeDate throw instead of returning.
    EXPECT_FALSE(TryEncodeDate(2014, 2, 29, out));
    EXPECT_FALSE(TryEncodeTime(24, 0, 0, 0, out));
    EXPECT_THROW(EncodeDate(0, 1, 1), EConvertError);
}

// These settings fix the date and time formats and have no thousands separator, so the date and
// time rows don't rely on the invariant defaults for those fields.
TFormatSettings FixedSettings() {
    TFormatSettings s = TFormatSettings::Invariant();
    s.ThousandSeparator = QChar();
    s.DateSeparator = QLatin1Char('-');
    s.ShortDateFormat = QStringLiteral("yyyy-mm-dd");
    s.ShortTimeFormat = QStringLiteral("hh:mm");
    s.LongTimeFormat = QStringLiteral("hh:mm:ss.zzz");
    return s;
}

// "/" prints the settings' DateSeparator, so "d/m/yy" gives "9-3-14". "mm" after an hour token
// means minutes, and so does "nn". "am/pm" and "A/P" switch to a 12-hour clock and keep the
// marker's case. "c" is the short date plus the long time, "ddddd" the short date and "t" the
// short time.
TEST(DateTime, FormatDateTime) {
    const TFormatSettings s = FixedSettings();
    const TDateTime t = EncodeDateTime(2014, 3, 9, 14, 5, 59, 7);
    const std::pair<const char*, const char*> rows[] = {
        {"yyyy-mm-dd hh:mm:ss.zzz", "2014-03-09 14:05:59.007"},
        {"hh:mm", "14:05"},
        {"d/m/yy", "9-3-14"},
        {"dddd, mmmm d", "Sunday, March 9"},
        {"ddd mmm", "Sun Mar"},
        {"h:nn am/pm", "2:05 pm"},
        {"h:nn A/P", "2:05 P"},
        {"'at' hh", "at 14"},
        {"c", "2014-03-09 14:05:59.007"},
        {"ddddd t", "2014-03-09 14:05"},
    };
    for (const auto& [format, expected] : rows) {
        EXPECT_EQ(FormatDateTime(QString::fromLatin1(format), t, s).toStdString(), expected) << format;
    }
    // At exactly midnight, "c" prints only the date.
    EXPECT_EQ(FormatDateTime("c", EncodeDate(2014, 3, 9), s), QStringLiteral("2014-03-09"));
}

TEST(DateTime, TryStrToDateTime) {
    TFormatSettings ymd = FixedSettings();
    TFormatSettings dmy = ymd;
    // This copy differs only in a day-first, two-digit-year short date, so the rows can show that
    // parsing follows ShortDateFormat.
    dmy.ShortDateFormat = QStringLiteral("dd-mm-yy");
    struct Row {
        const char* Text;
        const TFormatSettings* Settings;
        bool Ok;
        TDateTime Expected;
    };
    // Parsing accepts surrounding spaces, unpadded month and day, optional milliseconds, a time
    // alone, and PM (3:05 PM -> 15:05). "09-03-14" read as dd-mm-yy is 2014-03-09. It refuses
    // month 13, hour 25, trailing words, 13 with PM, and empty text.
    const Row rows[] = {
        {"2014-03-09 14:05:59", &ymd, true, EncodeDateTime(2014, 3, 9, 14, 5, 59, 0)},
        {"2014-03-09 14:05:59.250", &ymd, true, EncodeDateTime(2014, 3, 9, 14, 5, 59, 250)},
        {" 2014-3-9 ", &ymd, true, EncodeDate(2014, 3, 9)},
        {"14:05", &ymd, true, EncodeTime(14, 5, 0, 0)},
        {"3:05 PM", &ymd, true, EncodeTime(15, 5, 0, 0)},
        {"09-03-14", &dmy, true, EncodeDate(2014, 3, 9)},
        {"2014-13-09", &ymd, false, 0},
        {"2014-03-09 25:00", &ymd, false, 0},
        {"2014-03-09 14:05 xyz", &ymd, false, 0},
        {"13:00 PM", &ymd, false, 0},
        {"", &ymd, false, 0},
    };
    for (const Row& row : rows) {
        // No expected value is negative, so a parse that reports success without writing the value
        // fails the comparison.
        TDateTime value = -1;
        EXPECT_EQ(TryStrToDateTime(QString::fromLatin1(row.Text), value, *row.Settings), row.Ok) << row.Text;
        if (row.Ok) {
            // Values are fractions of a day. A tolerance of 1e-9 day, under a tenth of a
            // millisecond, allows for floating error in the time part.
            EXPECT_NEAR(value, row.Expected, 1e-9) << row.Text;
        }
    }
}

// With explicit settings, only their decimal separator is accepted. The comma-decimal set rejects
// "1.5" and a grouped "1.234,5", and the invariant set rejects "1,5".
TEST(StrToFloat, WithSettingsTakesOnlyTheirSeparator) {
    double v = 0;
    EXPECT_TRUE(TryStrToFloat("1,5", v, GermanSettings()));
    EXPECT_DOUBLE_EQ(v, 1.5);
    EXPECT_FALSE(TryStrToFloat("1.5", v, GermanSettings()));
    EXPECT_FALSE(TryStrToFloat("1.234,5", v, GermanSettings()));
    EXPECT_TRUE(TryStrToFloat("-2.5e1", v, TFormatSettings::Invariant()));
    EXPECT_DOUBLE_EQ(v, -25);
    EXPECT_FALSE(TryStrToFloat("1,5", v, TFormatSettings::Invariant()));
}

// The process-wide settings start as the invariant ones whatever the machine's locale, and
// readers on other threads see either the old or the new settings whole.
TEST(FormatSettings, ProcessWideSettingsAreInvariantAndThreadSafe) {
    // The starting decimal separator must be the invariant dot. A copy of the settings is saved so
    // it can be restored at the end.
    EXPECT_EQ(ProcessFormatSettings().DecimalSeparator, QLatin1Char('.'));
    const TFormatSettings original = ProcessFormatSettings();
    std::atomic<bool> stop{false};
    std::atomic<int> torn{0};
    // A read counts as torn when exactly one of the two separators has its comma-decimal value. A
    // whole old or new set has both or neither.
    std::thread reader([&] {
        while (!stop) {
            const TFormatSettings s = ProcessFormatSettings();
            const bool german = s.DecimalSeparator == QLatin1Char(',');
            if (german != (s.ThousandSeparator == QLatin1Char('.'))) {
                ++torn;
            }
        }
    });
    for (int i = 0; i < 500; ++i) {
        // 500 writes alternate between the two sets, and the last one, i = 499, leaves the
        // comma-decimal set in place. The original is therefore set again after the reader stops.
        SetProcessFormatSettings(i % 2 ? GermanSettings() : original);
    }
    stop = true;
    reader.join();
    SetProcessFormatSettings(original);
    EXPECT_EQ(torn, 0);
}

}  // namespace
