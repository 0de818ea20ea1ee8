// labels: ui
// Smooth panels, styled panels, smooth labels, status and multi-status indicators and the
// circular progress, checked on what they paint; the smooth tab pager's strip when its tabs do not
// fit.

#include "AdvGlowButton.h"
#include "AdvGroupBox.h"
#include "AdvSmoothPanel.h"
#include "AdvSmoothStatusIndicator.h"
#include "AdvSmoothTabPager.h"
#include "WaitFor.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QImage>
#include <QMenu>
#include <QTest>
#include <QToolButton>

namespace {

using namespace std::chrono_literals;

class SmoothControlsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        if (!QCoreApplication::instance()) {
            static int argc = 1;
            static char name[] = "AdvSmoothControlsTest";
            static char* argv[] = {name, nullptr};
            new QApplication(argc, argv);
        }
    }

    // What W paints over an opaque background of the given colour.
    static QImage Render(QWidget& W, QColor Background = Qt::white) {
        QImage image(W.size(), QImage::Format_ARGB32);
        image.fill(Background);
        W.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        return image;
    }

    static void ExpectColor(const QImage& Image, QPoint At, QColor Expected, int Tolerance = 2) {
        const QColor got = Image.pixelColor(At);
        EXPECT_NEAR(got.red(), Expected.red(), Tolerance) << "at " << At.x() << "," << At.y();
        EXPECT_NEAR(got.green(), Expected.green(), Tolerance) << "at " << At.x() << "," << At.y();
        EXPECT_NEAR(got.blue(), Expected.blue(), Tolerance) << "at " << At.x() << "," << At.y();
    }
};

