// labels: core threads
// TCommon's parsing and formatting: never raising on user text, the same under any locale and on
// any thread, the controller's packed date and time, and a block of cells pasted from the clipboard.

#include "Lib.Common.h"
#include "Lib.GridPaste.h"

#include <gtest/gtest.h>
#include <QLocale>

#include <clocale>
#include <memory>
#include <thread>
#include <tuple>
#include <vector>

namespace {

class CommonFormat : public ::testing::Test {
protected:
    // A fresh TCommon per test, so no state held in one test's object reaches the next.
    void SetUp() override { common = std::make_unique<TCommon>(); }
    // The process-wide settings go back to invariant, since several tests switch to a comma
    // language and later tests expect ".".
    void TearDown() override { SetProcessFormatSettings(TFormatSettings::Invariant()); }
    std::unique_ptr<TCommon> common;
};

// Comma as decimal separator and U+00A0 no-break space as thousands separator, so a parser that
// took thousands separators or assumed "." shows up in the results.
TFormatSettings LanguageWithComma() {
    TFormatSettings s = TFormatSettings::Invariant();
    s.DecimalSeparator = QLatin1Char(',');
    s.ThousandSeparator = QChar(0xA0);
    return s;
}

TEST_F(CommonFormat, IntegersFromText) {
    // Leading spaces and a plus sign are accepted, trailing spaces are not; "$" and "0x" mark
    // hexadecimal; "$FFFFFFFF" wraps to -1 in 32 bits while decimal 2147483648 is refused as
    // overflow; empty text counts as 0.
    const std::tuple<const char*, bool, int> rows[] = {
        {"", true, 0},
        {"12a", false, 0},
        {"$1F", true, 31},
        {"-5", true, -5},
        {" 7", true, 7},
        {"7 ", false, 0},
        {"0x10", true, 16},
        {"$FFFFFFFF", true, -1},
        {"2147483647", true, 2147483647},
        {"2147483648", false, 0},
        {"1.0", false, 0},
        {"+3", true, 3},
    };
    for (const auto& [text, ok, value] : rows) {
        // Starts at 99 to show that a failed parse writes 0 rather than leaving the variable
        // alone.
        std::int32_t result = 99;
        EXPECT_EQ(TCommon::TryStringToInt(QString::fromLatin1(text), result), ok) << text;
        EXPECT_EQ(result, value) << text;
        // StringToInt never raises: it gives the same value, 0 on failure.
        EXPECT_EQ(TCommon::StringToInt(QString::fromLatin1(text)), value) << text;
    }
}

// Typed text converts with "," or "." whatever the interface language; a thousands separator is
// never taken.
TEST_F(CommonFormat, FloatsFromTypedText) {
    // Comma and dot both act as decimal point and surrounding spaces are trimmed; "1.234,5" and
    // "1,2,3" fail because a second separator is never read as grouping; empty text counts as 0.
    const std::tuple<const char*, bool, double> rows[] = {
        {"1,5", true, 1.5}, {"1.5", true, 1.5},    {"1.234,5", false, 0},  {"", true, 0},
        {"abc", false, 0},  {"-2e3", true, -2000}, {" 0,25 ", true, 0.25}, {"1,2,3", false, 0},
    };
    // Every row is checked under both languages and must give the same answer.
    for (const TFormatSettings& language : {TFormatSettings::Invariant(), LanguageWithComma()}) {
        SetProcessFormatSettings(language);
        for (const auto& [text, ok, value] : rows) {
            // Starts at 99 so that a failure is seen resetting it to 0.
            double result = 99;
            EXPECT_EQ(TCommon::TryStringToFloatWithCommonSeparators(QString::fromLatin1(text), result), ok)
                << text;
            EXPECT_DOUBLE_EQ(result, value) << text;
        }
    }
}

TEST_F(CommonFormat, FloatsFollowTheLanguageOrTheFixedSeparator) {
    double value = 0;
    // Under invariant settings only "." is the decimal point.
    EXPECT_TRUE(TCommon::TryStringToFloat(QStringLiteral("2.5"), value));
    EXPECT_FALSE(TCommon::TryStringToFloat(QStringLiteral("2,5"), value));
    // The failed parse set value to 0.
    EXPECT_EQ(value, 0);
    SetProcessFormatSettings(LanguageWithComma());
    EXPECT_TRUE(TCommon::TryStringToFloat(QStringLiteral("2,5"), value));
    EXPECT_DOUBLE_EQ(value, 2.5);
    // StringToFloat follows the comma language and yields 0 for dotted text, while StringAsDouble
    // still reads the dot; neither changes the process settings checked next.
    EXPECT_DOUBLE_EQ(TCommon::StringToFloat(QStringLiteral("2.5")), 0);
    EXPECT_DOUBLE_EQ(TCommon::StringAsDouble(QStringLiteral("2.5")), 2.5);
    EXPECT_EQ(ProcessFormatSettings().DecimalSeparator, QLatin1Char(','));
    // The Ex form uses only the separator it is given, here ";".
    EXPECT_TRUE(TCommon::TryStringToFloatEx(QStringLiteral("7;5"), QLatin1Char(';'), value));
    EXPECT_DOUBLE_EQ(value, 7.5);
    // Matching is case-sensitive: only "On" is true.
    EXPECT_TRUE(TCommon::StringAsBool(QStringLiteral("On")));
    EXPECT_FALSE(TCommon::StringAsBool(QStringLiteral("on")));
    EXPECT_EQ(TCommon::BoolAsString(false), QStringLiteral("Off"));
}

TEST_F(CommonFormat, NumbersToText) {
    // Ordinary values get two decimals.
    EXPECT_EQ(common->DoubleAsString(3.14159), QStringLiteral("3.14"));
    // -1234567.125 is cut to eight significant digits, -1234567.1, then padded to two decimals.
    EXPECT_EQ(common->DoubleAsString(-1234567.125), QStringLiteral("-1234567.10"));  // 8 significant digits
    // Nine integer digits exceed eight significant digits, so the scientific form with a
    // three-digit exponent is used.
    EXPECT_EQ(common->DoubleAsString(123456789), QStringLiteral("1.2345679E+008"));
    // 2/3 is rounded to 4 significant digits, 0.6667, then written with 6 decimals.
    EXPECT_EQ(common->DoubleAsStringPrecision(2.0 / 3, 4, 6), QStringLiteral("0.666700"));
    // With 0 decimals 12.5 rounds up to 13.
    EXPECT_EQ(common->DoubleAsStringPrecision(12.5, 15, 0), QStringLiteral("13"));
}

// Results do not depend on the C locale, Qt's default locale or the thread.
TEST_F(CommonFormat, SameUnderPolishOrGermanLocaleAndFromTwoThreads) {
    // run(n) mixes a comma parse, two formattings and an integer parse: for 1234 it parses
    // "1234,25", formats 1234/8 = 154.25 and reads back -1234.
    auto run = [this](int n) {
        double parsed = 0;
        TCommon::TryStringToFloatWithCommonSeparators(QString::number(n) + QStringLiteral(",25"), parsed);
        return common->DoubleAsString(parsed) + QLatin1Char('|') + common->DoubleAsString(n / 8.0) +
               QLatin1Char('|') + QString::number(TCommon::StringToInt(QString::number(-n)));
    };
    const QString expected = run(1234);
    EXPECT_EQ(expected, QStringLiteral("1234.25|154.25|-1234"));
    for (const char* name : {"pl_PL.UTF-8", "de_DE.UTF-8"}) {
        // Both the C library locale and Qt's default locale switch to languages that write a
        // decimal comma; results must still equal the run under C.
        ASSERT_NE(std::setlocale(LC_ALL, name), nullptr) << name << " (scripts/setup.sh installs it)";
        QLocale::setDefault(QLocale(QString::fromLatin1(name).left(5)));
        EXPECT_EQ(run(1234), expected) << name;
    }
    // Restores both locales so later tests in the process run under C.
    std::setlocale(LC_ALL, "C");
    QLocale::setDefault(QLocale::c());

    // Counted in an atomic because both threads add to it.
    std::atomic<int> mismatches{0};
    auto worker = [&] {
        for (int n = 0; n < 2000; ++n) {
            const QString text = run(n);
            // The reference is built without TCommon: n parsed with ",25" must print as "n.25",
            // and FloatToStrFixed gives the two-decimal form of n/8.
            const QString again = QString::number(n) + QStringLiteral(".25|") + FloatToStrFixed(n / 8.0, 2) +
                                  QLatin1Char('|') + QString::number(-n);
            if (text != again) {
                ++mismatches;
            }
        }
    };
    // Two threads run the same 2000 conversions at once, so any shared formatting state would show
    // as a mismatch.
    std::thread a(worker);
    std::thread b(worker);
    a.join();
    b.join();
    EXPECT_EQ(mismatches, 0);
}

TEST_F(CommonFormat, DeviceTimePacking) {
    struct Row {
        int Year, Month, Day, Hour, Min;
        std::uint32_t Packed;
        const char* Text;
    };
    // Layout from the field widths: minute in bits 0-5, hour 6-10, day 11-15, month 16-19, year
    // 20-31; for 2014-03-09 14:05, 2014<<20 + 3<<16 + 9<<11 + 14<<6 + 5 = 2112048005.
    const Row rows[] = {
        {2014, 3, 9, 14, 5, 2112048005u, "2014-03-09 14:05"},
        {4095, 12, 31, 23, 59, 0xFFFCFDFBu, "4095-12-31 23:59"},
        {2000, 1, 1, 0, 0, (2000u << 20) | (1u << 16) | (1u << 11), "2000-01-01 00:00"},
    };
    for (const Row& row : rows) {
        if (row.Year <= 9999) {
            // 59 seconds and 999 ms show that encoding truncates to the minute instead of rounding
            // up to 14:06.
            const TDateTime when = EncodeDateTime(row.Year, row.Month, row.Day, row.Hour, row.Min, 59, 999);
            EXPECT_EQ(TCommon::EncodeTimeAndDate(when), row.Packed) << row.Text;  // seconds dropped
        }
        std::uint16_t y = 0, mo = 0, d = 0, h = 0, mi = 0;
        // The fields come back as 16-bit numbers and are compared as ints.
        TCommon::DecodeTimeAndDate(row.Packed, y, mo, d, h, mi);
        EXPECT_EQ((std::vector<int>{y, mo, d, h, mi}),
                  (std::vector<int>{row.Year, row.Month, row.Day, row.Hour, row.Min}));
        EXPECT_EQ(TCommon::DecodeTimeAndDateStr(row.Packed).toStdString(), row.Text);
    }
    // Every field is masked to its width.
    EXPECT_EQ(TCommon::DecodeTimeAndDateStr(0xFFFFFFFFu), QStringLiteral("4095-15-31 31:63"));
    // Zero decodes to all-zero fields rather than failing.
    EXPECT_EQ(TCommon::DecodeTimeAndDateStr(0), QStringLiteral("0000-00-00 00:00"));
}

TEST_F(CommonFormat, ElapsedTimeAlsoAcrossATickWrap) {
    // Ticks are milliseconds and print as minutes:seconds, with the minutes not capped: 6000000 ms
    // is 100:00.
    const std::tuple<std::uint32_t, std::uint32_t, const char*> rows[] = {
        {0, 125000, "02:05"},
        {0, 6000000, "100:00"},
        {5, 5, "00:00"},
        {1000, 60999, "00:59"},
        {0xFFFFFFFFu - 999, 124000, "02:05"},  // the 32-bit tick wrapped in between
        {1000, 999, "71582:47"},               // a stop before the start reads as a wrap
    };
    // The difference is taken modulo 2^32: from 0xFFFFFFFF-999 to 124000 is 1000 + 124000 = 125000
    // ms, 02:05; a stop 1 below the start gives 4294967295 ms, 71582 min 47 s.
    for (const auto& [start, stop, expected] : rows) {
        EXPECT_EQ(TCommon::FormatElapsedTime(start, stop).toStdString(), expected) << start << " " << stop;
    }
}

TEST_F(CommonFormat, ShortDates) {
    // Input uses the fixed "Mmm dd yyyy" widths: the day's two characters are copied as they are,
    // space included, and trailing text is ignored; a lowercase month is not recognised and is
    // copied through, and a single-space day breaks the widths and gives empty text.
    const std::tuple<const char*, const char*, const char*> decoded[] = {
        {"Dec  7 2014", "-", "2014-12- 7"},       {"Jan 15 2020", "/", "2020/01/15"},
        {"jan 15 2020", "-", "2020-jan-15"},      {"Dec 7 2014", "-", ""},
        {"May 01 1999 12:00", ".", "1999.05.01"},
    };
    for (const auto& [buffer, delimiter, expected] : decoded) {
        EXPECT_EQ(TCommon::DecodeShortDate(QString::fromLatin1(buffer), QString::fromLatin1(delimiter))
                      .toStdString(),
                  expected)
            << buffer;
    }
    // The reverse works from "yyyy?mm?dd" with any separator character; month 13 has no name and
    // leaves the month empty, and a one-digit month breaks the widths and gives empty text.
    const std::tuple<const char*, const char*, const char*> encoded[] = {
        {"2014-12-07", " ", "Dec 07 2014"},
        {"2014-13-07", " ", " 07 2014"},
        {"2014/01/07", "-", "Jan-07-2014"},
        {"2014-1-07", " ", ""},
    };
    for (const auto& [buffer, delimiter, expected] : encoded) {
        EXPECT_EQ(TCommon::EncodeShortDate(QString::fromLatin1(buffer), QString::fromLatin1(delimiter))
                      .toStdString(),
                  expected)
            << buffer;
    }
}

TEST_F(CommonFormat, DateAndTimeFromText) {
    TDateTime value = 0;
    // The time format has no seconds, yet the seconds in the text are kept, as the formatted round
    // trip shows.
    ASSERT_TRUE(common->TryStringToDateTime(QStringLiteral("2014-03-09 14:05:59"),
                                            QStringLiteral("yyyy-mm-dd"), QStringLiteral("hh:mm"), value));
    EXPECT_EQ(FormatDateTime(QStringLiteral("yyyy-mm-dd hh:nn:ss"), value, common->FormatSettings()),
              QStringLiteral("2014-03-09 14:05:59"));
    // With no time part the result is midnight of that date.
    ASSERT_TRUE(common->TryStringToDateTime(QStringLiteral("09-03-2014"), QStringLiteral("dd-mm-yyyy"),
                                            QStringLiteral("hh:mm"), value));
    EXPECT_DOUBLE_EQ(value, EncodeDate(2014, 3, 9));
    // An impossible day fails just like text that is no date at all.
    EXPECT_FALSE(common->TryStringToDateTime(QStringLiteral("2014-02-30"), QStringLiteral("yyyy-mm-dd"),
                                             QStringLiteral("hh:mm"), value));
    EXPECT_FALSE(common->TryStringToDateTime(QStringLiteral("no date"), QStringLiteral("yyyy-mm-dd"),
                                             QStringLiteral("hh:mm"), value));
}

TEST_F(CommonFormat, Splitting) {
    struct Row {
        bool Strict;
        const char* Input;
        QStringList Expected;
    };
    // Loose splitting trims parts, treats a space outside quotes as a separator, turns a doubled
    // quote inside quotes into one, tolerates an unclosed quote, keeps empty parts and gives no
    // parts for empty text; strict splitting cuts only at the delimiter and keeps spaces, while
    // quotes still group.
    const Row rows[] = {
        {false, "1.2.3", {"1", "2", "3"}},
        {false, "a, b ,c", {"a", "b", "c"}},
        {false, "a b,c", {"a", "b", "c"}},
        {false, "\"a b\",c", {"a b", "c"}},
        {false, "a,,b", {"a", "", "b"}},
        {false, "a,", {"a", ""}},
        {false, "", {}},
        {false, "\"a\"\"b\"", {"a\"b"}},
        {false, "\"ab", {"ab"}},
        {true, "a b,c", {"a b", "c"}},
        {true, " a , b", {" a ", " b"}},
        {true, "\"x,y\",z", {"x,y", "z"}},
        {true, "a,", {"a", ""}},
    };
    for (const Row& row : rows) {
        // Pre-filled to show that both functions clear the list first.
        QStringList parts{QStringLiteral("left over")};
        // Comma when the input holds one or is empty, otherwise dot, so "1.2.3" splits on dots.
        const QChar delimiter = QString::fromLatin1(row.Input).contains(QLatin1Char(',')) || !row.Input[0]
                                    ? QLatin1Char(',')
                                    : QLatin1Char('.');
        if (row.Strict) {
            TCommon::StringSplitEx(delimiter, QString::fromLatin1(row.Input), parts);
        } else {
            TCommon::StringSplit(delimiter, QString::fromLatin1(row.Input), parts);
        }
        EXPECT_EQ(parts, row.Expected) << row.Input << (row.Strict ? " strict" : "");
    }
    EXPECT_TRUE(TCommon::CharInSet(QLatin1Char('b'), {QLatin1Char('a'), QLatin1Char('b')}));
    EXPECT_FALSE(TCommon::CharInSet(QLatin1Char('c'), {QLatin1Char('a'), QLatin1Char('b')}));
}

TEST_F(CommonFormat, HtmlHints) {
    // The first "|" part becomes the bold title and every later part a paragraph, an empty one
    // too; text without "|" is only HTML-escaped.
    const std::pair<const char*, const char*> rows[] = {
        {"Title|Line 1|Line 2", "<p><b>Title</b><br></p><p>Line 1</p><p>Line 2</p>"},
        {"a<b>c", "a&lt;b&gt;c"},
        {"T||x", "<p><b>T</b><br></p><p></p><p>x</p>"},
        {"T|", "<p><b>T</b><br></p><p></p>"},
        {"|x", "<p><b></b><br></p><p>x</p>"},
    };
    for (const auto& [hint, expected] : rows) {
        EXPECT_EQ(TCommon::FormatHTMLHint(QString::fromLatin1(hint)).toStdString(), expected) << hint;
    }
}

TEST_F(CommonFormat, StraightLinesAndBits) {
    double a = 0;
    double b = 0;
    // The arguments are x1, x2, y1, y2, as the results show: points (1,2) and (3,6) give slope a =
    // 2 and offset b = 0.
    TCommon::CalculateStraightLineParameters(a, b, 1, 3, 2, 6);
    EXPECT_DOUBLE_EQ(a, 2);
    EXPECT_DOUBLE_EQ(b, 0);
    // EstimateValue uses the same line, 2*2 + 0 = 4, and extrapolates beyond the points, 2*5 = 10.
    EXPECT_DOUBLE_EQ(TCommon::EstimateValue(1, 3, 2, 6, 2), 4);   // inside
    EXPECT_DOUBLE_EQ(TCommon::EstimateValue(1, 3, 2, 6, 5), 10);  // outside
    // Equal x values give a flat line at the first y: a = 0, b = 7, for any x.
    TCommon::CalculateStraightLineParameters(a, b, 4, 4, 7, 9);
    EXPECT_DOUBLE_EQ(a, 0);
    EXPECT_DOUBLE_EQ(b, 7);
    EXPECT_DOUBLE_EQ(TCommon::EstimateValue(4, 4, 7, 9, 100), 7);

    // Bit 0 is the lowest bit of the value, so bit 31 is 0x80000000.
    EXPECT_TRUE(TCommon::BitToBoolBigEndian(0x80000000u, 31));
    EXPECT_TRUE(TCommon::BitToBoolBigEndian(1, 32));  // bit number taken modulo 32
    EXPECT_FALSE(TCommon::BitToBoolBigEndian(2, 0));
}

// A block copied from a spreadsheet into a 15 x 15 map, placed from a selected cell.
TEST_F(CommonFormat, PastedCells) {
    // An expected cell: grid position, text as pasted, and the number read from it.
    struct TCell {
        int Col;
        int Row;
        const char* Text;
        bool IsNumber;
        double Value;
    };
    // Lines become rows and tabs separate cells, placed from FirstCol and FirstRow in a 15 by 15
    // grid.
    const struct {
        const char* Paste;
        int FirstCol;
        int FirstRow;
        std::vector<TCell> Cells;
    } cases[] = {
        {"1\t2\n3\t4",
         0,
         0,
         {{0, 0, "1", true, 1}, {1, 0, "2", true, 2}, {0, 1, "3", true, 3}, {1, 1, "4", true, 4}}},
        // Windows line ends, a blank line among them dropped too; the number is read from the
        // trimmed text.
        {"1.5 \r\n\r\n-2\r\n", 3, 4, {{3, 4, "1.5 ", true, 1.5}, {3, 5, "-2", true, -2}}},
        // Empty lines are dropped; an empty cell reads as 0.
        {"7\n\n\t8", 0, 0, {{0, 0, "7", true, 7}, {0, 1, "", true, 0}, {1, 1, "8", true, 8}}},
        {"abc\t1e999\t 3 \t2,5",
         0,
         0,
         {{0, 0, "abc", false, 0},
          {1, 0, "1e999", false, 0},
          {2, 0, " 3 ", true, 3},
          {3, 0, "2,5", false, 0}}},
        // Nothing beyond the last row or column.
        {"1\t2\t3\n4\t5\n6", 13, 14, {{13, 14, "1", true, 1}, {14, 14, "2", true, 2}}},
        {"1\t2\n3\t4", -1, -1, {{0, 0, "4", true, 4}}},
        {"", 0, 0, {}},
        {"\n\n", 0, 0, {}},
    };
    // "1e999" overflows a double and "2,5" is no number under invariant settings, so both keep
    // only their text.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Paste);
        // Cells outside 0..14 are dropped: from (13,14) only two cells of the first row fit, and
        // from (-1,-1) only "4" lands inside, at (0,0).
        const std::vector<TPastedCell> cells =
            ParsePastedCells(QString::fromUtf8(c.Paste), c.FirstCol, c.FirstRow, 15, 15);
        ASSERT_EQ(cells.size(), c.Cells.size());
        for (std::size_t i = 0; i < cells.size(); ++i) {
            EXPECT_EQ(cells[i].Col, c.Cells[i].Col);
            EXPECT_EQ(cells[i].Row, c.Cells[i].Row);
            EXPECT_EQ(cells[i].Text, QString::fromUtf8(c.Cells[i].Text));
            EXPECT_EQ(cells[i].IsNumber, c.Cells[i].IsNumber);
            // Value is only compared for number cells.
            if (c.Cells[i].IsNumber) {
                EXPECT_DOUBLE_EQ(cells[i].Value, c.Cells[i].Value);
            }
        }
    }
}

TEST_F(CommonFormat, PastedCellsFollowTheDecimalSeparator) {
    // With comma as decimal separator the paste reads "2,5" and refuses "2.5", the reverse of the
    // invariant case above.
    SetProcessFormatSettings(LanguageWithComma());
    const std::vector<TPastedCell> cells = ParsePastedCells(QStringLiteral("2,5\t2.5"), 0, 0, 15, 15);
    ASSERT_EQ(cells.size(), 2u);
    EXPECT_TRUE(cells[0].IsNumber);
    EXPECT_DOUBLE_EQ(cells[0].Value, 2.5);
    EXPECT_FALSE(cells[1].IsNumber);
}

}  // namespace
