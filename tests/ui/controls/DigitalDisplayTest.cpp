// labels: ui
// The seven-segment display: the glyphs' pixel points on a 137 x 42 display (worked out by hand
// from the vertex table and the scaling rule), cells counted from the right with points and colons
// in the cell before them, the rounded box's margin, the slant, the painted colours, and the range
// checks that refuse a value with an error box.

#include "DigitalDisplay.h"
#include "FakePlatform.h"
#include "Lib.Common.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QImage>

namespace {

class DigitalDisplayTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        if (!QCoreApplication::instance()) {
            static int argc = 1;
            static char name[] = "DigitalDisplayTest";
            static char* argv[] = {name, nullptr};
            new QApplication(argc, argv);
        }
    }

    // The drawn polygons as "letter cell" and their points.
    static std::vector<std::pair<QString, QPolygon>> Drawn(TDigitalDisplay& Display) {
        std::vector<std::pair<QString, QPolygon>> out;
        for (const auto& p : Display.CaptionPolygons()) {
            out.emplace_back(QString(QLatin1Char(p.Polygon)) + QString::number(p.Cell), p.Points);
        }
        return out;
    }
    static QStringList Names(TDigitalDisplay& Display) {
        QStringList names;
        for (const auto& [name, points] : Drawn(Display)) {
            names << name;
        }
        return names;
    }
    static QPolygon Find(TDigitalDisplay& Display, const QString& Name) {
        for (const auto& [name, points] : Drawn(Display)) {
            if (name == Name) {
                return points;
            }
        }
        return {};
    }

    TFakePlatform platform;
    TDigitalDisplay display;
};

TEST_F(DigitalDisplayTest, GlyphsOfTheWorkedExamples) {
    EXPECT_EQ(display.size(), QSize(137, 42));
    EXPECT_EQ(display.Weight(), 80);
    EXPECT_EQ(display.DigitOffset(), 29);

    display.SetCaption(QStringLiteral("1"));
    EXPECT_EQ(Names(display), (QStringList{"C0", "F0"}));
    EXPECT_EQ(Find(display, "C0"), QPolygon({{132, 4}, {132, 21}, {129, 19}, {129, 7}}));
    EXPECT_EQ(Find(display, "F0"), QPolygon({{132, 21}, {132, 37}, {129, 34}, {129, 22}}));

    display.SetCaption(QStringLiteral("-1"));
    EXPECT_EQ(Names(display), (QStringList{"D1", "C0", "F0"}));
    EXPECT_EQ(Find(display, "D1"), QPolygon({{100, 19}, {103, 21}, {100, 22}, {86, 22}, {82, 21}, {86, 19}}));

    // Three cells; the point at the right edge of the "2".
    display.SetCaption(QStringLiteral("12.5"));
    EXPECT_EQ(Names(display),
              (QStringList{"C2", "F2", "A1", "C1", "D1", "E1", "G1", "H1", "A0", "B0", "D0", "F0", "G0"}));
    EXPECT_EQ(Find(display, "H1"), QPolygon({{106, 37}, {106, 34}, {108, 34}, {108, 37}}));
}