// The border of a smooth panel is drawn with its own opacity: full at 255, gone at 0, half-mixed
// in between; values outside 0 .. 255 are clamped. The fill is not affected.
TEST_F(SmoothControlsTest, PanelBorderOpacity) {
    TAdvSmoothPanel panel;
    panel.resize(60, 40);
    TGDIPFill fill;
    fill.Color = RGBToColor(0, 255, 0);  // solid green
    fill.GradientType = TGDIPFill::gtSolid;
    fill.BorderColor = clRed;
    fill.BorderWidth = 2;
    panel.SetFill(fill);

    struct Case {
        int Set;
        int Stored;
        QColor Border;
    };
    const Case cases[] = {
        {.Set = 255, .Stored = 255, .Border = QColor(255, 0, 0)},
        {.Set = 0, .Stored = 0, .Border = QColor(0, 255, 0)},
        {.Set = 128, .Stored = 128, .Border = QColor(128, 127, 0)},
        {.Set = 300, .Stored = 255, .Border = QColor(255, 0, 0)},
        {.Set = -5, .Stored = 0, .Border = QColor(0, 255, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Set);
        panel.SetBorderOpacity(c.Set);
        EXPECT_EQ(panel.BorderOpacity(), c.Stored);
        const QImage image = Render(panel);
        ExpectColor(image, QPoint(1, 20), c.Border);
        ExpectColor(image, QPoint(30, 20), QColor(0, 255, 0));
    }
}

// Upper and mirror halves with their own colours and opacities.
TEST_F(SmoothControlsTest, PanelFillHalvesAndOpacity) {
    TAdvSmoothPanel panel;
    panel.resize(40, 40);
    TGDIPFill fill;
    fill.Color = fill.ColorTo = clBlue;
    fill.ColorMirror = fill.ColorMirrorTo = clRed;
    fill.Opacity = fill.OpacityTo = 255;
    fill.OpacityMirror = fill.OpacityMirrorTo = 0;
    fill.BorderColor = clNone;
    panel.SetFill(fill);
    const QImage image = Render(panel, Qt::black);
    ExpectColor(image, QPoint(20, 5), QColor(0, 0, 255));
    ExpectColor(image, QPoint(20, 35), QColor(0, 0, 0));
}

// A styled panel takes fill, border and caption font from its styler, and follows a change of
// the styler's colours.
TEST_F(SmoothControlsTest, StyledPanelFollowsStyler) {
    TAdvPanelStyler styler;
    styler.SetStyle(TAdvPanelStyler::psOffice2010Silver);
    TAdvPanel panel;
    panel.SetStyler(&styler);
    EXPECT_EQ(panel.Fill().Color, styler.Colors.Color);
    EXPECT_EQ(panel.CaptionColor(), styler.FontColor);

    styler.Colors = {.Color = RGBToColor(255, 255, 255), .ColorTo = RGBToColor(224, 229, 237)};
    styler.FontColor = RGBToColor(8, 55, 114);
    styler.FontBold = true;
    styler.BorderColor = clNone;
    styler.Changed();
    EXPECT_EQ(panel.Fill().Color, RGBToColor(255, 255, 255));
    EXPECT_EQ(panel.Fill().ColorTo, RGBToColor(224, 229, 237));
    EXPECT_EQ(panel.Fill().ColorMirror, clNone);
    EXPECT_EQ(panel.Fill().BorderColor, clNone);
    EXPECT_EQ(panel.CaptionColor(), RGBToColor(8, 55, 114));
    EXPECT_TRUE(panel.font().bold());
}

// A simple indicator paints its fill and caption colours as set: the activity handlers' three
// looks ("-" and "0" on medium grey, "1" on red, black text) and a hidden-cylinder look.
TEST_F(SmoothControlsTest, IndicatorCaptionAndColours) {
    struct Case {
        const char* Caption;
        TColor Fill;
        QColor Painted;
    };
    const Case cases[] = {
        {.Caption = "-", .Fill = 10789024, .Painted = QColor(0xA0, 0xA0, 0xA4)},
        {.Caption = "1", .Fill = 255, .Painted = QColor(255, 0, 0)},
        {.Caption = "0", .Fill = 10789024, .Painted = QColor(0xA0, 0xA0, 0xA4)},
        {.Caption = "1: Gas", .Fill = 0x8000, .Painted = QColor(0, 128, 0)},
    };
    TAdvSmoothStatusIndicator indicator;
    indicator.resize(100, 40);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Caption);
        indicator.SetCaption(QString::fromLatin1(c.Caption));
        indicator.SetFillColor(c.Fill);
        indicator.SetFontColor(clBlack);
        const QImage image = Render(indicator);
        EXPECT_EQ(indicator.Caption(), QString::fromLatin1(c.Caption));
        // Half-way down, near the left end (clear of the caption), the lamp shows its own colour.
        ExpectColor(image, QPoint(8, 20), c.Painted, 8);
    }
    indicator.SetFillColor(clNone);
    indicator.SetCaption(QString());
    const QImage clear = Render(indicator, Qt::cyan);
    ExpectColor(clear, QPoint(30, 20), QColor(Qt::cyan));
}

// A multi-status indicator's fill follows its status through its table; -1 and numbers outside
// the table give the grey of no status; a new table re-colours the current status.
TEST_F(SmoothControlsTest, MultiStatusFollowsStatus) {
    TAdvSmoothMultiStatusIndicator indicator;
    EXPECT_EQ(indicator.Status(), -1);
    EXPECT_EQ(indicator.FillColor(), TColor(0xA4A0A0));
    indicator.SetStatuses({0xA4A0A0, clRed});
    struct Case {
        int Status;
        TColor Fill;
    };
    for (const Case& c : {Case{1, clRed}, Case{0, 0xA4A0A0}, Case{-1, 0xA4A0A0}, Case{2, 0xA4A0A0}}) {
        SCOPED_TRACE(c.Status);
        indicator.SetStatus(c.Status);
        EXPECT_EQ(indicator.Status(), c.Status);
        EXPECT_EQ(indicator.FillColor(), c.Fill);
    }
    indicator.SetStatus(1);
    indicator.SetStatuses({0xA4A0A0, RGBToColor(0, 0x80, 0xFF)});  // orange
    EXPECT_EQ(indicator.FillColor(), RGBToColor(0, 0x80, 0xFF));
    // The handler of an auto-return indicator sets caption and fill directly, as for a simple one.
    indicator.SetCaption(QStringLiteral("1"));
    indicator.SetFillColor(clRed);
    EXPECT_EQ(indicator.FillColor(), clRed);
}

