// labels: ui
// The resize helper: the worked example of a window grown to twice its width and one and a half
// times its height (positions and sizes rounded half up, fonts half to even), fonts that would
// round to 0, controls allowed only to move or only to change size, automatically sized ones,
// unnamed ones, destroyed ones, a zero-size target, a geometry set by code after the recording,
// and an exception in the middle of a rescaling, after which every suspended layout is running
// again; a scroll host inside the form: its contents keep their controls' room, scroll to a
// control out of view, fill a larger host, and follow the rescaled controls.

#include "ControlAlign.h"
#include "ResizeHelper.h"
#include "RwNotebook.h"
#include "ScrollHost.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QScrollBar>
#include <QTabWidget>
#include <stdexcept>

namespace {

QApplication& App() {
    static int argc = 1;
    static char name[] = "ResizeHelperTest";
    static char* argv[] = {name, nullptr};
    // Kept to the end: a window shown makes input devices the application must outlive.
    static auto* app = new QApplication(argc, argv);
    return *app;
}

QWidget* Control(QWidget* Parent, const char* Name, QRect Rect, int FontPixels) {
    auto* w = new QWidget(Parent);
    if (Name) {
        w->setObjectName(QString::fromLatin1(Name));
    }
    w->setGeometry(Rect);
    TResizeHelper::SetFontHeight(w, -FontPixels);
    return w;
}

struct TAppFirst {
    TAppFirst() { App(); }
};

struct ResizeHelper : ::testing::Test {
    ResizeHelper() {
        form.setObjectName(QStringLiteral("Form"));
        form.resize(400, 200);
        TResizeHelper::SetFontHeight(&form, -12);
        a = Control(&form, "A", QRect(10, 11, 100, 21), 11);
        b = Control(&form, "B", QRect(5, 3, 7, 5), 13);
        helper.SetAutoFormCreate(false);
        helper.SetAutoFormResize(false);
    }
    TAppFirst appFirst;
    QWidget form;
    QWidget* a;
    QWidget* b;
    TResizeHelper helper{&form};
};

TEST_F(ResizeHelper, WorkedExampleTwiceTheWidthOneAndAHalfTheHeight) {
    helper.SetTarget(&form);
    form.resize(800, 300);
    helper.UpdateTarget();
    EXPECT_DOUBLE_EQ(helper.FWidthScale, 2.0);
    EXPECT_DOUBLE_EQ(helper.FHeightScale, 1.5);
    EXPECT_DOUBLE_EQ(helper.FFontScale, 1.5);
    // Left and width double; top 11 * 1.5 + 0.5 = 17, height 21 * 1.5 + 0.5 = 32 (truncated).
    EXPECT_EQ(a->geometry(), QRect(20, 17, 200, 32));
    // Top 3 * 1.5 = 4.5 rounds up to 5; height 5 * 1.5 = 7.5 rounds up to 8.
    EXPECT_EQ(b->geometry(), QRect(10, 5, 14, 8));
    // Fonts half to even: -11 * 1.5 = -16.5 gives -16, -13 * 1.5 = -19.5 gives -20.
    EXPECT_EQ(TResizeHelper::FontHeightOf(a), -16);
    EXPECT_EQ(TResizeHelper::FontHeightOf(b), -20);
    // The target keeps its own size and place, only its font follows.
    EXPECT_EQ(form.size(), QSize(800, 300));
    EXPECT_EQ(TResizeHelper::FontHeightOf(&form), -18);
    // Back to the design size: the recorded geometry again.
    form.resize(400, 200);
    helper.UpdateTarget();
    EXPECT_EQ(a->geometry(), QRect(10, 11, 100, 21));
    EXPECT_EQ(TResizeHelper::FontHeightOf(b), -13);
}

TEST_F(ResizeHelper, AGeometrySetByCodeAfterTheRecordingIsWhereLaterRescalingsStart) {
    helper.SetTarget(&form);
    form.resize(800, 300);
    helper.UpdateTarget();
    // Placed by code at twice the width and one and a half the height, then taken as recorded.
    a->setGeometry(40, 30, 60, 45);
    helper.UpdateControlInfo(a);
    EXPECT_EQ(TResizeHelper::RecordingHelper(a), &helper);
    EXPECT_EQ(TResizeHelper::RecordingHelper(&form), &helper);
    auto* stranger = new QWidget(&form);
    EXPECT_EQ(TResizeHelper::RecordingHelper(stranger), nullptr);
    // Back at the design size: the code's geometry unscaled, not the designed one.
    form.resize(400, 200);
    helper.UpdateTarget();
    EXPECT_EQ(a->geometry(), QRect(20, 20, 30, 30));
    EXPECT_EQ(b->geometry(), QRect(5, 3, 7, 5));
}

TEST_F(ResizeHelper, AFontThatWouldRoundToZeroStaysVisible) {
    helper.SetTarget(&form);
    std::vector<int> reported;
    helper.OnUpdateControlFont = [&](TResizeInfo* Info, int Height) {
        if (Info->FControl == a) {
            reported.push_back(Height);
        }
    };
    form.resize(40, 20);  // factor 0.1: -11 * 0.1 = -1.1 -> -1; then to 0.04: -0.44 -> 0 -> -1
    helper.UpdateTarget();
    form.resize(16, 8);
    helper.UpdateTarget();
    EXPECT_EQ(reported, (std::vector<int>{-1, -1}));
    EXPECT_EQ(a->font().pixelSize(), 1);
}

TEST_F(ResizeHelper, IgnoredControlsMoveOrSizeOnlyAsAllowed) {
    helper.SetTarget(&form);
    helper.AddIgnoredControl(a, true, false);  // may move only
    helper.AddIgnoredControl(b, false, true);  // may be sized only
    form.resize(800, 300);
    helper.UpdateTarget();
    EXPECT_EQ(a->geometry(), QRect(20, 17, 100, 21));
    EXPECT_EQ(TResizeHelper::FontHeightOf(a), -11);
    EXPECT_EQ(b->geometry(), QRect(5, 3, 14, 8));
    EXPECT_EQ(TResizeHelper::FontHeightOf(b), -20);
}

TEST_F(ResizeHelper, AutoSizedAndFillingControlsKeepTheirSizeUnnamedOnesAreLeftAlone) {
    auto* label = new QLabel(QStringLiteral("x"), &form);
    label->setObjectName(QStringLiteral("Lbl"));
    label->setProperty("AutoSize", true);
    label->setGeometry(30, 40, 50, 16);
    QWidget* unnamed = Control(&form, nullptr, QRect(1, 2, 3, 4), 11);
    helper.SetTarget(&form);
    EXPECT_EQ(helper.GetControlInfo(unnamed), nullptr);
    form.resize(800, 300);
    helper.UpdateTarget();
    EXPECT_EQ(label->geometry(), QRect(60, 60, 50, 16));
    EXPECT_EQ(unnamed->geometry(), QRect(1, 2, 3, 4));
}

// Captions the design leaves unnamed are scaled like named controls, and a caption that would be
// cut at the scaled font takes a smaller one it fits in, also after a page put a longer value in.
TEST_F(ResizeHelper, UnnamedCaptionsAreScaledAndACutCaptionTakesAFontItFits) {
    const auto label = [&](const QString& Text, QRect Rect) {
        auto* made = new QLabel(Text, &form);
        made->setGeometry(Rect);
        TResizeHelper::SetFontHeight(made, -11);
        return made;
    };
    QLabel* shortOne = label(QStringLiteral("ab"), QRect(4, 8, 100, 20));
    QLabel* tight = label(QStringLiteral("Temperature PCB:"), QRect(4, 30, 10, 20));
    helper.SetTarget(&form);
    ASSERT_NE(helper.GetControlInfo(shortOne), nullptr);
    // Exactly as wide as its caption at the designed font.
    tight->resize(QFontMetrics(tight->font()).horizontalAdvance(tight->text()) + 1, 20);
    helper.UpdateControlInfo(tight);
    const int designWidth = tight->width();
    form.resize(800, 300);
    helper.UpdateTarget();
    EXPECT_EQ(shortOne->geometry(), QRect(8, 12, 200, 30));
    EXPECT_EQ(TResizeHelper::FontHeightOf(shortOne), -16);
    EXPECT_EQ(tight->width(), designWidth * 2);
    EXPECT_LE(QFontMetrics(tight->font()).horizontalAdvance(tight->text()), tight->width());
    // A value three times as wide as the control: the font goes down by a third at most; a short one
    // has the scaled font again.
    tight->setText(tight->text().repeated(3));
    helper.RefitFont(tight);
    EXPECT_EQ(TResizeHelper::FontHeightOf(tight), -11);
    tight->setText(QStringLiteral("T"));
    helper.RefitFont(tight);
    EXPECT_EQ(TResizeHelper::FontHeightOf(tight), -16);
}

// Captions translated after the rescaling (another language) take a font they fit in at once,
// a group's title too; a control in the group keeps its own font; a caption that fits keeps the
// scaled one.
TEST_F(ResizeHelper, TranslatedCaptionsAreFittedAgainAGroupTitleToo) {
    auto* label = new QLabel(QStringLiteral("Reducer sensor"), &form);
    label->setObjectName(QStringLiteral("LblSensor"));
    auto* group = new QGroupBox(QStringLiteral("Options"), &form);
    group->setObjectName(QStringLiteral("GrBOptions"));
    auto* inside = new QLabel(QStringLiteral("TURBO"), group);
    inside->setObjectName(QStringLiteral("LblTurbo"));
    auto* roomy = new QLabel(QStringLiteral("Fuel"), &form);
    roomy->setObjectName(QStringLiteral("LblFuel"));
    for (QWidget* w : std::initializer_list<QWidget*>{label, group, inside, roomy}) {
        TResizeHelper::SetFontHeight(w, -12);
    }
    // Each as wide as its translation needs at four fifths of the font.
    const QFontMetrics designed(label->font());
    const QString sensor = QStringLiteral("Датчик температуры редуктора");
    const QString options = QStringLiteral("Параметры двигателя");
    label->setGeometry(4, 60, designed.horizontalAdvance(sensor) * 4 / 5 + 4, 20);
    group->setGeometry(4, 90, designed.horizontalAdvance(options) * 4 / 5 + 16, 60);
    inside->setGeometry(8, 20, 100, 20);
    roomy->setGeometry(4, 160, 200, 20);
    helper.SetTarget(&form);
    helper.UpdateTarget();
    ASSERT_EQ(TResizeHelper::FontHeightOf(label), -12);
    ASSERT_EQ(TResizeHelper::FontHeightOf(group), -12);

    label->setText(sensor);
    group->setTitle(options);
    roomy->setText(QStringLiteral("Топливо"));
    helper.RefitFonts();
    EXPECT_LT(TResizeHelper::FontHeightOf(label), 0);
    EXPECT_GT(TResizeHelper::FontHeightOf(label), -12);
    EXPECT_LE(QFontMetrics(label->font()).horizontalAdvance(label->text()), label->width());
    EXPECT_GT(TResizeHelper::FontHeightOf(group), -12);
    EXPECT_LE(QFontMetrics(group->font()).horizontalAdvance(group->title()) + 12, group->width());
    EXPECT_EQ(TResizeHelper::FontHeightOf(inside), -12);
    EXPECT_EQ(TResizeHelper::FontHeightOf(roomy), -12);
}

TEST_F(ResizeHelper, ADestroyedControlLeavesEveryListAndANewOneIsRecordedAnew) {
    TRWNotebook notebook(&form);
    notebook.setObjectName(QStringLiteral("Nb"));
    TRWPage* page = notebook.AppendPage(QStringLiteral("P"));
    QWidget* onPage = Control(page, "OnPage", QRect(0, 0, 10, 10), 11);
    helper.SetTarget(&form);
    ASSERT_NE(helper.InfosOfPage(page), nullptr);
    EXPECT_EQ(helper.InfosOfPage(page)->Count(), 1);
    const int before = helper.ResizeInfos().Count();
    delete onPage;
    EXPECT_EQ(helper.ResizeInfos().Count(), before - 1);
    EXPECT_EQ(helper.InfosOfPage(page)->Count(), 0);
    delete a;
    EXPECT_EQ(helper.ResizeInfos().IndexOf(a), -1);
    QWidget* again = Control(&form, "A", QRect(10, 11, 100, 21), 11);
    helper.AddIgnoredControl(again, true, true);
    form.resize(800, 300);
    helper.UpdateTarget();
    EXPECT_EQ(again->geometry(), QRect(20, 17, 200, 32));
}

TEST_F(ResizeHelper, AZeroSizeTargetIsSkipped) {
    helper.SetTarget(&form);
    form.resize(0, 0);
    helper.UpdateTarget();
    EXPECT_EQ(a->geometry(), QRect(10, 11, 100, 21));
    QWidget empty;
    empty.setObjectName(QStringLiteral("Empty"));
    empty.resize(0, 0);
    TResizeHelper other(&empty);
    other.SetTarget(&empty);
    empty.resize(100, 100);
    other.UpdateTarget();  // recorded 0 x 0: no factors, nothing done
    EXPECT_DOUBLE_EQ(other.FWidthScale, 1.0);
}

TEST_F(ResizeHelper, AnExceptionInTheMiddleStillResumesEverySuspendedLayout) {
    auto* panel = Control(&form, "Panel", QRect(0, 0, 100, 100), 11);
    auto* filler = Control(panel, "Filler", QRect(0, 0, 10, 10), 11);
    SetAlign(filler, alClient);
    helper.SetTarget(&form);
    int calls = 0;
    helper.OnUpdateControlLocation = [&](TResizeInfo*) {
        if (++calls == 2) {
            throw std::runtime_error("broken");
        }
    };
    form.resize(800, 300);
    EXPECT_NO_THROW(helper.UpdateTarget());
    EXPECT_FALSE(helper.Resizing());
    for (QWidget* w : {static_cast<QWidget*>(&form), a, b, panel, filler}) {
        EXPECT_EQ(AlignDisabledCount(w), 0) << w->objectName().toStdString();
    }
    // Anything that is not an exception passes on, with the layouts running again too.
    helper.OnUpdateControlLocation = [](TResizeInfo*) { throw 7; };
    EXPECT_THROW(helper.UpdateTarget(), int);
    EXPECT_EQ(AlignDisabledCount(panel), 0);
    EXPECT_FALSE(helper.Resizing());
    // The next rescaling starts afresh; the filler follows its resized parent.
    helper.OnUpdateControlLocation = nullptr;
    helper.UpdateTarget();
    EXPECT_EQ(panel->geometry(), QRect(0, 0, 200, 150));
    EXPECT_EQ(filler->geometry(), QRect(0, 0, 200, 150));
}

TEST_F(ResizeHelper, ScrollHostKeepsTheRoomOfItsControlsAndScrollsToThem) {
    auto* host = new TScrollHost(&form, QStringLiteral("ScbHost"));
    host->setGeometry(0, 0, 300, 100);
    SetAlign(Control(host->Contents(), "PnlBar", QRect(0, 0, 10, 20), 11), alTop);
    auto* page = Control(host->Contents(), "PnlPage", QRect(0, 0, 10, 10), 11);
    SetAlign(page, alClient);
    QWidget* low = Control(page, "BtnLow", QRect(6, 150, 80, 28), 11);
    form.show();
    QApplication::processEvents();
    // The 20 px bar above the page, whose 150 + 28 keep the 8 px at most kept at the top; the
    // 6 + 80 + 6 px across fit the host, which gives up its scroll bar's width rather than scroll
    // sideways.
    EXPECT_EQ(host->Contents()->minimumSize(), QSize(0, 206));
    host->ensureWidgetVisible(low, 0, 0);
    EXPECT_TRUE(
        host->viewport()->rect().contains(QRect(low->mapTo(host->viewport(), QPoint()), low->size())));

    // A host with room for all: nothing scrolls, the contents fill it.
    host->setGeometry(0, 0, 300, 250);
    QApplication::processEvents();
    EXPECT_EQ(host->verticalScrollBar()->maximum(), 0);
    EXPECT_EQ(host->Contents()->size(), host->viewport()->size());

    // The window's helper scales the bar and the button, the host keeps their designed room at
    // its factors: 206 x 1.5.
    helper.SetTarget(&form);
    host->PrepareControls(&helper);
    const QRect viewport = host->viewport()->geometry();
    form.resize(800, 300);
    helper.UpdateTarget();
    QApplication::processEvents();
    EXPECT_EQ(low->geometry(), QRect(12, 225, 160, 42));
    EXPECT_EQ(host->Contents()->minimumSize(), QSize(0, 309));
    EXPECT_EQ(host->geometry(), QRect(0, 0, 600, 375));
    EXPECT_NE(host->viewport()->geometry(), viewport);

    // A part shown after the first show (a debug group) has its room taken again on asking: the
    // 30 px bar, the group's bottom at 450 + 90 and the 8 px kept at the top.
    QWidget* debug = Control(page, "PnlDebug", QRect(9, 450, 120, 90), 11);
    debug->show();
    QApplication::processEvents();
    EXPECT_EQ(host->Contents()->minimumSize(), QSize(0, 309));
    host->Remeasure();
    QApplication::processEvents();
    EXPECT_EQ(host->Contents()->minimumSize(), QSize(0, 578));
    host->ensureWidgetVisible(debug, 0, 0);
    EXPECT_TRUE(
        host->viewport()->rect().contains(QRect(debug->mapTo(host->viewport(), QPoint()), debug->size())));
}

// Contents that fit the host but for the margin kept at the bottom right, a tab not shown yet
// (whose page still has the size Qt made it with) or a pixel of rounding do not scroll sideways,
// nor up and down where they fit.
TEST_F(ResizeHelper, ScrollHostScrollsNotForAMarginATabNotShownYetOrRounding) {
    const struct {
        const char* Name;
        QRect Tabs;     // the tab widget on the page
        bool Vertical;  // the page is taller than the host
    } cases[] = {
        {"flush with the bottom, 4 px from the top", QRect(4, 4, 290, 196), false},
        {"a pixel past the right edge, taller than the host", QRect(0, 0, 301, 260), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        QWidget window;
        window.resize(300, 200);
        auto* host = new TScrollHost(&window, QStringLiteral("ScbHost"));
        host->setGeometry(0, 0, 300, 200);
        auto* page = Control(host->Contents(), "PnlPage", QRect(0, 0, 300, 200), 11);
        SetAlign(page, alClient);
        auto* tabs = new QTabWidget(page);
        tabs->setObjectName(QStringLiteral("TbCOptions"));
        tabs->setGeometry(c.Tabs);
        tabs->addTab(new QLabel(QStringLiteral("shown")), QStringLiteral("One"));
        tabs->addTab(new QWidget, QStringLiteral("Two"));
        window.show();
        QApplication::processEvents();
        QApplication::processEvents();
        EXPECT_FALSE(host->horizontalScrollBar()->isVisible());
        EXPECT_EQ(host->verticalScrollBar()->isVisible(), c.Vertical);
    }
}

}  // namespace