TEST_F(DigitalDisplayTest, CellsCountFromTheRight) {
    struct {
        const char* Caption;
        QStringList Polygons;
    } cases[] = {
        // Lower-case letters and other characters take no cell and draw nothing.
        {"a-1?", {"D1", "C0", "F0"}},
        // A blank takes its cell and draws nothing.
        {"1 ", {"C1", "F1"}},
        // The colon goes into the cell of the character before it.
        {"1:2", {"C1", "F1", "S1", "T1", "A0", "C0", "D0", "E0", "G0"}},
        {"V", {"I0", "J0"}},
        {"X", {"Q0", "R0"}},
        {"W", {"B0", "C0", "E0", "F0", "O0", "P0"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Caption);
        display.SetCaption(QString::fromLatin1(c.Caption));
        EXPECT_EQ(Names(display), c.Polygons);
    }
    display.SetCaption(QStringLiteral("1:2"));
    // The upper colon dot: vertices 42 .. 45 one cell (29 pixels) to the left.
    EXPECT_EQ(Find(display, "S1"), QPolygon({{106, 16}, {106, 13}, {108, 13}, {108, 16}}));
}

TEST_F(DigitalDisplayTest, RoundedShrinksByTheMarginAndItalicLeansLowerPoints) {
    display.SetCaption(QStringLiteral("1"));
    display.SetRounded(true);
    // H = 42 - 6 = 36, three pixels in from the right and the top.
    EXPECT_EQ(display.DigitOffset(), 25);
    EXPECT_EQ(Find(display, "C0"), QPolygon({{130, 6}, {130, 21}, {127, 19}, {127, 9}}));
    ASSERT_NE(display.Shape(), nullptr);
    EXPECT_EQ(display.Shape()->geometry(), display.rect());
    EXPECT_EQ(display.Shape()->PenColor, TDigitalDisplay::DefaultColorBorder);
    EXPECT_EQ(display.Shape()->BrushColor, TColor(0xCCFFFF));
    display.SetColorFill(0x123456);
    EXPECT_EQ(display.Shape()->BrushColor, TColor(0x123456));

    display.SetRounded(false);
    EXPECT_EQ(display.Shape(), nullptr);
    EXPECT_EQ(display.Color(), TColor(0x123456));
    EXPECT_EQ(display.DigitOffset(), 29);

    // Italic 100 moves a vertex at y = 0.9 left by trunc(0.9 x 42) = 37 pixels.
    display.SetItalic(100);
    EXPECT_EQ(display.Point(2), QPoint(132 - 37, 37));
    EXPECT_EQ(display.Point(5), QPoint(136 - 25 - 4, 4));
}

TEST_F(DigitalDisplayTest, OutOfRangeValuesAreRefusedWithTheErrorBox) {
    struct {
        void (TDigitalDisplay::*Set)(int);
        int (TDigitalDisplay::*Get)() const;
        int Value;
        int Kept;
        const char* Text;
    } cases[] = {
        {&TDigitalDisplay::SetWeight, &TDigitalDisplay::Weight, 250, 80,
         "Only values within range [0..200] are allowed"},
        {&TDigitalDisplay::SetPenWidth, &TDigitalDisplay::PenWidth, 51, 1,
         "Only values within range [0..50] are allowed"},
        {&TDigitalDisplay::SetItalic, &TDigitalDisplay::Italic, 101, 0,
         "Only values within range [0..100] are allowed"},
        {&TDigitalDisplay::SetItalic, &TDigitalDisplay::Italic, -1, 0,
         "Only values within range [0..100] are allowed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Text);
        platform.MessageBoxes.clear();
        (display.*c.Set)(c.Value);
        EXPECT_EQ((display.*c.Get)(), c.Kept);
        ASSERT_EQ(platform.MessageBoxes.size(), 1u);
        EXPECT_EQ(platform.MessageBoxes[0].Msg, QString::fromLatin1(c.Text));
        EXPECT_EQ(platform.MessageBoxes[0].Caption, QStringLiteral("Error"));
        EXPECT_EQ(platform.MessageBoxes[0].DlgType, mtError);
    }
    // In the program the box goes through the common services, one box at a time.
    {
        TCommon common;
        platform.MessageBoxes.clear();
        display.SetWeight(201);
        EXPECT_EQ(display.Weight(), 80);
        ASSERT_EQ(platform.MessageBoxes.size(), 1u);
        EXPECT_EQ(platform.MessageBoxes[0].Msg,
                  QStringLiteral("Only values within range [0..200] are allowed"));
        EXPECT_EQ(platform.MessageBoxes[0].Caption, QStringLiteral("Error"));
    }
    // Weight 0: bars of no thickness, and the geometry follows at once.
    platform.MessageBoxes.clear();
    display.SetWeight(0);
    EXPECT_EQ(display.Weight(), 0);
    EXPECT_EQ(display.Point(6), display.Point(0));
    EXPECT_TRUE(platform.MessageBoxes.empty());
}

TEST_F(DigitalDisplayTest, PaintsBackgroundFillAndOutline) {
    display.SetCaption(QStringLiteral("1"));
    display.SetDigitsBorder(0x0000FF);  // red
    display.SetDigitsColor(0x00FF00);   // green
    const auto pixel = [this](int X, int Y) { return display.grab().toImage().pixelColor(X, Y); };
    // The outline of bar C runs down x = 132; its inside at x = 130.
    EXPECT_EQ(pixel(132, 12), QColor(255, 0, 0));
    EXPECT_EQ(pixel(130, 12), QColor(0, 255, 0));
    EXPECT_EQ(pixel(60, 20), QColor(0xFF, 0xFF, 0xCC));  // the background $CCFFFF
    // Without an outline width the outline takes the fill colour.
    display.SetPenWidth(0);
    EXPECT_EQ(pixel(132, 12), QColor(0, 255, 0));
}

}  // namespace