// A click is a release of the left button over the indicator.
TEST_F(SmoothControlsTest, IndicatorClick) {
    TAdvSmoothStatusIndicator indicator;
    indicator.resize(30, 30);
    indicator.show();
    int clicks = 0;
    indicator.OnClick = [&](TAdvSmoothStatusIndicator*) { ++clicks; };
    QTest::mouseClick(&indicator, Qt::LeftButton);
    QTest::mouseClick(&indicator, Qt::RightButton);
    EXPECT_EQ(clicks, 1);
}

// A smooth label draws its text in its colours; a "no colour" start draws nothing.
TEST_F(SmoothControlsTest, SmoothLabelColours) {
    TAdvSmoothLabel label;
    QFont big = label.font();
    big.setPixelSize(40);
    big.setBold(true);
    label.setFont(big);
    label.resize(60, 50);
    label.SetCaption(QStringLiteral("\u2588"));  // a full block: the text covers its cell
    label.SetAlignment(Qt::AlignCenter);
    label.SetColors(clRed, clRed);
    ExpectColor(Render(label), QPoint(30, 25), QColor(255, 0, 0), 10);
    label.SetColors(clNone, clNone);
    ExpectColor(Render(label), QPoint(30, 25), QColor(255, 255, 255));
}

// The circular progress turns while it is shown and stands still while hidden.
TEST_F(SmoothControlsTest, CircularProgressTurnsWhileVisible) {
    TAdvCircularProgress progress;
    EXPECT_EQ(progress.Interval(), 150);
    for (int i = 0; i < TAdvCircularProgress::SegmentCount; ++i) {
        progress.Step();
    }
    EXPECT_EQ(progress.Position(), 0) << "the ring wraps after a full turn";

    progress.SetInterval(5);
    progress.show();
    EXPECT_TRUE(WaitFor([&] { return progress.Position() >= 3; }, 2000ms));
    progress.hide();
    const int stopped = progress.Position();
    QTest::qWait(50);
    EXPECT_EQ(progress.Position(), stopped);
}

// A group box's frame: none, a single line or a double line in its border colour; the caption
// stays readable on the top line.
TEST_F(SmoothControlsTest, GroupBoxBorders) {
    TAdvGroupBox box;
    box.resize(120, 80);
    box.setTitle(QStringLiteral("Adding petrol"));
    box.SetBorderColor(clBlue);
    const int y = 50;  // half-way down the left side, below the caption
    struct Case {
        TAdvGroupBox::TBorderStyle Style;
        QColor Outer;  // the frame's line
        QColor Inner;  // two pixels inside it
    };
    const Case cases[] = {
        {TAdvGroupBox::bsNone, Qt::white, Qt::white},
        {TAdvGroupBox::bsSingle, QColor(0, 0, 255), Qt::white},
        {TAdvGroupBox::bsDouble, QColor(0, 0, 255), QColor(0, 0, 255)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.Style));
        box.SetBorderStyle(c.Style);
        const QImage image = Render(box);
        ExpectColor(image, QPoint(0, y), c.Outer);
        ExpectColor(image, QPoint(2, y), c.Inner);
        ExpectColor(image, QPoint(60, y), Qt::white);
    }
    box.SetBorderColor(33023);  // orange, as a range warning
    box.SetBorderStyle(TAdvGroupBox::bsDouble);
    ExpectColor(Render(box), QPoint(2, y), QColor(255, 128, 0));
}

// Bindings reach the controls' values by the names the forms use, through Qt's property system.
TEST_F(SmoothControlsTest, NamedPropertiesReachTheControls) {
    TAdvGlowButton button;
    TAdvSmoothStatusIndicator indicator;
    TAdvSmoothMultiStatusIndicator multi;
    TAdvSmoothPanel panel;
    TAdvSmoothLabel label;
    TAdvGroupBox box;
    QMenu menu;
    button.SetGroupIndex(1);
    struct Case {
        QObject* Control;
        const char* Name;
        QVariant Value;
        std::function<bool()> Took;
    };
    const Case cases[] = {
        {&button, "Caption", QStringLiteral("Options"),
         [&] { return button.text() == QStringLiteral("Options"); }},
        {&button, "Down", true, [&] { return button.Down(); }},
        {&button, "FontColor", int(clRed), [&] { return button.CaptionColor() == QColor(255, 0, 0); }},
        {&button, "DropDownMenu", QVariant::fromValue(&menu), [&] { return button.DropDownMenu() == &menu; }},
        {&indicator, "Caption", QStringLiteral("1"),
         [&] { return indicator.Caption() == QStringLiteral("1"); }},
        {&indicator, "FillColor", int(clRed), [&] { return indicator.FillColor() == clRed; }},
        {&indicator, "FontColor", int(clWhite), [&] { return indicator.FontColor() == clWhite; }},
        {&multi, "Status", 1, [&] { return multi.FillColor() == clGreen; }},
        {&panel, "BorderOpacity", 40, [&] { return panel.Fill().BorderOpacity == 40; }},
        {&panel, "Caption", QStringLiteral("Connected to:"),
         [&] { return panel.Caption() == QStringLiteral("Connected to:"); }},
        {&label, "Caption", QStringLiteral("MAP [bar]"),
         [&] { return label.Caption() == QStringLiteral("MAP [bar]"); }},
        {&box, "BorderColor", 8421504, [&] { return box.BorderColor() == 0x808080; }},
        {&box, "Caption", QStringLiteral("MASTER"), [&] { return box.title() == QStringLiteral("MASTER"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_TRUE(c.Control->setProperty(c.Name, c.Value));
        EXPECT_TRUE(c.Took());
    }
}

// Tabs that do not fit the strip first give up the room beside their captions, then scroll by two
// arrows: at every width each tab can be brought wholly into view by the arrows (and a click in it
// chooses it), and a tab chosen in code is scrolled into view.
TEST_F(SmoothControlsTest, SmoothPagerTabsStayWithinReach) {
    TAdvSmoothTabPager pager;
    const QStringList captions = {QStringLiteral("Выбранные коды"), QStringLiteral("Дополнительные коды"),
                                  QStringLiteral("Зажигание  ")};
    for (const QString& caption : captions) {
        pager.AddPage(caption);
    }
    pager.SetTabMargins(4, 4, 4, 4);
    int text = 0;
    for (const QString& caption : captions) {
        text += pager.fontMetrics().horizontalAdvance(caption) + 4 + 4;
    }
    const int strip = 4 + 2 * 4;  // before and between the tabs
    const int room = pager.fontMetrics().height();
    const auto inView = [&pager](int Index) {
        const QRect tab = pager.TabRect(Index);
        if (tab.isEmpty() || !pager.rect().contains(tab)) {
            return false;
        }
        for (const QToolButton* arrow : pager.findChildren<QToolButton*>()) {
            if (arrow->isVisible() && arrow->geometry().intersects(tab)) {
                return false;
            }
        }
        return true;
    };
    const struct {
        const char* Name;
        int Width;
        bool Arrows;
    } cases[] = {
        {"full room", strip + text + 3 * room, false},
        {"less room", strip + text + room, false},
        {"narrower than the captions", strip + text * 2 / 3, true},
    };
    pager.show();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        pager.resize(c.Width, 200);
        auto* right = pager.findChild<QToolButton*>(QStringLiteral("BtnTabsScrollRight"));
        auto* left = pager.findChild<QToolButton*>(QStringLiteral("BtnTabsScrollLeft"));
        ASSERT_TRUE(right && left);
        EXPECT_EQ(right->isVisible(), c.Arrows);
        for (int i = 0; i < 3; ++i) {
            for (int clicks = 0; !inView(i) && clicks < 3 && right->isVisible(); ++clicks) {
                QTest::mouseClick(right, Qt::LeftButton);
            }
            for (int clicks = 0; !inView(i) && clicks < 3 && left->isVisible(); ++clicks) {
                QTest::mouseClick(left, Qt::LeftButton);
            }
            EXPECT_TRUE(inView(i)) << "tab " << i;
            QTest::mouseClick(&pager, Qt::LeftButton, {}, pager.TabRect(i).center());
            EXPECT_EQ(pager.ActivePageIndex(), i);
        }
        for (const int chosen : {2, 0}) {
            pager.SetActivePageIndex(chosen);
            EXPECT_TRUE(inView(chosen)) << "chosen tab " << chosen;
        }
    }
}

}  // namespace
